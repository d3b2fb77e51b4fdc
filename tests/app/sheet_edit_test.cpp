// Sorting by a heading, selecting a column and editing a cell in place: the stored
// rows change, the hash does not, and the sort state follows the clicks.
#include <gtest/gtest.h>

#include <functional>

#include "datasets/project_file.hpp"
#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppAccess;
using testing::AppHarness;
using testing::put_dataset;
using testing::Rows;
using testing::rows_of;
using testing::TempDir;
using Names = std::vector<std::string>;

struct SheetFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    State& state() { return h.state(); }
    const datasets::Dataset& record(const std::string& name) {
        return *h.app.state().datasets.find(name);
    }
    /// The first cell of every stored row, in stored order.
    Names first_cells(const std::string& name) {
        Names out;
        for (const auto& row : rows_of(record(name).data)) out.push_back(row.at(0));
        return out;
    }
    void show(const std::string& name, Names headers, const Rows& rows) {
        put_dataset(h.app, name, std::move(headers), rows);
        h.app.render_table();
    }
};

// Each key class in one column: numbers (with commas, blanks, full-width digits, an
// exponent, an underscore), texts (lower-cased, by code point) and empty or missing
// cells. Equal numbers (1e3 and 1_000) keep their order both ways.
TEST_F(SheetFixture, CellSortOrdersNumbersThenTextsThenEmptyCellsBothWays) {
    show("s", {"名前", "値"},
         {{"a", "1,234"},
          {"b", ""},
          {"c", "abc"},
          {"d"},
          {"e", "１２３"},
          {"f", " -12.5 "},
          {"g", "Zeta"},
          {"h", "1e3"},
          {"i", "¥1,000"},
          {"j", ""},
          {"k", "1_000"}});
    h.commands.sort_column(2);
    EXPECT_EQ(first_cells("s"), (Names{"f", "e", "h", "k", "a", "c", "g", "i", "b", "d", "j"}));
    EXPECT_EQ(state().sort_order, "asc");
    h.commands.sort_column(2);
    EXPECT_EQ(first_cells("s"), (Names{"b", "d", "j", "i", "g", "c", "a", "h", "k", "e", "f"}));
    EXPECT_EQ(state().sort_order, "desc");
    EXPECT_TRUE(h.dialogs.messages.empty());
    // Row numbers follow the new order: the sheet's first row is the first stored row.
    EXPECT_EQ(h.app.sheet().cell(0, 1), "b");
}

TEST_F(SheetFixture, ClicksAlternateOnOneColumnAndStartAscendingOnAnother) {
    show("s", {"日付", "摘要"}, {{"2", "x"}, {"1", "y"}, {"3", "w"}});
    struct Click {
        int column;
        const char* order;
        Names headings;
        Names first_cells;
    };
    for (const Click& click : {
             Click{1, "asc", {"科目", "日付 ▲", "摘要"}, {"1", "2", "3"}},
             Click{1, "desc", {"科目", "日付 ▼", "摘要"}, {"3", "2", "1"}},
             Click{1, "asc", {"科目", "日付 ▲", "摘要"}, {"1", "2", "3"}},
             Click{2, "asc", {"科目", "日付", "摘要 ▲"}, {"3", "2", "1"}},
         }) {
        SCOPED_TRACE(click.column);
        h.commands.sort_column(click.column);
        EXPECT_EQ(state().sort_column_index, click.column);
        EXPECT_EQ(state().selected_column, click.column);
        EXPECT_EQ(state().sort_order, click.order);
        EXPECT_EQ(h.app.sheet().headings, click.headings);
        EXPECT_EQ(first_cells("s"), click.first_cells);
        // The redraw's status replaces the selection's.
        EXPECT_EQ(h.app.status().text, "「s」を表示中 (3行, 0行分類済み)");
    }
}

// The account column sorts by the computed account, lower-cased, even where the
// dataset has its own 科目 column holding something else.
TEST_F(SheetFixture, AccountColumnSortsByTheComputedAccountLowerCased) {
    dir.write("kamoku.txt", "[Beta=ベータ]\n[alpha=アルファ]\n");
    h.app.load_kamoku_file();
    const Rows rows = {{"1", "謎の店", "a"}, {"2", "ベータ商店", "b"}, {"3", "アルファ商店", "c"}};
    for (const Names& headers : {Names{"日付", "摘要", "科目"}, Names{"日付", "摘要", "金額"}}) {
        SCOPED_TRACE(headers.back());
        state().sort_column_index = -1;
        show("s", headers, rows);
        const int account_column = headers.back() == "科目" ? 2 : 0;
        h.commands.sort_column(account_column);
        // alpha < beta < 未分類 by code point; upper-case B would come before a.
        EXPECT_EQ(first_cells("s"), (Names{"3", "2", "1"}));
        h.commands.sort_column(account_column);
        EXPECT_EQ(first_cells("s"), (Names{"1", "2", "3"}));
    }
}

// A column name that appears twice sorts by the first column of that name.
TEST_F(SheetFixture, RepeatedColumnNameSortsByItsFirstColumn) {
    show("s", {"金額", "金額"}, {{"2", "1"}, {"1", "2"}});
    h.commands.sort_column(2);
    EXPECT_EQ(first_cells("s"), (Names{"1", "2"}));
}

TEST_F(SheetFixture, FailedSortShowsTheSortErrorAndKeepsTheRows) {
    show("s", {"日付"}, {{"2"}, {"1"}});
    state().sort_column_index = 5;
    state().sort_order = "asc";
    h.app.set_status("前");
    h.commands.sort_column(5);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_EQ(h.dialogs.messages[0].title, "ソートエラー");
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("ソート中にエラーが発生しました: "))
        << h.dialogs.messages[0].text;
    EXPECT_EQ(state().sort_column_index, -1);
    EXPECT_EQ(state().sort_order, "desc");  // the alternation has happened
    EXPECT_EQ(first_cells("s"), (Names{"2", "1"}));
    EXPECT_EQ(h.app.status().text, "前");
}

TEST_F(SheetFixture, SortAndEditChangeTheStoredRowsButNotTheHash) {
    datasets::Dataset d;
    d.headers = {"日付", "摘要"};
    d.data = statements::Table{{"2", "x"}, {"1", "y"}};
    d.created = "2024-01-01T00:00:00";
    d.hash = "0327373b572d993701edf5a51c4e1ef9";
    h.app.store_dataset("s", std::move(d));
    state().current_dataset = "s";
    h.app.render_table();

    h.commands.sort_column(1);
    h.commands.commit_cell_edit(0, 2, "編集");
    EXPECT_EQ(rows_of(record("s").data), (Rows{{"1", "編集"}, {"2", "x"}}));
    EXPECT_EQ(record("s").hash, "0327373b572d993701edf5a51c4e1ef9");
    EXPECT_EQ(record("s").created, "2024-01-01T00:00:00");

    ASSERT_TRUE(h.app._save_project_to_file(dir / "p.moricca"));
    datasets::Store saved = datasets::read_project_file(dir / "p.moricca");
    EXPECT_EQ(rows_of(saved.find("s")->data), (Rows{{"1", "編集"}, {"2", "x"}}));
    EXPECT_EQ(saved.find("s")->hash, "0327373b572d993701edf5a51c4e1ef9");
}

TEST_F(SheetFixture, WithoutACurrentDatasetNothingHappens) {
    show("s", {"日付"}, {{"2"}, {"1"}});
    for (std::optional<std::string> current :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"消えた"}}) {
        state().current_dataset = current;
        h.app.set_status("前");
        h.commands.sort_column(1);
        h.commands.select_column(1);
        h.commands.on_column_click(2);
        h.commands.commit_cell_edit(0, 1, "x");
        EXPECT_EQ(h.commands.edit_cell(0, 1), std::nullopt);
        EXPECT_EQ(h.app.status().text, "前");
        EXPECT_EQ(state().sort_column_index, -1);
        EXPECT_EQ(state().selected_column, -1);
        EXPECT_EQ(first_cells("s"), (Names{"2", "1"}));
        EXPECT_TRUE(h.dialogs.messages.empty());
    }
}

TEST_F(SheetFixture, SelectingAColumnNamesItWhenItExists) {
    show("s", {"日付", "摘要"}, {{"1", "x"}});
    h.app.set_status("前");
    h.commands.select_column(2);
    EXPECT_EQ(state().selected_column, 2);
    EXPECT_EQ(h.app.status().text, "列「摘要」を選択しました");
    h.commands.select_column(3);
    EXPECT_EQ(state().selected_column, 3);
    EXPECT_EQ(h.app.status().text, "列「摘要」を選択しました");
}

// A release over heading N selects column N - 1; the row-number column's heading
// (0) and every other place (-1) do nothing. Nothing is sorted by a release.
TEST_F(SheetFixture, ReleaseOverAHeadingSelectsItsColumn) {
    show("s", {"日付", "摘要"}, {{"2", "x"}, {"1", "y"}});
    struct Case {
        int heading;
        int selected;
        const char* status;
    };
    for (Case c : {Case{-1, -1, "前"}, Case{0, -1, "前"}, Case{1, 0, "列「科目」を選択しました"},
                   Case{3, 2, "列「摘要」を選択しました"}}) {
        SCOPED_TRACE(c.heading);
        state().selected_column = -1;
        h.app.set_status("前");
        h.commands.on_column_click(c.heading);
        EXPECT_EQ(state().selected_column, c.selected);
        EXPECT_EQ(h.app.status().text, c.status);
        EXPECT_EQ(state().sort_column_index, -1);
        EXPECT_EQ(first_cells("s"), (Names{"2", "1"}));
    }
}

// The sort state is the sheet's: only the selector resets it.
TEST_F(SheetFixture, OnlyTheSelectorResetsTheSortColumn) {
    dir.write("b.csv", "日付,摘要\n1,x\n");
    show("a", {"日付", "摘要"}, {{"1", "x"}});
    h.app.update_dataset_combo();
    h.commands.sort_column(2);
    h.commands.sort_column(2);

    h.commands.load_csv_file(dir / "b.csv");
    EXPECT_EQ(state().sort_column_index, 2);
    EXPECT_EQ(h.app.sheet().headings, (Names{"科目", "日付", "摘要 ▼"}));
    h.dialogs.text_answers.push_back("c");
    h.commands.rename_dataset();
    h.dialogs.yes_no_answers.push_back(true);
    h.commands.delete_dataset();
    EXPECT_EQ(state().sort_column_index, 2);

    h.app.set_dataset_combo_text("a");
    h.commands.on_dataset_change();
    EXPECT_EQ(state().sort_column_index, -1);
    EXPECT_EQ(state().sort_order, "desc");
    // The next click on the column starts ascending again.
    h.commands.sort_column(2);
    EXPECT_EQ(state().sort_order, "asc");
}

TEST_F(SheetFixture, EditorOpensWithTheShownTextAndCommitsItUnchanged) {
    dir.write("kamoku.txt", "[食費=ヤマダ]\n");
    h.app.load_kamoku_file();
    show("s", {"日付", "摘要"}, {{"0012", "ヤマダ"}, {"2"}});
    EXPECT_EQ(h.commands.edit_cell(0, 1), "0012");
    EXPECT_EQ(h.commands.edit_cell(1, 2), "");  // shown empty: the row ends before it
    // The account column opens too, with the account as shown.
    EXPECT_EQ(h.commands.edit_cell(0, 0), h.app._format_kamoku_with_symbol("食費"));
    EXPECT_EQ(h.commands.edit_cell(2, 0), std::nullopt);
    EXPECT_EQ(h.commands.edit_cell(0, 3), std::nullopt);
    EXPECT_EQ(h.commands.edit_cell(-1, 0), std::nullopt);

    h.commands.commit_cell_edit(0, 1, "0012");
    EXPECT_EQ(rows_of(record("s").data), (Rows{{"0012", "ヤマダ"}, {"2"}}));
}

TEST_F(SheetFixture, CommitSetsTheStoredCellAndRedraws) {
    struct Case {
        const char* what;
        Names headers;
        int row;
        int column;
        Rows expected;
    };
    const Rows rows = {{"1", "食費", "x"}, {"2"}};
    for (const Case& c : {
             Case{"computed account column",
                  {"日付", "科目x", "摘要"},
                  0,
                  3,
                  {{"1", "食費", "新"}, {"2"}}},
             Case{"own account column",
                  {"日付", "科目", "摘要"},
                  0,
                  2,
                  {{"1", "食費", "新"}, {"2"}}},
             Case{"short row lengthened",
                  {"日付", "科目x", "摘要"},
                  1,
                  3,
                  {{"1", "食費", "x"}, {"2", "", "新"}}},
             Case{"cells past the headers kept", {"日付"}, 0, 1, {{"新", "食費", "x"}, {"2"}}},
         }) {
        SCOPED_TRACE(c.what);
        show("s", c.headers, rows);
        h.commands.commit_cell_edit(c.row, c.column, "新");
        EXPECT_EQ(rows_of(record("s").data), c.expected);
        EXPECT_EQ(h.app.status().text, "「s」を表示中 (2行, 0行分類済み)");
    }
}

// Project records may have ragged or empty rows, or no headers at all.
TEST_F(SheetFixture, RaggedEmptyAndHeaderlessDatasetsSortAndEditWithoutFault) {
    show("ragged", {"a", "b"}, {{}, {"2", "x", "余分"}, {"1"}});
    h.commands.sort_column(2);
    EXPECT_EQ(rows_of(record("ragged").data), (Rows{{"2", "x", "余分"}, {}, {"1"}}));
    h.commands.sort_column(1);
    EXPECT_EQ(rows_of(record("ragged").data), (Rows{{"1"}, {"2", "x", "余分"}, {}}));
    h.commands.commit_cell_edit(2, 2, "y");
    EXPECT_EQ(rows_of(record("ragged").data), (Rows{{"1"}, {"2", "x", "余分"}, {"", "y"}}));

    show("bare", {}, {{"x"}, {}});
    h.commands.sort_column(0);
    EXPECT_EQ(h.commands.edit_cell(0, 0), "未分類");
    EXPECT_EQ(h.commands.edit_cell(0, 1), std::nullopt);
    h.commands.commit_cell_edit(0, 0, "z");
    h.commands.commit_cell_edit(0, 1, "z");
    EXPECT_EQ(rows_of(record("bare").data), (Rows{{"x"}, {}}));
    EXPECT_TRUE(h.dialogs.messages.empty());
}

// A sort or an edit changes what a save would write; selecting, a failed sort and
// an edit that stores nothing do not.
TEST_F(SheetFixture, SortsAndEditsLeaveUnsavedWork) {
    struct Case {
        const char* what;
        std::function<void(Commands&)> act;
        bool changed;
    };
    for (const Case& c : {
             Case{"sort", [](Commands& k) { k.sort_column(1); }, true},
             Case{"edit", [](Commands& k) { k.commit_cell_edit(0, 1, "x"); }, true},
             Case{"select", [](Commands& k) { k.on_column_click(2); }, false},
             Case{"failed sort", [](Commands& k) { k.sort_column(7); }, false},
             Case{"account column", [](Commands& k) { k.commit_cell_edit(0, 0, "x"); }, false},
             Case{"row past the end", [](Commands& k) { k.commit_cell_edit(9, 1, "x"); }, false},
         }) {
        SCOPED_TRACE(c.what);
        show("s", {"日付"}, {{"2"}, {"1"}});
        state().unsaved_changes = false;
        c.act(h.commands);
        EXPECT_EQ(h.app.state().unsaved_changes, c.changed);
    }
}

TEST_F(SheetFixture, AccountColumnsAndRowsPastTheEndAreNeverEdited) {
    for (const Names& headers : {Names{"日付", "摘要"}, Names{"日付", "科目"}}) {
        show("s", headers, {{"1", "食費"}});
        const int account_column = headers.back() == "科目" ? 1 : 0;
        h.app.set_status("前");
        h.commands.commit_cell_edit(0, account_column, "通信費");
        EXPECT_EQ(rows_of(record("s").data), (Rows{{"1", "食費"}}));
        EXPECT_EQ(h.app.status().text, "前");  // the entry goes without a redraw

        h.commands.commit_cell_edit(5, account_column + 1, "x");
        h.commands.commit_cell_edit(0, 9, "x");
        EXPECT_EQ(rows_of(record("s").data), (Rows{{"1", "食費"}}));
    }
}

}  // namespace
}  // namespace moricca::app
