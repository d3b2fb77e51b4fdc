// Listing only the unclassified rows: which rows pass, that the stored rows stay as
// they are, and what the status line says.
#include "app/sheet_filter.hpp"

#include <gtest/gtest.h>

#include "app/moricca.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::AppAccess;
using moricca::testing::AppHarness;
using moricca::testing::put_dataset;
using moricca::testing::TempDir;

namespace {

struct UnclassifiedOnly : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    void SetUp() override {
        AppAccess::state(h.app).kamoku_data["食費"].push_back("ヤマダ");
        // An account the rule file names 未分類 still leaves its shops unclassified.
        AppAccess::state(h.app).kamoku_data["未分類"].push_back("青空");
        put_dataset(h.app, "明細", {"日付", "摘要", "金額"},
                    {{"4/1", "ヤマダ", "500"},
                     {"4/2", "青空書店", "1,200"},
                     {"4/3", "ヤマダ", "300"},
                     {"4/4", "", "100"},
                     {"4/5", "ひかり", "80"}});
        h.app.render_table();
    }
};

TEST_F(UnclassifiedOnly, PassesTheRowsWhoseAccountIsUnclassifiedInStoredOrder) {
    // A row without a shop name takes the first filled cell (its date) as the shop.
    EXPECT_EQ(moricca::app::unclassified_rows(h.app.sheet()), (std::vector<std::size_t>{1, 3, 4}));
}

TEST_F(UnclassifiedOnly, OwnAccountColumnPassesCellsThatRead未分類) {
    put_dataset(h.app, "own", {"摘要", "科目"},
                {{"a", "食費"}, {"b", "未分類"}, {"c"}, {"d", "未分類 "}});
    h.app.render_table();
    EXPECT_EQ(moricca::app::unclassified_rows(h.app.sheet()), (std::vector<std::size_t>{1}));
}

TEST_F(UnclassifiedOnly, ListsFewerRowsWithoutChangingTheStoredOnes) {
    const auto before = h.state().datasets.find_shared("明細")->data;
    h.app.set_unclassified_only(true);
    const auto& sheet = h.app.sheet();
    ASSERT_TRUE(sheet.filtered);
    EXPECT_EQ(sheet.shown_count(), 3u);
    EXPECT_EQ(sheet.stored_row(0), 1u);
    EXPECT_EQ(sheet.stored_row(2), 4u);
    EXPECT_EQ(h.app.status().text, "「明細」を表示中 (5行, 2行分類済み) — 未分類のみ表示: 3行");
    EXPECT_EQ(h.state().datasets.find_shared("明細")->data, before);
    EXPECT_FALSE(h.state().unsaved_changes);

    h.app.set_unclassified_only(false);
    EXPECT_FALSE(h.app.sheet().filtered);
    EXPECT_EQ(h.app.sheet().shown_count(), 5u);
    EXPECT_EQ(h.app.sheet().stored_row(3), 3u);
    EXPECT_EQ(h.app.status().text, "「明細」を表示中 (5行, 2行分類済み)");
}

TEST_F(UnclassifiedOnly, SortsAndEditsActOnStoredRowsAndTheFilterFollowsThem) {
    h.app.set_unclassified_only(true);
    // Sorting by the amount: 80 (ひかり), 100, 300, 500, 1,200 (青空書店).
    h.commands.sort_column(3);
    const auto& data = h.state().datasets.find_shared("明細")->data;
    EXPECT_EQ(data.cell_or_empty(0, 1), "ひかり");
    EXPECT_EQ(data.cell_or_empty(4, 1), "青空書店");
    EXPECT_EQ(h.app.sheet().shown, (std::vector<std::size_t>{0, 1, 4}));
    EXPECT_EQ(h.app.status().text, "「明細」を表示中 (5行, 2行分類済み) — 未分類のみ表示: 3行");

    // An edit that classifies a listed row takes it off the list at the redraw.
    h.commands.commit_cell_edit(4, 2, "ヤマダ書店");
    // The edit writes into a fresh copy of the record (the one before stays for undo).
    EXPECT_EQ(h.state().datasets.find_shared("明細")->data.cell_or_empty(4, 1), "ヤマダ書店");
    EXPECT_EQ(h.app.sheet().shown, (std::vector<std::size_t>{0, 1}));
}

TEST_F(UnclassifiedOnly, StaysOnForTheNextDatasetAndWithoutASheetOnlyRemembers) {
    h.app.clear_table();
    h.app.set_unclassified_only(true);
    EXPECT_TRUE(h.state().unclassified_only);
    EXPECT_FALSE(h.app.sheet().filtered);
    put_dataset(h.app, "次", {"摘要"}, {{"ヤマダ"}, {"ひかり"}});
    h.app.render_table();
    EXPECT_EQ(h.app.sheet().shown, (std::vector<std::size_t>{1}));
}

}  // namespace
