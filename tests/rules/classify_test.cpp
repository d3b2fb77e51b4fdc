#include "rules/classify.hpp"

#include <gtest/gtest.h>

#include <random>

#include "rules/rule_file.hpp"

using moricca::rules::Classifier;
using moricca::rules::classify_shop;
using moricca::rules::format_kamoku_with_symbol;
using moricca::rules::get_shop_name_from_row;
using moricca::rules::kamoku_symbols_default;
using moricca::rules::parse_rule_file;
using moricca::rules::SHOP_KEYWORDS_DEFAULT;
using moricca::statements::Table;

namespace {

// --- shop-name cell -----------------------------------------------------------

struct ShopCase {
    const char* name;
    std::vector<std::string> headers;
    std::vector<std::string> row;
    std::vector<std::string> keywords;
    std::string expected;
};

class ShopNameCell : public ::testing::TestWithParam<ShopCase> {};

TEST_P(ShopNameCell, PicksTheCell) {
    const auto& c = GetParam();
    Table data(std::vector<std::vector<std::string>>{c.row});
    EXPECT_EQ(get_shop_name_from_row(data, 0, c.headers, c.keywords), c.expected);
    EXPECT_EQ(moricca::rules::ShopColumns(c.headers, c.keywords).shop_name(data, 0), c.expected);
}

// Spelled out: a copy of the global here could be made before the global exists.
const std::vector<std::string> DEFAULTS = {"摘要",   "適用",   "入出金内容", "店名",
                                           "利用先", "取引先", "内容"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ShopNameCell,
    ::testing::Values(
        ShopCase{"keyword_order_beats_column_order",
                 {"日付", "取引先", "摘要", "金額"},
                 {"2024/01/05", "ヤマダ", "青空書店", "100"},
                 DEFAULTS,
                 "青空書店"},
        ShopCase{"empty_cell_falls_to_later_keyword",
                 {"日付", "取引先", "摘要", "金額"},
                 {"2024/01/05", "ヤマダ", "", "100"},
                 DEFAULTS,
                 "ヤマダ"},
        ShopCase{"single_space_cell_is_taken_unchanged",
                 {"日付", "取引先", "摘要", "金額"},
                 {"2024/01/05", "ヤマダ", " ", "100"},
                 DEFAULTS,
                 " "},
        ShopCase{"no_keyword_first_visible_cell",
                 {"日付", "金額", "備考"},
                 {"\u3000", "2024/01/05", "x"},
                 DEFAULTS,
                 "2024/01/05"},
        ShopCase{"visible_cell_returned_unstripped",
                 {"a", "b"},
                 {" ", " ヤマダ "},
                 DEFAULTS,
                 " ヤマダ "},
        ShopCase{"short_row_never_reaches_missing_column",
                 {"日付", "金額", "摘要"},
                 {"2024/01/05", "100"},
                 DEFAULTS,
                 "2024/01/05"},
        ShopCase{"header_containing_keyword_qualifies",
                 {"日付", "ご利用先名"},
                 {"2024/01/05", "みどり薬局"},
                 DEFAULTS,
                 "みどり薬局"},
        ShopCase{"leftmost_of_same_keyword_with_content",
                 {"摘要1", "摘要2"},
                 {"", "右"},
                 DEFAULTS,
                 "右"},
        ShopCase{"no_visible_cell_gives_empty", {"日付"}, {" ", "\u3000"}, DEFAULTS, ""},
        ShopCase{"empty_row", {"日付"}, {}, DEFAULTS, ""},
        ShopCase{"custom_keywords_in_their_order",
                 {"ご利用店名", "摘要"},
                 {"店", "摘"},
                 {"摘要", "利用店名"},
                 "摘"},
        ShopCase{"keywords_compare_exactly", {"ﾃｷﾖｳ", "x"}, {"a", "b"}, {"摘要"}, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Headers with many keyword columns over rows shorter and longer than the header,
// with empty cells: the one-pass choice is always the plain choice.
TEST(ShopColumns, AgreesWithThePlainChoiceOnRaggedRows) {
    std::mt19937 random(2024);
    const std::vector<std::string> names = {"日付", "摘要",   "店名", "ご利用店名", "金額",
                                            "内容", "取引先", "",     "摘要2"};
    const std::vector<std::string> keywords = {"店名", "摘要", "内容", "取引先", "摘要"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> headers(random() % 12);
        for (auto& h : headers) h = names[random() % names.size()];
        std::vector<std::vector<std::string>> rows(20);
        for (auto& row : rows) {
            row.resize(random() % (headers.size() + 4));
            for (auto& cell : row) cell = random() % 3 == 0 ? "" : std::to_string(random() % 100);
        }
        Table data(rows);
        moricca::rules::ShopColumns columns(headers, keywords);
        for (std::size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(columns.shop_name(data, r),
                      get_shop_name_from_row(data, r, headers, keywords))
                << "round " << round << ", row " << r;
    }
}

// --- classification ---------------------------------------------------------------

struct ClassifyCase {
    const char* name;
    std::string rules;
    std::string shop;
    std::string expected;
};

class Classification : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classification, PlainScanAndIndexAgree) {
    const auto& c = GetParam();
    auto rules = parse_rule_file(c.rules);
    EXPECT_EQ(classify_shop(rules, c.shop), c.expected);
    EXPECT_EQ(Classifier(rules).classify(c.shop), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Classification,
    ::testing::Values(
        ClassifyCase{"empty_name", "[食費=ヤマダ]", "", "未分類"},
        ClassifyCase{"pattern_inside_name", "[食費=ヤマダ]", "ヤマダショウテン 北口", "食費"},
        ClassifyCase{"name_inside_pattern", "[食費=ヤマダショウテン]", "ヤマダ", "食費"},
        ClassifyCase{"ideographic_space_removed", "[食費=ヤマダショウテン]",
                     "ヤマダ\u3000ショウテン", "食費"},
        ClassifyCase{"open_brace_removed", "[食費=ヤマダ]", "ヤマ{ダ", "食費"},
        ClassifyCase{"close_brace_kept", "[食費=ヤマダ]", "ヤマ}ダ", "未分類"},
        ClassifyCase{"tab_and_space_removed_in_pattern_too", "[食費=\nヤマ\tダ 商店\n]",
                     "ヤマダ商店", "食費"},
        ClassifyCase{"no_width_folding", "[食費=アオゾラ]", "ｱｵｿﾞﾗ", "未分類"},
        ClassifyCase{"no_case_folding", "[通信費=abc]", "ABC", "未分類"},
        ClassifyCase{"no_break_space_is_not_removed", "[食費=ヤマダ商店]", "ヤマダ\u00a0商店",
                     "未分類"},
        ClassifyCase{"first_account_wins", "[通信費=ダ]\n[食費=ヤマダ]", "ヤマダ", "通信費"},
        ClassifyCase{"first_account_wins_across_directions",
                     "[食費=ヤマダショウテン]\n[通信費=ヤマ]", "ヤマダ", "食費"},
        ClassifyCase{"later_block_keeps_first_place", "[食費=青空]\n[通信費=ヤマダ]\n[食費=ヤマ]",
                     "ヤマダ", "食費"},
        ClassifyCase{"blank_name_unclassified", "[食費=ヤマダ]", " ", "未分類"},
        ClassifyCase{"name_of_removed_chars_only", "[食費=ヤマダ]", "{\t\u3000 ", "未分類"},
        ClassifyCase{"pattern_of_removed_chars_is_skipped", "[食費=\n{\n]\n[通信費=ヤ]", "ヤマダ",
                     "通信費"},
        ClassifyCase{"account_named_unclassified", "[未分類=ヤマダ]\n[食費=ヤマダ]", "ヤマダ",
                     "未分類"},
        ClassifyCase{"empty_account_name", "[=ヤマダ]", "ヤマダ商店", ""},
        ClassifyCase{"empty_rule_set", "", "ヤマダ", "未分類"},
        ClassifyCase{"whole_name_equals_pattern", "[食費=みどり薬局]", "みどり薬局", "食費"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- symbols ------------------------------------------------------------------------

TEST(FormatKamoku, TableOfCases) {
    const auto& symbols = kamoku_symbols_default();
    EXPECT_EQ(format_kamoku_with_symbol(symbols, "外注費"), "\u2699\uFE0F 外注費");
    EXPECT_EQ(format_kamoku_with_symbol(symbols, "食費"), "\U0001F374 食費");
    EXPECT_EQ(format_kamoku_with_symbol(symbols, "未分類"), "未分類");
    EXPECT_EQ(format_kamoku_with_symbol(symbols, "交通費"), "交通費");
    EXPECT_EQ(format_kamoku_with_symbol(symbols, ""), "");
    moricca::rules::SymbolTable custom;
    custom.set("食費", "");
    custom.set("未分類", "?");
    EXPECT_EQ(format_kamoku_with_symbol(custom, "食費"), "食費");
    EXPECT_EQ(format_kamoku_with_symbol(custom, "未分類"), "未分類");
}

TEST(KamokuSymbolsDefault, ExactCodePointsAndOrder) {
    const auto& symbols = kamoku_symbols_default();
    ASSERT_EQ(symbols.size(), 37u);
    EXPECT_EQ(symbols.at_position(0).first, "研究資料費");
    EXPECT_EQ(symbols.at_position(36).first, "未分類");
    EXPECT_EQ(*symbols.find("保険料"), "\xF0\x9F\x9B\xA1");          // U+1F6E1 alone
    EXPECT_EQ(*symbols.find("消耗品費"), "\xF0\x9F\x96\x8A");        // U+1F58A alone
    EXPECT_EQ(*symbols.find("外注費"), "\xE2\x9A\x99\xEF\xB8\x8F");  // U+2699 U+FE0F
    EXPECT_EQ(*symbols.find("教育研修費"),
              "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x8F\xAB");  // U+1F468 U+200D U+1F3EB
    EXPECT_EQ(*symbols.find("燃料費"), "\xE2\x9B\xBD");         // U+26FD
    for (const char* shared : {"カード引落", "集計外", "事業主貸", "事業主借"})
        EXPECT_EQ(*symbols.find(shared), "\xE3\x83\xBB") << shared;  // U+30FB
    EXPECT_EQ(*symbols.find("図書費"), *symbols.find("研究資料費"));
    EXPECT_EQ(*symbols.find("支払利息"), *symbols.find("売上高"));
    EXPECT_EQ(*symbols.find("未分類"), "\xE2\x9D\x93");
}

TEST(ShopKeywordsDefault, InPriorityOrder) {
    EXPECT_EQ(SHOP_KEYWORDS_DEFAULT, (std::vector<std::string>{"摘要", "適用", "入出金内容", "店名",
                                                               "利用先", "取引先", "内容"}));
}

}  // namespace
