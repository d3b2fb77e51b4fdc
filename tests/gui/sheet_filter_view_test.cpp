// The sheet as a desktop table: 未分類 marked and listed alone, amounts to the
// right, columns fitted to their content and widths kept per dataset.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <memory>

#include "app/gui/cell_editor.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using testing::AppHarness;
using testing::TempDir;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class SheetTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("kamoku.txt", "[食費=スーパーあおば]\n");
        harness = std::make_unique<AppHarness>(dir.path());
        harness->commands.start_up();
        window = std::make_unique<MainWindow>(harness->commands);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        testing::put_dataset(harness->app, "明細", {"日付", "摘要", "金額"},
                             {{"4/1", "スーパーあおば 北口店", "16,500"},
                              {"4/2", "ひかり通信", "-5280"},
                              {"4/3", "スーパーあおば", "1.5"},
                              {"4/4", "本屋さん", "¥1,000"}});
        harness->app.render_table();
        settle();
    }
    void TearDown() override {
        window.reset();
        harness.reset();
    }

    SheetModel* model() { return window->sheet_model(); }
    SheetView* view() { return window->sheet_view(); }
    QVariant at(int row, int column, int role) { return model()->index(row, column).data(role); }
    std::string text(int row, int column) {
        return at(row, column, Qt::DisplayRole).toString().toStdString();
    }
    std::string number(int row) {
        return model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString().toStdString();
    }
    QAction* menu_action(const QString& menu_title, const QString& text) {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == menu_title && menu->menu())
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == text) return action;
        return nullptr;
    }

    TempDir dir;
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SheetTableTest, UnclassifiedStandsOutOnBothStripesWithItsTextBare) {
    for (int row : {1, 3}) {
        EXPECT_EQ(text(row, 0), "未分類");
        EXPECT_EQ(at(row, 0, Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(UNCLASSIFIED_TEXT));
        EXPECT_TRUE(at(row, 0, Qt::FontRole).value<QFont>().bold());
    }
    // The stripes stay: the second row is white, the fourth too, the first light blue.
    EXPECT_EQ(at(1, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(ROW_ODD_BACKGROUND));
    EXPECT_EQ(at(0, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(ROW_EVEN_BACKGROUND));
    // Classified accounts and other cells keep the default text colour.
    EXPECT_FALSE(at(0, 0, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(at(1, 2, Qt::ForegroundRole).isValid());
}

TEST_F(SheetTableTest, CellsThatReadAsAmountsAreRightAligned) {
    auto right = [&](int row, int column) {
        return (at(row, column, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight) !=
               0;
    };
    EXPECT_TRUE(right(0, 3));   // 16,500
    EXPECT_TRUE(right(1, 3));   // -5280
    EXPECT_TRUE(right(2, 3));   // 1.5
    EXPECT_FALSE(right(3, 3));  // ¥1,000 is text
    EXPECT_FALSE(right(0, 1));  // 4/1
    EXPECT_FALSE(right(0, 2));
    EXPECT_FALSE(right(0, 0));
}

TEST_F(SheetTableTest, ToolbarToggleListsOnlyUnclassifiedRowsAndCommandsActOnStoredRows) {
    QCheckBox* toggle = window->unclassified_only_box();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text().toStdString(), "未分類のみ表示");
    EXPECT_EQ(toggle->parentWidget(), window->findChild<QWidget*>("dataset_toolbar"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(window->unclassified_only_action()->isChecked());
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(number(0), "2");
    EXPECT_EQ(number(1), "4");
    EXPECT_EQ(text(1, 2), "本屋さん");
    EXPECT_EQ(window->status_label()->text().toStdString(),
              "「明細」を表示中 (4行, 2行分類済み) — 未分類のみ表示: 2行");

    // Editing the second listed row changes stored row 4.
    QRect cell = view()->visualRect(model()->index(1, 2));
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(view()->cell_editor());
    view()->cell_editor()->setText("古本屋");
    QTest::keyClick(view()->cell_editor(), Qt::Key_Return);
    const auto record = harness->app.state().datasets.find_shared("明細");
    EXPECT_EQ(record->data.cell_or_empty(3, 1), "古本屋");
    EXPECT_EQ(record->data.cell_or_empty(1, 1), "ひかり通信");

    // Selecting a shop's rows selects the listed row that shows it.
    harness->app.select_shop_rows("古本屋");
    const QModelIndexList selected = view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);

    // The menu entry switches it off again, and the box follows.
    window->unclassified_only_action()->trigger();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(window->status_label()->text().toStdString(), "「明細」を表示中 (4行, 2行分類済み)");
}

TEST_F(SheetTableTest, ViewMenuFitsColumnsWithinLimitsAndWidthsStayWithTheirDataset) {
    QHeaderView* header = view()->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) EXPECT_EQ(header->sectionSize(c), 120);
    QAction* fit = menu_action("表示", "列幅を内容に合わせる");
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->shortcut().isEmpty());
    testing::put_dataset(harness->app, "長い", {"摘要"}, {{std::string(200, 'W')}, {"x"}});
    harness->app.render_table();
    fit->trigger();
    EXPECT_EQ(header->sectionSize(1), FITTED_COLUMN_MAX);  // a very long shop name
    EXPECT_GE(header->sectionSize(0), header->minimumSectionSize());
    EXPECT_LT(header->sectionSize(0), 120);  // 科目 over 未分類 needs less

    // A width the user sets stays with "明細" through a redraw and a change of dataset.
    harness->state().current_dataset = "明細";
    harness->app.render_table();
    for (int c = 0; c < header->count(); ++c) EXPECT_EQ(header->sectionSize(c), 120);
    header->resizeSection(2, 260);
    harness->commands.sort_column(3);
    EXPECT_EQ(header->sectionSize(2), 260);
    harness->state().current_dataset = "長い";
    harness->app.render_table();
    EXPECT_EQ(header->sectionSize(1), FITTED_COLUMN_MAX);
    harness->state().current_dataset = "明細";
    harness->app.render_table();
    EXPECT_EQ(header->sectionSize(2), 260);
    EXPECT_EQ(header->sectionSize(1), 120);
}

}  // namespace
}  // namespace moricca::app::gui
