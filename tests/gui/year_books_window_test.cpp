#include "app/gui/year_books_window.hpp"

#include <gtest/gtest.h>

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <fstream>

#include "app/gui/year_books_dialog.hpp"
#include "app/gui/year_books_pdf.hpp"
#include "app/year_books.hpp"
#include "rules/symbols.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

struct YearView : ::testing::Test {
    testing::TempDir dir;
    testing::AppHarness h{dir.path()};
    YearBooksView view;

    void SetUp() override {
        State& state = h.state();
        state.kamoku_data["通信費"] = {"ひかり通信"};
        state.kamoku_data["売上高"] = {"ルピナス"};
        state.KAMOKU_TYPES.set("通信費", std::string(rules::KAMOKU_TYPE_EXPENSE));
        state.KAMOKU_TYPES.set("売上高", std::string(rules::KAMOKU_TYPE_INCOME));
        state.shop_keywords = {"摘要"};
        state.payment_keywords = {"支払"};
        state.income_keywords = {"お預り"};
        testing::put_dataset(h.app, "bank", {"日付", "摘要", "お支払金額", "お預り金額"},
                             {{"2024/01/05", "ひかり通信", "5,000", ""},
                              {"2024/02/10", "ルピナス", "", "100,000"},
                              {"2024/03/01", "謎の店", "1,200", ""},
                              {"不明", "ひかり通信", "100", ""}});
        YearBooks books(h.app);
        view = books.view(*books.totals({2024, {"bank"}}));
    }
};

TEST_F(YearView, ShowsTheTablesAndTheChartAndHandsTheSavingToTheCommand) {
    int csv = 0, pdf = 0;
    YearBooksWindow window(view, {[&csv] { ++csv; }, [&pdf] { ++pdf; }});
    EXPECT_EQ(window.windowTitle(), "年間集計 - 2024年");
    EXPECT_EQ(window.tabs()->count(), 4);
    // 通信費, 売上高, 未分類; then 支出計, 収入計, 未分類計 (支出).
    EXPECT_EQ(window.accounts_table()->rowCount(), 6);
    EXPECT_EQ(window.accounts_table()->item(0, 0)->text(), "📡 通信費");  // with its symbol
    EXPECT_TRUE(window.accounts_table()->item(3, 0)->font().bold());
    EXPECT_EQ(window.monthly_table()->item(0, 1)->text(), "0");
    EXPECT_EQ(window.monthly_table()->item(1, 1)->text(),
              "100,000");  // as every window shows amounts
    const auto* bars =
        qobject_cast<QStackedBarSeries*>(window.chart_view()->chart()->series().front());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);  // 支出 and 未分類
    EXPECT_EQ(bars->barSets()[0]->at(0), 5000);
    EXPECT_EQ(bars->barSets()[1]->at(2), 1200);
    EXPECT_NE(window.notes_label()->text().indexOf("bank 4行目「不明」"), -1);
    window.csv_button()->click();
    window.pdf_button()->click();
    EXPECT_EQ(csv, 1);
    EXPECT_EQ(pdf, 1);
    if (const char* out = std::getenv("MORICCA_SHOT_DIR")) {
        window.resize(1200, 700);
        window.grab().save(QString(out) + "/year_view.png");
        window.tabs()->setCurrentIndex(3);
        window.grab().save(QString(out) + "/year_chart.png");
    }
}

TEST_F(YearView, PdfIsALandscapeA4DocumentWithTheTitle) {
    const std::string pdf = year_books_pdf(view, "2025-01-10 09:30");
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // A4 landscape: 842 × 595 points.
    EXPECT_NE(pdf.find("/MediaBox [0 0 842.000000 595.000000]"), std::string::npos);
    if (const char* out = std::getenv("MORICCA_SHOT_DIR"))
        std::ofstream(std::string(out) + "/year.pdf", std::ios::binary) << pdf;
}

TEST(YearDialog, StartsFromTheSetupAndGathersTheChoice) {
    YearBooksSetup setup;
    setup.year = 2024;
    setup.datasets = {
        {"bank", 12, true, ""}, {"card", 5, true, ""}, {"bank (2)", 12, false, "bank"}};
    YearBooksDialog dialog(setup);
    EXPECT_EQ(dialog.year_box()->value(), 2024);
    ASSERT_EQ(dialog.dataset_boxes().size(), 3u);
    EXPECT_FALSE(dialog.dataset_boxes()[2]->isChecked());
    EXPECT_NE(dialog.dataset_boxes()[2]->text().indexOf("「bank」と同じ内容"), -1);
    dialog.dataset_boxes()[1]->setChecked(false);
    dialog.year_box()->setValue(2023);
    EXPECT_EQ(dialog.choice(), (YearChoice{2023, {"bank"}}));
}

}  // namespace
}  // namespace moricca::app::gui
