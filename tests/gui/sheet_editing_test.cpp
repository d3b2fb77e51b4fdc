// The sheet's mouse actions in the window: which place of the heading row a release
// is over, and the in-place editor with its single commit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <memory>

#include "app/gui/cell_editor.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using testing::AppHarness;
using testing::Rows;
using testing::rows_of;
using testing::TempDir;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class SheetEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<AppHarness>(dir.path());
        window = std::make_unique<MainWindow>(harness->commands);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        testing::put_dataset(app(), "a", {"日付", "摘要"}, {{"0012", "x"}, {"2"}});
        app().render_table();
        settle();
    }
    void TearDown() override {
        window.reset();
        harness.reset();
    }

    Moricca& app() { return harness->app; }
    SheetView* view() { return window->sheet_view(); }
    Rows stored() { return rows_of(app().state().datasets.find("a")->data); }
    /// Double-clicks the cell and returns the editor that opened.
    CellEditor* open(int row, int column) {
        QRect cell = view()->visualRect(view()->model()->index(row, column));
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
        return view()->cell_editor();
    }

    TempDir dir;
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SheetEditingTest, HeadingNumbersLeaveOutBordersAndEmptySpace) {
    QHeaderView* header = view()->horizontalHeader();
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int y = header->height() / 2;
    auto at = [&](int x) { return view()->heading_number_at(QPoint(x, y)); };
    const int second = header->sectionViewportPosition(1);
    const int third_end = header->sectionViewportPosition(2) + header->sectionSize(2);
    EXPECT_EQ(at(1), 1);  // the first heading has no border on its left
    EXPECT_EQ(at(second + 60), 2);
    EXPECT_EQ(at(third_end - 20), 3);
    EXPECT_EQ(at(second), -1);            // the border between the first two
    EXPECT_EQ(at(second - 1), -1);        // on the first one's side of it
    EXPECT_EQ(at(third_end - 1), -1);     // the last heading's right border
    EXPECT_EQ(at(second + grip + 1), 2);  // just past the grip
    EXPECT_EQ(at(third_end + 40), -1);    // empty space after the headings
}

// A release over a heading without the press that sorts still selects its column.
TEST_F(SheetEditingTest, ReleaseOverAHeadingSelectsItsColumnOnly) {
    QHeaderView* header = view()->horizontalHeader();
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(2) + 60, header->height() / 2));
    EXPECT_EQ(app().state().selected_column, 2);
    EXPECT_EQ(app().status().text, "列「摘要」を選択しました");
    EXPECT_EQ(app().state().sort_column_index, -1);

    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(app().state().selected_column, 2);
}

TEST_F(SheetEditingTest, EditorOpensOverTheCellWithItsTextSelected) {
    CellEditor* editor = open(0, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), view()->viewport());
    EXPECT_EQ(editor->geometry(), view()->visualRect(view()->model()->index(0, 1)));
    EXPECT_EQ(editor->text(), "0012");
    EXPECT_EQ(editor->selectedText(), "0012");
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(SheetEditingTest, ReturnCommitsOnceAndRedraws) {
    CellEditor* editor = open(1, 2);
    ASSERT_NE(editor, nullptr);
    QSignalSpy edits(view(), &SheetView::cell_edited);
    QTest::keyClicks(editor, "abc");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(stored(), (Rows{{"0012", "x"}, {"2", "abc"}}));
    EXPECT_EQ(view()->cell_editor(), nullptr);
    EXPECT_EQ(view()->model()->data(view()->model()->index(1, 2)).toString(), "abc");
    EXPECT_EQ(app().status().text, "「a」を表示中 (2行, 0行分類済み)");
}

TEST_F(SheetEditingTest, LosingTheFocusCommitsAndEscapeDoesNothing) {
    CellEditor* editor = open(0, 2);
    ASSERT_NE(editor, nullptr);
    QSignalSpy edits(view(), &SheetView::cell_edited);
    editor->insert("新");  // typed (key clicks carry ASCII only)
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(view()->cell_editor(), editor);
    EXPECT_EQ(editor->text(), "新");
    EXPECT_EQ(edits.count(), 0);

    window->dataset_combo()->setFocus();
    settle();
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(stored(), (Rows{{"0012", "新"}, {"2"}}));
    EXPECT_EQ(view()->cell_editor(), nullptr);
}

TEST_F(SheetEditingTest, AccountColumnOpensButNeverChanges) {
    CellEditor* editor = open(0, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "未分類");
    editor->setText("食費");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(), (Rows{{"0012", "x"}, {"2"}}));
    EXPECT_EQ(view()->cell_editor(), nullptr);
}

TEST_F(SheetEditingTest, ANewDoubleClickCommitsTheOpenEditorFirst) {
    CellEditor* first = open(0, 1);
    ASSERT_NE(first, nullptr);
    first->setText("1");
    CellEditor* second = open(1, 1);
    settle();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stored(), (Rows{{"1", "x"}, {"2"}}));
    EXPECT_EQ(second->text(), "2");
}

}  // namespace
}  // namespace moricca::app::gui
