#include "datasets/merge.hpp"

#include <gtest/gtest.h>

#include "support/rows.hpp"

using namespace moricca::datasets;
namespace statements = moricca::statements;
using moricca::testing::Rows;
using moricca::testing::rows_of;

namespace {

Dataset table(std::vector<std::string> headers, const Rows& rows,
              std::optional<std::string> created = std::nullopt) {
    Dataset d;
    d.headers = std::move(headers);
    d.data = statements::Table(rows);
    d.created = std::move(created);
    d.hash = "0123456789abcdef0123456789abcdef";
    return d;
}

TEST(NormalizeHeader, RemovesMonthMarkers) {
    const std::pair<const char*, const char*> cases[] = {
        {"1月 ご利用金額", "ご利用金額"},
        {"ご利用金額(12月)", "ご利用金額"},
        {"12月度 ご利用金額", "ご利用金額"},
        {"12月度ご利用金額", "ご利用金額"},
        {"ご利用金額 3月度", "ご利用金額"},
        {"１月\u3000ご利用金額", "ご利用金額"},
        {"ご利用金額（1月）", "ご利用金額（1月）"},
        {" 1月 ご利用金額", "1月 ご利用金額"},
        {"1月", ""},
        // Leading white space of any kind keeps step one away.
        {"\u30001月 ご利用金額", "1月 ご利用金額"},
        {"\x1c"
         "1月 ご利用金額",
         "1月 ご利用金額"},
        // Digits of every script, in ASCII parentheses only.
        {"ご利用金額(１２月)", "ご利用金額"},
        {"ご利用金額(٣月)", "ご利用金額"},
        {"(1月)(2月)", ""},
        {"ご利用(1月)金額", "ご利用金額"},
        // "月度" anywhere, with the white space after it, U+001C–U+001F included.
        {"3月度\x1f"
         "ご利用",
         "ご利用"},
        {"前月度 ご利用", "前月度 ご利用"},
        {"前12月度 ご利用", "前ご利用"},
        {"ご利用 ３月度\u3000金額", "ご利用 金額"},
        {"1月度", ""},
        // Three digits are never a month marker at the start.
        {"123月 ご利用", "123月 ご利用"},
        {"12月分", "分"},
        {"ご利用金額", "ご利用金額"},
        {"", ""},
    };
    for (auto [heading, normalised] : cases)
        EXPECT_EQ(normalize_header(heading), normalised) << heading;
}

TEST(CompanyIdentifier, LeadingAsciiLettersOrWholeName) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc_2024-01", "abc"},       {"ABC2024Q2", "abc"},     {"AbC", "abc"},
        {"カード_1月", "カード_1月"}, {"2024_abc", "2024_abc"}, {"ＡＢＣ_1", "ａｂｃ_1"},
        {"Ärger_A", "ärger_a"},       {"abcÄ", "abc"},          {"", ""},
    };
    for (auto [name, id] : cases) EXPECT_EQ(get_company_identifier(name), id) << name;
}

TEST(MergeSelection, RefusesNothingAndSeveralCompanies) {
    const Refusal none{Refusal::Box::warning, "警告", "データセットが選択されていません。"};
    const Refusal several{Refusal::Box::error, "エラー", "複数社の明細は同時に開けません。"};
    const std::pair<std::vector<std::string>, std::optional<Refusal>> cases[] = {
        {{}, none},
        {{"x"}, std::nullopt},
        {{"abc_2024-01", "ABC_2024-02"}, std::nullopt},
        {{"abc_01", "xyz_01"}, several},
        {{"abc_01", "abc_02", "xyz_01"}, several},
        {{"2024_abc", "2025_abc"}, several},
        {{"カード_1月", "カード_2月"}, several},
        {{"カード_1月", "カード_1月"}, std::nullopt},
    };
    for (const auto& [selected, refusal] : cases)
        EXPECT_EQ(check_merge_selection(selected), refusal) << ::testing::PrintToString(selected);
}

TEST(CreatedDisplay, IsoTimesOnTheClockAsStored) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"2024-05-01T12:34:56.789012", "2024-05-01 12:34:56"},
        {"2024-05-01", "2024-05-01 00:00:00"},
        {"2024/05/01", "2024/05/01"},
        {std::nullopt, ""},
        {"", ""},
        {"2024-05-01T12:34:56", "2024-05-01 12:34:56"},
        {"2024-05-01 12:34", "2024-05-01 12:34:00"},
        {"2024-05-01T07", "2024-05-01 07:00:00"},
        {"2024-05-01T23:59:59+09:00", "2024-05-01 23:59:59"},
        {"2024-05-01T23:59:59,5-0530", "2024-05-01 23:59:59"},
        {"2024-05-01T00:00:00Z", "2024-05-01 00:00:00"},
        {"20240501T123456", "2024-05-01 12:34:56"},
        {"2024-122", "2024-05-01 00:00:00"},
        {"2024-W18-3", "2024-05-01 00:00:00"},
        {"2020-W53-5T10:00", "2021-01-01 10:00:00"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        // Every 400th year is a leap year, other centuries are not.
        {"2000-02-29", "2000-02-29 00:00:00"},
        {"2000-060", "2000-02-29 00:00:00"},
        {"1900-02-29", "1900-02-29"},
        {"1900-060", "1900-03-01 00:00:00"},
        // Not ISO 8601 dates: shown as stored.
        {"2023-02-29", "2023-02-29"},
        {"2024-13-01", "2024-13-01"},
        {"2021-W53-1", "2021-W53-1"},
        {"2024-05-01T24:00:00", "2024-05-01T24:00:00"},
        {"2024-05-01T12:60", "2024-05-01T12:60"},
        {"2024-05-01T", "2024-05-01T"},
        {"2024-5-1", "2024-5-1"},
        {"2024-05-01T12:34:56 ", "2024-05-01T12:34:56 "},
        {"昨日", "昨日"},
    };
    for (const auto& [created, shown] : cases)
        EXPECT_EQ(created_display(created), shown) << created.value_or("(none)");
}

TEST(Overview, ListsNamesWithoutUnderscoreByCodePoint) {
    Store store;
    store.put("b", table({"x", "y", "z"}, {{"1"}, {"2", "3", "4", "5"}}, "2024-05-01"));
    store.put(std::string(MERGED_VIEW_NAME), table({"ソースファイル"}, {{"b"}}));
    store.put("a", table({}, {}, "2024/05/01"));
    store.put("A", table({"x"}, {{"1"}}, "2024-05-01T12:34:56.789012"));
    store.put("_hidden", table({"x"}, {}));
    const std::vector<OverviewLine> expected{
        {"A", 1, 1, "2024-05-01 12:34:56", ""},
        {"a", 0, 0, "2024/05/01", ""},
        {"b", 2, 3, "2024-05-01 00:00:00", ""},
    };
    EXPECT_EQ(overview_lines(store), expected);
}

TEST(Overview, EmptyStoreIsRefusedButAMergedViewAloneIsNot) {
    Store store;
    EXPECT_EQ(check_overview(store),
              (Refusal{Refusal::Box::information, "情報", "表示するデータセットがありません。"}));
    store.put(std::string(MERGED_VIEW_NAME), Dataset{});
    EXPECT_EQ(check_overview(store), std::nullopt);
    EXPECT_TRUE(overview_lines(store).empty());
}

TEST(Overview, SelectionInListedOrder) {
    EXPECT_EQ(in_overview_order({"b", "B", "a", "カ"}),
              (std::vector<std::string>{"B", "a", "b", "カ"}));
}

TEST(Merge, MatchesColumnsByNormalisedHeading) {
    Store store;
    store.put("card_1",
              table({"日付", "1月 ご利用金額", "店名"}, {
                                                            {"0501", "100", "山田商店"},
                                                            {"0502", "200"},
                                                            {"0503", "300", "青空", "余り"},
                                                        }));
    store.put("card_2", table({"日付", "2月 ご利用金額", "店名", "備考", "1月"},
                              {{"0601", "400", "みどり薬局", "メモ", "消える"}, {}}));
    const std::vector<std::string> names{"card_1", "missing", "card_2"};
    std::optional<Dataset> merged = merge_datasets(store, names, "2024-06-01T09:00:00");
    store.clear();  // the view owns its text
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->headers,
              (std::vector<std::string>{"ソースファイル", "日付", "ご利用金額", "店名", "備考"}));
    EXPECT_EQ(rows_of(merged->data), (Rows{
                                         {"card_1", "0501", "100", "山田商店", ""},
                                         {"card_1", "0502", "200", "", ""},
                                         {"card_1", "0503", "300", "青空", ""},
                                         {"card_2", "0601", "400", "みどり薬局", "メモ"},
                                         {"card_2", "", "", "", ""},
                                     }));
    EXPECT_EQ(merged->created, "2024-06-01T09:00:00");
    EXPECT_EQ(merged->hash, "");
}

TEST(Merge, LaterSameHeadingOverwritesWhereTheRowHasTheCell) {
    Store store;
    store.put("x", table({"ご利用金額(1月)", "ご利用金額(2月)"}, {{"1", "2"}, {"3", ""}, {"5"}}));
    const std::vector<std::string> names{"x"};
    std::optional<Dataset> merged = merge_datasets(store, names, "t");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->headers, (std::vector<std::string>{"ソースファイル", "ご利用金額"}));
    EXPECT_EQ(rows_of(merged->data), (Rows{{"x", "2"}, {"x", ""}, {"x", "5"}}));
}

TEST(Merge, SourcesInTheGivenOrder) {
    Store store;
    store.put("a", table({"店名", "ソースファイル"}, {{"a1", "orig"}}));
    store.put("b", table({"金額", "店名"}, {{"1", "b1"}}));
    const std::vector<std::string> names{"b", "a"};
    std::optional<Dataset> merged = merge_datasets(store, names, "t");
    ASSERT_TRUE(merged);
    // A source's own "ソースファイル" column is a column of its own.
    EXPECT_EQ(merged->headers,
              (std::vector<std::string>{"ソースファイル", "金額", "店名", "ソースファイル"}));
    EXPECT_EQ(rows_of(merged->data), (Rows{{"b", "1", "b1", ""}, {"a", "", "a1", "orig"}}));
}

// Statements read with roles (a signed amount, a split date) keep their reading in the
// view; one source read by its headings alone leaves the view to its headings too.
TEST(Merge, RolesCarryOverOnlyWhenEverySourceHasThem) {
    Store store;
    Dataset june = table({"取引日", "入出金(円)", "内容"}, {{"6/1", "-800", "a"}});
    june.extra["roles"] = {"日付", "符号付き金額", "店名"};
    Dataset july = table({"内容", "入出金(円)", "メモ"}, {{"b", "1200", "x"}});
    july.extra["roles"] = {"店名", "そのまま", "そのまま"};
    store.put("b06", june);
    store.put("b07", july);
    store.put("b08", table({"取引日", "お支払金額"}, {{"8/1", "500"}}));

    const std::vector<std::string> roled{"b06", "b07"};
    std::optional<Dataset> merged = merge_datasets(store, roled, "t");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->headers,
              (std::vector<std::string>{"ソースファイル", "取引日", "入出金(円)", "内容", "メモ"}));
    EXPECT_EQ(merged->extra["roles"],
              (nlohmann::ordered_json{"そのまま", "日付", "符号付き金額", "店名", "そのまま"}));

    const std::vector<std::string> mixed{"b06", "b08"};
    merged = merge_datasets(store, mixed, "t");
    ASSERT_TRUE(merged);
    EXPECT_FALSE(merged->extra.contains("roles"));
}

TEST(Merge, EmptyListGivesNothing) {
    Store store;
    store.put("a", table({"x"}, {{"1"}}));
    EXPECT_EQ(merge_datasets(store, {}, "t"), std::nullopt);
    const std::vector<std::string> missing{"gone"};
    std::optional<Dataset> merged = merge_datasets(store, missing, "t");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->headers, (std::vector<std::string>{"ソースファイル"}));
    EXPECT_TRUE(merged->data.empty());
}

TEST(Merge, ViewReplacedInPlaceOrAppended) {
    Store store;
    store.put("a", Dataset{});
    store_merged_view(store, table({"ソースファイル"}, {{"old"}}));
    store.put("b", Dataset{});
    store_merged_view(store, table({"ソースファイル"}, {{"new"}}));
    EXPECT_EQ(store.names(), (std::vector<std::string>{"a", "_統合ビュー", "b"}));
    EXPECT_EQ(rows_of(store.find(MERGED_VIEW_NAME)->data), (Rows{{"new"}}));
    EXPECT_EQ(merge_status(3), "「_統合ビュー」を表示中 (3個のデータを統合)");
}

}  // namespace
