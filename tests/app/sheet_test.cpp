// The drawing of the current dataset: display columns, account texts, the count of
// classified rows on the status line, and when a redraw leaves things alone.
#include <gtest/gtest.h>

#include "app/moricca.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::AppHarness;
using moricca::testing::put_dataset;
using moricca::testing::TempDir;

namespace {

// Collects the texts a row shows, one for each display column. Going by the sheet's column count
// rather than the row's own length makes the missing cells of a short row appear as empty strings.
std::vector<std::string> row_texts(const moricca::app::Sheet& sheet, std::size_t row) {
    std::vector<std::string> texts;
    for (std::size_t column = 0; column < sheet.column_count(); ++column)
        texts.emplace_back(sheet.cell(row, column));
    return texts;
}

// When the dataset has its own 科目 column, no computed account column is put in front and the
// classified count stays 0, even for a row whose shop matches a rule.
TEST(RenderTable, OwnAccountColumnCountsNothing) {
    TempDir dir;
    AppHarness h(dir.path());
    // This rule matches the shop of the first row, so a count of 0 below shows that matches are
    // not counted here, rather than that there were none.
    moricca::testing::AppAccess::state(h.app).kamoku_data["食費"].push_back("ヤマダ");
    put_dataset(h.app, "own", {"日付", "摘要", "科目"},
                {{"1", "ヤマダ", "食費"}, {"2", "青空", "通信費"}, {"3"}});
    h.app.render_table();
    const auto& sheet = h.app.sheet();
    EXPECT_EQ(sheet.columns, (std::vector<std::string>{"日付", "摘要", "科目"}));
    EXPECT_EQ(row_texts(sheet, 0), (std::vector<std::string>{"1", "ヤマダ", "🍴 食費"}));
    EXPECT_EQ(row_texts(sheet, 1), (std::vector<std::string>{"2", "青空", "📡 通信費"}));
    EXPECT_EQ(row_texts(sheet, 2), (std::vector<std::string>{"3", "", ""}));
    EXPECT_EQ(h.app.status().text, "「own」を表示中 (3行, 0行分類済み)");
}

// Counting goes by the resulting account name, not by whether a rule matched. 青空書店 matches the
// rule for 未分類 and is not counted, ヤマダ matches the rule with the empty name and is, and the blank
// shop matches nothing, which gives 1 of 3.
TEST(RenderTable, RuleAccountNamedUnclassifiedIsNotCounted) {
    TempDir dir;
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).kamoku_data["未分類"].push_back("青空");
    moricca::testing::AppAccess::state(h.app).kamoku_data[""].push_back("ヤマダ");
    put_dataset(h.app, "明細", {"日付", "摘要"}, {{"1", "青空書店"}, {"2", "ヤマダ"}, {"3", " "}});
    h.app.render_table();
    const auto& sheet = h.app.sheet();
    EXPECT_EQ(sheet.cell(0, 0), "未分類");
    // An account with an empty name is an account all the same.
    EXPECT_EQ(sheet.cell(1, 0), "");
    EXPECT_EQ(sheet.cell(2, 0), "未分類");
    EXPECT_EQ(h.app.status().text, "「明細」を表示中 (3行, 1行分類済み)");
}

TEST(RenderTable, NoHeadersAndNoRowsShowsTheAccountColumnAlone) {
    TempDir dir;
    AppHarness h(dir.path());
    put_dataset(h.app, "空", {}, {});
    h.app.render_table();
    EXPECT_EQ(h.app.sheet().columns, (std::vector<std::string>{"科目"}));
    EXPECT_EQ(h.app.sheet().row_count(), 0u);
    // One checkbox per display column, ticked after the draw; here that is the account column
    // alone.
    EXPECT_EQ(h.app.state().column_checkboxes, (std::vector<bool>{true}));
    EXPECT_EQ(h.app.status().text, "「空」を表示中 (0行, 0行分類済み)");
}

TEST(RenderTable, WithoutACurrentDatasetNothingChanges) {
    TempDir dir;
    AppHarness h(dir.path());
    put_dataset(h.app, "a", {"日付"}, {{"1"}});
    h.app.render_table();
    // Set after the first draw, because a redraw that went through would replace this text with
    // its own status.
    h.app.set_status("前のまま");
    // Three ways to have no current dataset: no name at all, an empty name, and a name the store
    // does not hold. Each must leave the earlier drawing of "a" in place.
    for (std::optional<std::string> current :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"無い"}}) {
        moricca::testing::AppAccess::state(h.app).current_dataset = current;
        h.app.render_table();
        EXPECT_EQ(h.app.status().text, "前のまま");
        EXPECT_EQ(h.app.sheet().columns, (std::vector<std::string>{"科目", "日付"}));
        EXPECT_EQ(h.app.sheet().row_count(), 1u);
    }
}

TEST(ClearTable, EmptiesTheSheetButKeepsStatusAndCurrentDataset) {
    TempDir dir;
    AppHarness h(dir.path());
    put_dataset(h.app, "a", {"日付"}, {{"1"}});
    h.app.render_table();
    // Taken before clearing, so the later comparison shows that clear_table wrote no status of its
    // own.
    const std::string status = h.app.status().text;
    h.app.clear_table();
    EXPECT_EQ(h.app.sheet().row_count(), 0u);
    EXPECT_EQ(h.app.sheet().column_count(), 0u);
    EXPECT_TRUE(h.app.state().column_checkboxes.empty());
    EXPECT_EQ(h.app.status().text, status);
    EXPECT_EQ(h.app.state().current_dataset, "a");
}

// The cell text carries a symbol for display, while account_name gives the bare name, so code that
// compares or groups accounts should use the latter.
TEST(RenderTable, KeepsThePlainAccountOfEveryRowBesideItsShownText) {
    TempDir dir;
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).kamoku_data["食費"].push_back("ヤマダ");
    put_dataset(h.app, "明細", {"日付", "摘要"}, {{"1", "ヤマダ"}, {"2", "青空"}, {"3", "ヤマダ"}});
    h.app.render_table();
    const auto& computed = h.app.sheet();
    std::vector<std::string> shown, plain;
    // Both texts are copied into strings here, before the next dataset is drawn into the sheet.
    for (std::size_t row = 0; row < computed.row_count(); ++row) {
        shown.emplace_back(computed.cell(row, 0));
        plain.emplace_back(computed.account_name(row));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"🍴 食費", "未分類", "🍴 食費"}));
    EXPECT_EQ(plain, (std::vector<std::string>{"食費", "未分類", "食費"}));

    // The dataset's own account column: the cell itself, empty for a short row.
    put_dataset(h.app, "own", {"科目", "金額"}, {{"通信費", "1"}, {}});
    h.app.render_table();
    EXPECT_EQ(h.app.sheet().cell(0, 0), "📡 通信費");
    EXPECT_EQ(h.app.sheet().account_name(0), "通信費");
    // The empty row gives an empty account, not 未分類: with an own account column nothing is
    // computed to fill the gap.
    EXPECT_EQ(h.app.sheet().account_name(1), "");
}

}  // namespace
