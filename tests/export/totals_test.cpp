#include "export/totals.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/classify.hpp"
#include "rules/keywords.hpp"
#include "rules/rule_file.hpp"
#include "rules/symbols.hpp"
#include "statements/statement_reader.hpp"
#include "support/source_tree.hpp"
#include "text/files.hpp"

using namespace moricca;
using exports::AmountColumn;
using exports::TotalsLine;

namespace {

const std::string BOM = "\xEF\xBB\xBF";
const std::vector<std::string> PAYMENT = {"支払", "出金"};
const std::vector<std::string> INCOME = {"入金", "お預り"};

rules::TypeTable types_of(std::initializer_list<std::pair<std::string_view, std::string_view>> l) {
    rules::TypeTable types;
    for (auto [account, group] : l) types.set(account, std::string(group));
    return types;
}

exports::Totals totals_of(const std::vector<std::string>& headers, const statements::Table& data,
                          const exports::RowAccounts& accounts, const rules::TypeTable& types) {
    auto result = exports::compute_totals(headers, data, accounts, PAYMENT, INCOME, types);
    EXPECT_TRUE(std::holds_alternative<exports::Totals>(result));
    return std::get<exports::Totals>(result);
}

// A bank statement with two payment columns, one income column and a balance that
// is no amount column; accounts in every group, short and long rows, inf and nan.
struct Statement : ::testing::Test {
    std::vector<std::string> headers = {"日付", "お支払金額", "手数料出金", "お預り金額", "残高"};
    statements::Table data = {
        {"04/01", "1,200", "", "", "10,000"},
        {"04/02", "800", "100", "", "9,100"},
        {"04/03", "", "", "50,000", "59,100"},
        {"04/04", "5,280", "", "nan", "53,820"},
        {"04/05", "30,000", "", "", "23,820"},
        {"04/06", "990", "", "", "22,830"},
        {"04/07"},
        {"04/08", "inf", "", "", "22,830"},
        {"04/09", "", "", "1,150", "23,980", "999"},
        {"04/10", " 1.5 ", "", "", "23,978.5"},
    };
    exports::RowAccounts accounts;
    rules::TypeTable types = types_of({{"食費", "expense"},
                                       {"通信費", "expense"},
                                       {"売上高", "income"},
                                       {"カード引落", "excluded"}});

    void SetUp() override {
        for (auto account : {"食費", "食費", "売上高", "通信費", "カード引落", "未分類", "未分類",
                             "雑費", "未分類", "雑費"})
            accounts.push_back(account);
    }
};

TEST_F(Statement, TotalsPerAccountInGroupOrder) {
    auto totals = totals_of(headers, data, accounts, types);
    const std::vector<TotalsLine> expected = {
        {"通信費", "支出", 1, 5280, 0, -5280},   {"食費", "支出", 2, 2100, 0, -2100},
        {"売上高", "収入", 1, 0, 50000, 50000},  {"雑費", "", 2, 1.5, 0, -1.5},
        {"未分類", "未分類", 3, 990, 1150, 160}, {"カード引落", "集計外", 1, 30000, 0, -30000},
    };
    EXPECT_EQ(totals.lines, expected);
    EXPECT_EQ(totals.grand_total, (TotalsLine{"合計", "", 9, 8371.5, 51150, 42778.5}));
    EXPECT_EQ(totals.left_out, 2u);
}

TEST_F(Statement, TotalsFileBytes) {
    EXPECT_EQ(exports::totals_csv(totals_of(headers, data, accounts, types)),
              BOM +
                  "科目,区分,件数,支出合計,収入合計,差引\r\n"
                  "通信費,支出,1,5280,0,-5280\r\n"
                  "食費,支出,2,2100,0,-2100\r\n"
                  "売上高,収入,1,0,50000,50000\r\n"
                  "雑費,,2,1.50,0,-1.50\r\n"
                  "未分類,未分類,3,990,1150,160\r\n"
                  "カード引落,集計外,1,30000,0,-30000\r\n"
                  "合計,,9,\"8,371.50\",51150,\"42,778.50\"\r\n");
}

TEST_F(Statement, NoAmountColumnNamesTheKeywords) {
    const std::vector<std::string> plain = {"日付", "摘要", "金額", "残高"};
    auto result = exports::compute_totals(plain, data, accounts, {"支払", "支出", "出金"},
                                          {"入金", "収入", "お預り"}, types);
    ASSERT_TRUE(std::holds_alternative<exports::NoAmountColumn>(result));
    EXPECT_EQ(exports::no_amount_column_warning(std::get<exports::NoAmountColumn>(result)),
              "集計する金額の列が見つかりません。\n"
              "見出しに次の語を含む列を探しました。\n"
              "支出: 「支払」「支出」「出金」\n"
              "収入: 「入金」「収入」「お預り」\n"
              "ほかの見出しの列を集計するには、totalling.txt の [支出] または [収入] "
              "の下にその見出しに含まれる語を書き加えてください。");
    EXPECT_EQ(exports::no_amount_column_warning({{}, {"入金"}}),
              "集計する金額の列が見つかりません。\n"
              "見出しに次の語を含む列を探しました。\n"
              "支出: (なし)\n"
              "収入: 「入金」\n"
              "ほかの見出しの列を集計するには、totalling.txt の [支出] または [収入] "
              "の下にその見出しに含まれる語を書き加えてください。");
}

TEST(Totals, LeftOutSuffix) {
    EXPECT_EQ(exports::left_out_status_suffix(0), "");
    EXPECT_EQ(exports::left_out_status_suffix(3), " (金額と読めないセル3個は集計に含めていません)");
}

TEST(Totals, AmountColumnsByHeading) {
    const std::vector<std::string> headers = {"お支払金額", "お預り金額", "支払・入金", "残高",
                                              "",           "入金予定",   "出金"};
    EXPECT_EQ(
        exports::amount_columns(headers, PAYMENT, INCOME),
        (std::vector<AmountColumn>{AmountColumn::payment, AmountColumn::income,
                                   AmountColumn::payment, AmountColumn::none, AmountColumn::none,
                                   AmountColumn::income, AmountColumn::payment}));
}

TEST(Totals, GroupLabels) {
    auto types = types_of({{"食費", "expense"},
                           {"売上高", "income"},
                           {"銀行引落", "excluded"},
                           {"仮払", "unclassified"},
                           {"未分類", "excluded"}});
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"食費", "支出"},   {"売上高", "収入"},   {"銀行引落", "集計外"},
        {"仮払", "未分類"}, {"未分類", "未分類"}, {"雑費", ""},
        {"", ""},
    };
    for (auto [account, label] : cases)
        EXPECT_EQ(exports::group_label(types, account), label) << account;
    EXPECT_EQ(exports::group_label({}, "未分類"), "未分類");
}

TEST(Totals, OrderByGroupThenLargerTotalThenName) {
    const std::vector<std::string> headers = {"支払", "入金"};
    struct Row {
        const char* account;
        const char* payment;
        const char* income;
    };
    // Inserted out of order; 会議費 and 消耗品費 tie, 返品 is a refund (its larger
    // total is the income of 0), 食費 ranks by its income.
    const std::vector<Row> rows = {
        {"集計外X", "999999", ""}, {"未分類", "10", ""},  {"雑", "1", ""},
        {"消耗品費", "300", ""},   {"返品", "-50", ""},   {"売上", "", "10"},
        {"仮払", "20", ""},        {"会議費", "300", ""}, {"食費", "100", "500"},
    };
    statements::Table data;
    exports::RowAccounts accounts;
    for (const auto& row : rows) {
        data.append_row({row.payment, row.income});
        accounts.push_back(row.account);
    }
    auto types = types_of({{"集計外X", "excluded"},
                           {"消耗品費", "expense"},
                           {"返品", "expense"},
                           {"会議費", "expense"},
                           {"食費", "expense"},
                           {"売上", "income"},
                           {"仮払", "unclassified"}});
    auto totals = totals_of(headers, data, accounts, types);
    std::vector<std::string> order;
    for (const auto& line : totals.lines) order.push_back(line.account);
    EXPECT_EQ(order, (std::vector<std::string>{"食費", "会議費", "消耗品費", "返品", "売上", "雑",
                                               "仮払", "未分類", "集計外X"}));
    EXPECT_EQ(totals.grand_total, (TotalsLine{"合計", "", 8, 681, 510, -171}));
}

TEST(Totals, OwnAccountColumnAndNoRows) {
    const std::vector<std::string> headers = {"科目", "出金"};
    statements::Table data = {{"食費", "100"}, {}, {"食費", "1,000"}};
    auto totals = totals_of(headers, data, exports::accounts_of_column(data, 0), {});
    EXPECT_EQ(totals.lines,
              (std::vector<TotalsLine>{{"食費", "", 2, 1100, 0, -1100}, {"", "", 1, 0, 0, 0}}));

    statements::Table empty;
    exports::RowAccounts none;
    EXPECT_EQ(exports::totals_csv(totals_of(headers, empty, none, {})),
              BOM + "科目,区分,件数,支出合計,収入合計,差引\r\n合計,,0,0,0,0\r\n");
}

// The shipped totalling keywords find exactly one payment column in each shipped
// statement (a card statement lists each purchase under two amount headings), and
// the bank statement's income column.
TEST(Totals, ShippedKeywordsTotalTheShippedStatements) {
    const auto example = [](const char* name) {
        return moricca::testing::source_dir() / "examples" / name;
    };
    auto keywords = rules::parse_totalling_keywords(text::read_utf8_file(example("totalling.txt")));
    auto rule_set = rules::read_rule_file(example("kamoku.txt"));
    auto types = rules::parse_symbol_file(text::read_utf8_file(example("kamokuset.txt"))).types;
    struct Case {
        const char* file;
        std::vector<AmountColumn> columns;
        double payment;
        double income;
    };
    const auto P = AmountColumn::payment, I = AmountColumn::income, N = AmountColumn::none;
    const std::vector<Case> cases = {
        {"card_statement_cp932.csv", {N, N, N, N, N, P, N}, 92811, 0},
        {"bank_statement_utf8bom.csv", {N, N, P, I, N}, 43432, 3550},
    };
    for (const auto& c : cases) {
        auto statement = statements::read_statement_file(example(c.file));
        ASSERT_TRUE(statement) << c.file;
        EXPECT_EQ(exports::amount_columns(statement->headers, keywords.payment, keywords.income),
                  c.columns)
            << c.file;
        rules::ShopColumns shops(statement->headers, rules::SHOP_KEYWORDS_DEFAULT);
        exports::RowAccounts accounts;
        for (std::size_t row = 0; row < statement->data.row_count(); ++row)
            accounts.push_back(
                rules::classify_shop(rule_set, shops.shop_name(statement->data, row)));
        auto result = exports::compute_totals(statement->headers, statement->data, accounts,
                                              keywords.payment, keywords.income, types);
        ASSERT_TRUE(std::holds_alternative<exports::Totals>(result)) << c.file;
        const auto& total = std::get<exports::Totals>(result).grand_total;
        EXPECT_EQ(total.count, statement->data.row_count()) << c.file;
        EXPECT_EQ(total.payment, c.payment) << c.file;
        EXPECT_EQ(total.income, c.income) << c.file;
    }
}

TEST(RowAccounts, KeepsEachNameOnce) {
    exports::RowAccounts accounts;
    for (auto name : {"食費", "未分類", "食費", "", "未分類"}) accounts.push_back(name);
    EXPECT_EQ(accounts.names(), (std::vector<std::string>{"食費", "未分類", ""}));
    EXPECT_EQ(accounts.of_row(), (std::vector<std::uint32_t>{0, 1, 0, 2, 1}));
    EXPECT_EQ(accounts[2], "食費");
}

}  // namespace
