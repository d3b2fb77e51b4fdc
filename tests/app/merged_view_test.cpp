// The overview command and its merge button: the lines it is given, the refusals
// shown over it, and the merged view stored and shown.
#include <gtest/gtest.h>

#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using datasets::OverviewLine;
using testing::AppHarness;
using testing::Rows;
using testing::rows_of;
using testing::TempDir;
using Names = std::vector<std::string>;

// Holds an application with an empty store, which each test fills through put(). Commands run
// against scripted dialogs that record what they were shown.
struct MergeFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    State& state() { return h.state(); }
    // Stores a dataset the way the application does and refreshes the name list. The hash is made
    // from the name and never empty, which sets these datasets apart from a merged view, whose
    // hash is "".
    void put(const std::string& name, Names headers, const Rows& rows,
             std::optional<std::string> created = "2024-05-01T12:34:56.789012") {
        datasets::Dataset d;
        d.headers = std::move(headers);
        d.data = statements::Table(rows);
        d.created = std::move(created);
        d.hash = "h-" + name;
        h.app.store_dataset(name, std::move(d));
        h.app.update_dataset_combo();
    }
    /// Opens the overview and presses its merge button with `selected`.
    bool merge(const Names& selected) {
        // The overview has to be opened first: the callback pressed below is the one handed to the
        // dialog on opening.
        h.commands.show_all_datasets();
        EXPECT_TRUE(h.dialogs.overview_merge);
        return h.dialogs.overview_merge(selected);
    }
    // Null until a view has been stored.
    const datasets::Dataset* merged() { return h.app.state().datasets.find("_統合ビュー"); }
};

// With nothing stored a message takes the place of the overview; compare the store that holds only
// a view, where the overview does open.
TEST_F(MergeFixture, AnEmptyStoreOpensNoOverview) {
    h.commands.show_all_datasets();
    EXPECT_EQ(h.dialogs.overviews_shown, 0);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::information);
    EXPECT_EQ(h.dialogs.messages[0].title, "情報");
    EXPECT_EQ(h.dialogs.messages[0].text, "表示するデータセットがありません。");
}

// Both names with a leading underscore are dropped, the user's own one too. The rest is sorted by
// character code, so "B" comes before "a". "b" counts two columns from its headers although its
// rows have one cell each. A date without a time gains 00:00:00, "2024/05/01" is shown as it
// stands, and a missing date is empty.
TEST_F(MergeFixture, OverviewListsTheDatasetsByNameWithoutViews) {
    put("b", {"x", "y"}, {{"1"}, {"2"}}, "2024-05-01");
    put("_統合ビュー", {"x"}, {{"1"}});
    put("_自分で付けた", {"x"}, {{"1"}});
    put("B", {}, {}, std::nullopt);
    put("a", {"x"}, {{"1"}}, "2024/05/01");
    h.commands.show_all_datasets();
    ASSERT_EQ(h.dialogs.overviews_shown, 1);
    EXPECT_EQ(h.dialogs.overview_lines, (std::vector<OverviewLine>{
                                            {"B", 0, 0, "", ""},
                                            {"a", 1, 1, "2024/05/01", ""},
                                            {"b", 2, 2, "2024-05-01 00:00:00", ""},
                                        }));
}

// The store is not empty, so the overview opens, but it has no lines to select. Pressing merge
// then warns and returns false.
TEST_F(MergeFixture, OnlyTheMergedViewGivesAnEmptyOverviewWhoseButtonWarns) {
    put("_統合ビュー", {"x"}, {{"1"}});
    EXPECT_FALSE(merge({}));
    EXPECT_TRUE(h.dialogs.overview_lines.empty());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
    EXPECT_EQ(h.dialogs.messages[0].title, "警告");
    EXPECT_EQ(h.dialogs.messages[0].text, "データセットが選択されていません。");
}

// A shared part does not help: "2024_abc" and "2025_abc" are refused like "abc_01" and "xyz_01",
// and so are two names that both begin with "カード".
TEST_F(MergeFixture, SeveralCompaniesAreRefusedAndTheDialogStays) {
    for (const Names& selected : {Names{"abc_01", "xyz_01"}, Names{"2024_abc", "2025_abc"},
                                  Names{"カード_1月", "カード_2月"}}) {
        SCOPED_TRACE(selected.front());
        // A new application for each pair, so that one message and no merged view can be expected
        // every time.
        TempDir fresh;
        AppHarness run(fresh.path());
        for (const auto& name : selected) testing::put_dataset(run.app, name, {"x"}, {{"1"}});
        run.commands.show_all_datasets();
        // False is the answer that leaves the dialog open.
        EXPECT_FALSE(run.dialogs.overview_merge(selected));
        ASSERT_EQ(run.dialogs.messages.size(), 1u);
        EXPECT_EQ(run.dialogs.messages[0].kind, MessageKind::error);
        EXPECT_EQ(run.dialogs.messages[0].title, "エラー");
        EXPECT_EQ(run.dialogs.messages[0].text, "複数社の明細は同時に開けません。");
        EXPECT_FALSE(run.app.state().datasets.contains("_統合ビュー"));
    }
}

// "ABC" and "abc" pass as one company, so case does not count. The month in front of "ご利用金額" is
// dropped, which lets the January and February amounts share a column.
TEST_F(MergeFixture, MergeStoresShowsAndReportsTheView) {
    put("ABC_2024-02", {"日付", "2月 ご利用金額", "店名", "備考"}, {{"2/1", "200", "店B", "メモ"}});
    put("abc_2024-01", {"日付", "1月 ご利用金額", "店名"}, {{"1/5", "100", "店A"}, {"1/6"}});
    // Set to something other than the expected results, so the checks below prove that merging
    // resets the sort column and replaces the error status.
    state().sort_column_index = 1;
    h.app.set_status("前", StatusKind::error);
    // Clicked second first: the view still follows the overview's order.
    EXPECT_TRUE(merge({"abc_2024-01", "ABC_2024-02"}));

    ASSERT_NE(merged(), nullptr);
    // The source name leads, then headers in the order they are first met; 備考 exists only in the
    // February data and so comes last.
    EXPECT_EQ(merged()->headers, (Names{"ソースファイル", "日付", "ご利用金額", "店名", "備考"}));
    // Cells a source lacks are filled with empty text: the row {"1/6"} grows to five cells.
    EXPECT_EQ(rows_of(merged()->data), (Rows{{"ABC_2024-02", "2/1", "200", "店B", "メモ"},
                                             {"abc_2024-01", "1/5", "100", "店A", ""},
                                             {"abc_2024-01", "1/6", "", "", ""}}));
    EXPECT_EQ(merged()->hash, "");
    ASSERT_TRUE(merged()->created.has_value());
    // 19 characters are a stamp such as 2024-05-01T12:34:56; a fraction of a second may follow.
    EXPECT_GE(merged()->created->size(), 19u);
    EXPECT_EQ(state().current_dataset, "_統合ビュー");
    EXPECT_EQ(state().sort_column_index, -1);
    EXPECT_EQ(h.app.dataset_combo_names(), (Names{"ABC_2024-02", "abc_2024-01", "_統合ビュー"}));
    EXPECT_EQ(h.app.dataset_combo_text(), "_統合ビュー");
    EXPECT_EQ(h.app.sheet().row_count(), 3u);
    EXPECT_EQ(h.app.status().text, "「_統合ビュー」を表示中 (2個のデータを統合)");
    EXPECT_EQ(h.app.status().kind, StatusKind::success);
    EXPECT_TRUE(h.dialogs.messages.empty());
}

// The view keeps its second place in the store instead of moving to the end, and its old rows are
// not merged into the new ones.
TEST_F(MergeFixture, MergingAgainReplacesTheViewInItsPlace) {
    put("a1", {"x"}, {{"1"}});
    put("_統合ビュー", {"old"}, {{"old"}});
    put("a2", {"x"}, {{"2"}});
    EXPECT_TRUE(merge({"a2", "a1"}));
    EXPECT_EQ(h.app.state().datasets.names(), (Names{"a1", "_統合ビュー", "a2"}));
    EXPECT_EQ(rows_of(merged()->data), (Rows{{"a1", "1"}, {"a2", "2"}}));
    EXPECT_EQ(h.app.status().text, "「_統合ビュー」を表示中 (2個のデータを統合)");
}

// Datasets without headers, with ragged or no rows, and names that have left the
// store all merge without a fault.
TEST_F(MergeFixture, OddSourcesMergeQuietly) {
    put("a", {}, {{"1", "2"}, {}});
    put("a2", {"1月"}, {{"x"}});
    put("a3", {"x", "x"}, {{}, {"1", "2", "3"}});
    // "a" has no headers, so its two rows keep only the source name. "1月" is nothing but a month
    // and leaves no column. "a3" has "x" twice and the later cell wins: {"1", "2", "3"} gives "2".
    // The unknown name adds no row, yet it is counted in the status as one of 4.
    EXPECT_TRUE(h.app.merge_and_display_datasets({"a", "a2", "消えた", "a3"}));
    EXPECT_EQ(merged()->headers, (Names{"ソースファイル", "x"}));
    EXPECT_EQ(rows_of(merged()->data),
              (Rows{{"a", ""}, {"a", ""}, {"a2", ""}, {"a3", ""}, {"a3", "2"}}));
    EXPECT_EQ(h.app.status().text, "「_統合ビュー」を表示中 (4個のデータを統合)");

    // An empty list succeeds without doing anything; the marker text shows that the status was not
    // touched.
    h.app.set_status("前");
    EXPECT_TRUE(h.app.merge_and_display_datasets({}));
    EXPECT_EQ(h.app.status().text, "前");
}

}  // namespace
}  // namespace moricca::app
