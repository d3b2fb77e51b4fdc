#include "app/gui/totals_dialog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace moricca::app::gui {
namespace {

const QColor BAR_COLOUR("#3498db");

TotalsView sample_view() {
    TotalsView view;
    view.title = "科目別集計 - 4月明細";
    view.headings = {"科目", "区分", "件数", "支出合計", "収入合計", "差引"};
    view.rows = {
        {"📡 通信費", "支出", "1", "5280", "0", "-5280"},
        {"🍴 食費", "支出", "2", "1200", "0", "-1200"},
        {"💰 売上高", "収入", "1", "0", "50000", "50000"},
        {"合計", "", "4", "6480", "50000", "43520"},
    };
    view.payment_bars = {{"📡 通信費", 5280}, {"未分類", 3400}, {"🍴 食費", 1200}};
    return view;
}

std::vector<std::string> row_texts(QTableWidget* table, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts.push_back(table->item(row, c)->text().toStdString());
    return texts;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(TotalsDialog, TableShowsTheRowsAsGivenWithNumbersRightAlignedAndTheTotalBold) {
    TotalsView view = sample_view();
    TotalsDialog dialog(view);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "科目別集計 - 4月明細");
    QTableWidget* table = dialog.table();
    ASSERT_EQ(table->rowCount(), 4);
    ASSERT_EQ(table->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(table->horizontalHeaderItem(c)->text().toStdString(), view.headings[c]);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(row_texts(table, r), view.rows[r]);
    EXPECT_TRUE(table->item(0, 0)->textAlignment() & Qt::AlignLeft);
    EXPECT_TRUE(table->item(0, 3)->textAlignment() & Qt::AlignRight);
    EXPECT_FALSE(table->item(0, 0)->font().bold());
    EXPECT_TRUE(table->item(3, 0)->font().bold());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_TRUE(table->horizontalHeader()->font().bold());
    EXPECT_EQ(dialog.note_label(), nullptr);
}

TEST(TotalsDialog, ChartHasOneBarPerAccountWithTheLargestOnTop) {
    TotalsDialog dialog(sample_view());
    ASSERT_NE(dialog.chart_view(), nullptr);
    QChart* chart = dialog.chart_view()->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart->series().front());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->barSets().size(), 1);
    QBarSet* set = series->barSets().front();
    ASSERT_EQ(set->count(), 3);
    // The first category is drawn at the bottom.
    EXPECT_EQ(set->at(0), 1200);
    EXPECT_EQ(set->at(2), 5280);
    auto* categories = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).front());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->categories(), (QStringList{"🍴 食費", "未分類", "📡 通信費"}));
    EXPECT_TRUE(series->isLabelsVisible());

    dialog.resize(1150, 680);
    dialog.show();
    settle();
    QImage image = dialog.chart_view()->grab().toImage();
    auto colour_at = [&](double amount, int category) {
        QPoint p = dialog.chart_view()->mapFromScene(
            chart->mapToPosition(QPointF(amount, category), series));
        return QColor(image.pixel(p));
    };
    // Along the largest bar's length: coloured on the top row, not on the bottom one.
    EXPECT_EQ(colour_at(5000, 2), BAR_COLOUR);
    EXPECT_EQ(colour_at(1000, 0), BAR_COLOUR);
    EXPECT_NE(colour_at(5000, 0), BAR_COLOUR);
}

TEST(TotalsDialog, WithoutPaymentsSaysSoInsteadOfAChart) {
    TotalsView view = sample_view();
    view.payment_bars.clear();
    view.note = "(金額と読めないセル2個は集計に含めていません)";
    TotalsDialog dialog(view);
    EXPECT_EQ(dialog.chart_view(), nullptr);
    bool said = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        said = said || label->text() == "支出のある科目はありません";
    EXPECT_TRUE(said);
    ASSERT_NE(dialog.note_label(), nullptr);
    EXPECT_EQ(dialog.note_label()->text().toStdString(), view.note);
}

TEST(TotalsDialog, CloseButtonClosesIt) {
    TotalsDialog dialog(sample_view());
    dialog.show();
    settle();
    EXPECT_EQ(dialog.close_button()->text(), "閉じる");
    dialog.close_button()->click();
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace moricca::app::gui
