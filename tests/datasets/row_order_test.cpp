#include "datasets/row_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/rows.hpp"
#include "text/number.hpp"
#include "text/unicode.hpp"

using namespace moricca::datasets;
namespace statements = moricca::statements;
using moricca::testing::rows_of;

namespace {

constexpr auto ASC = SortDirection::ascending;
constexpr auto DESC = SortDirection::descending;

// Rows named by their first cell, sorted by the second; a row given as a name alone
// has no cell there.
statements::Table named_rows(const std::vector<std::vector<std::string>>& rows) {
    return statements::Table(rows);
}

// The row names in the order sorting by column 1 gives, joined by ",".
std::string names_in_order(const statements::Table& table, SortDirection direction) {
    std::string names;
    for (std::size_t r : cell_sort_order(table, 1, direction)) {
        if (!names.empty()) names += ',';
        names += table.cell(r, 0);
    }
    return names;
}

TEST(CellSortOrder, ElevenRowsOfNumbersTextsAndEmptyCells) {
    statements::Table table = named_rows({
        {"a", "1,234"},
        {"b", ""},
        {"c", "abc"},
        {"d"},
        {"e", "１２３"},
        {"f", " -12.5 "},
        {"g", "Zeta"},
        {"h", "1e3"},
        {"i", "¥1,000"},
        {"j", ""},
        {"k", "1_000"},
    });
    EXPECT_EQ(names_in_order(table, ASC), "f,e,h,k,a,c,g,i,b,d,j");
    EXPECT_EQ(names_in_order(table, DESC), "b,d,j,i,g,c,a,h,k,e,f");

    // The permutation is the one the table takes to rearrange its rows.
    table.reorder_rows(cell_sort_order(table, 1, ASC));
    EXPECT_EQ(rows_of(table)[0], (std::vector<std::string>{"f", " -12.5 "}));
    EXPECT_EQ(rows_of(table)[9], (std::vector<std::string>{"d"}));
}

TEST(CellSortOrder, EqualKeysKeepTheirOrderInBothDirections) {
    const statements::Table table = named_rows({
        {"a", "B"},
        {"b", "1.0"},
        {"c", ""},
        {"d", "b"},
        {"e", "１"},
        {"f"},
        {"g", "-0"},
        {"h", "1"},
        {"i", "b"},
        {"j", "0"},
    });
    EXPECT_EQ(names_in_order(table, ASC), "g,j,b,e,h,a,d,i,c,f");
    EXPECT_EQ(names_in_order(table, DESC), "c,f,a,d,i,b,e,h,g,j");
}

TEST(CellSortOrder, NanAboveEveryNumberAndEqualToNan) {
    const statements::Table table = named_rows({
        {"a", "nan"},
        {"b", "inf"},
        {"c", "x"},
        {"d", "-NaN"},
        {"e", "-Infinity"},
        {"f", "1e400"},
        {"g", "2"},
        {"h", "n,an"},
    });
    EXPECT_EQ(names_in_order(table, ASC), "e,g,b,f,a,d,h,c");
    EXPECT_EQ(names_in_order(table, DESC), "c,a,d,h,b,f,g,e");
}

TEST(CellSortOrder, TextsLowerCasedByUnicodeRulesAndComparedByCodePoints) {
    const statements::Table table = named_rows({
        {"a", "Ｂ"},  // full-width, lowers to ｂ U+FF42
        {"b", "ｂ"},
        {"c", "Éclair"},
        {"d", "İ"},  // lowers to i and U+0307
        {"e", "ia"},
        {"f", "I"},
        {"g", "ΣΑΣ"},
        {"h", "σας"},
        {"i", "食費"},
        {"j", "1,000円"},  // commas stay in a text key
        {"k", "1，000"},
        {"l", " z"},
        {"m", "ABCDEFGH2"},  // texts that differ only after their eighth byte
        {"n", "abcdefgh1"},
        {"o", "abcdefgh"},
        {"p", "abcdefg"},
        {"q", std::string("abcdefgh\0", 9)},
    });
    EXPECT_EQ(names_in_order(table, ASC), "l,j,k,p,o,q,n,m,f,e,d,c,g,h,i,a,b");
    EXPECT_EQ(names_in_order(table, DESC), "a,b,i,g,h,c,d,e,f,m,n,q,o,p,k,j,l");
}

TEST(CellSortOrder, NoRowsOrNoCellsKeepTheOrder) {
    EXPECT_TRUE(cell_sort_order(statements::Table{}, 0, ASC).empty());
    const statements::Table table = named_rows({{"a"}, {"b", "x", ""}, {"c"}});
    EXPECT_EQ(cell_sort_order(table, 2, ASC), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(cell_sort_order(table, 2, DESC), (std::vector<std::size_t>{0, 1, 2}));
}

// Keys made the plain way, compared by a plain stable sort: the fast order must
// match it on random mixtures of awkward cells.
struct PlainKey {
    int cls;
    bool nan;
    double number;
    std::string text;
};

PlainKey plain_key(std::string_view cell) {
    if (cell.empty()) return {2, false, 0, ""};
    if (auto n = moricca::text::parse_number(moricca::text::remove_ascii_commas(cell)))
        return {0, std::isnan(*n), std::isnan(*n) ? 0 : *n, ""};
    return {1, false, 0, moricca::text::to_lower(cell)};
}

bool plain_less(const PlainKey& a, const PlainKey& b) {
    if (a.cls != b.cls) return a.cls < b.cls;
    if (a.cls == 0) return a.nan != b.nan ? b.nan : a.number < b.number;
    return a.text < b.text;
}

// Sorting column 1 of `table` must give what a plain stable sort of plain keys gives.
void expect_plain_order(const statements::Table& table) {
    std::vector<PlainKey> keys;
    for (std::size_t r = 0; r < table.row_count(); ++r)
        keys.push_back(plain_key(table.cell_or_empty(r, 1)));
    std::vector<std::size_t> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return plain_less(keys[a], keys[b]); });
    EXPECT_EQ(cell_sort_order(table, 1, ASC), expected);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return plain_less(keys[b], keys[a]); });
    EXPECT_EQ(cell_sort_order(table, 1, DESC), expected);
}

TEST(CellSortOrder, MatchesAPlainStableSortOnRandomCells) {
    const std::vector<std::string> pool = {
        "", "0", "-0", "1", "1.0", "１", "1,000", "1000", "-3.5", "nan", "NaN", "inf", "-inf",
        "1e308", "abc", "ABC", "Abc", "abcdefgh", "abcdefghi", "ABCDEFGHJ", "abcdefgh\xE3\x81\x82",
        "ｱﾏｿﾞﾝ", "アマゾン", "ＡＭＡＺＯＮ", "amazon", "Σ", " x", "x ", "1,000円", "¥1,000",
        // long texts that agree on many leading bytes
        "さくら交通 ICチャージ 1", "さくら交通 ICチャージ 2", "さくら交通 ICチャージ",
        "さくら交通 ＩＣチャージ", std::string("さくら交通 ICチャージ\0", 31), std::string(40, 'q'),
        std::string(40, 'q') + "Q", std::string(40, 'q') + "r", "@[`{", "@[`{AZaz",
        "AZ@[`{az",  // the neighbours of A-Z and a-z
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size());
    for (int round = 0; round < 20; ++round) {
        statements::Table table;
        for (int r = 0; r < 300; ++r) {
            const std::size_t p = pick(random);
            if (p == pool.size())
                table.append_row({std::string_view("row")});  // no cell in column 1
            else
                table.append_row({std::string_view("row"), std::string_view(pool[p])});
        }
        expect_plain_order(table);
    }
}

// A column whose first rows are nearly all distinct is sorted without looking its
// texts up; texts that come back later, in other letter cases too, must still tie.
TEST(CellSortOrder, MostlyDistinctColumnStillTiesEqualTexts) {
    statements::Table table;
    for (int r = 0; r < 70000; ++r) {
        std::string text = "Memo " + std::to_string((r * 7919) % 68000);
        if (r % 3 == 0) text = "MEMO " + text.substr(5);
        if (r % 11 == 0) text = "Ｍemo " + text.substr(5);
        table.append_row({std::string_view("row"), std::string_view(text)});
    }
    expect_plain_order(table);
}

TEST(AccountSortOrder, ByLowerCasedAccountTextStableInBothDirections) {
    const std::vector<std::string_view> accounts = {"食費", "Bank", "bank", "未分類", "apple"};
    const std::vector<std::uint32_t> rows = {0, 1, 3, 2, 4, 1, 0, 3};
    EXPECT_EQ(account_sort_order(rows, accounts, ASC),
              (std::vector<std::size_t>{4, 1, 3, 5, 2, 7, 0, 6}));
    EXPECT_EQ(account_sort_order(rows, accounts, DESC),
              (std::vector<std::size_t>{0, 6, 2, 7, 1, 3, 5, 4}));

    std::vector<std::string_view> row_texts;
    for (std::uint32_t id : rows) row_texts.push_back(accounts[id]);
    EXPECT_EQ(account_sort_order(row_texts, ASC), account_sort_order(rows, accounts, ASC));
    EXPECT_EQ(account_sort_order(row_texts, DESC), account_sort_order(rows, accounts, DESC));

    EXPECT_TRUE(account_sort_order(std::vector<std::uint32_t>{}, {}, ASC).empty());
    EXPECT_THROW(account_sort_order(std::vector<std::uint32_t>{0, 5}, accounts, ASC),
                 std::out_of_range);
}

}  // namespace
