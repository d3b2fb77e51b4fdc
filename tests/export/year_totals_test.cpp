#include "export/year_totals.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/business_share.hpp"
#include "export/journal_definitions.hpp"
#include "rules/symbols.hpp"
#include "support/accounted_table.hpp"

using namespace moricca;
using exports::AmountColumn;
using exports::YearSide;

namespace {

TEST(BusinessShare, ReadsPercentsFromZeroToAHundred) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"60", 60},
        {"60%", 60},
        {" 33.3 ％", 33.3},
        {"100", 100},
        {"0", 0},
        {"101", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"%", std::nullopt},
        {"6O", std::nullopt},
        {"1.2.3", std::nullopt}};
    for (const auto& [text, percent] : cases)
        EXPECT_EQ(exports::read_share_percent(text), percent) << text;
}

TEST(BusinessShare, SplitsToTheYenOrSenAndKeepsTheSign) {
    struct Case {
        double amount, percent, business;
    };
    const Case cases[] = {
        {10000, 60, 6000},    {3333, 60, 2000},  // 1999.8
        {-3333, 60, -2000},   {5, 50, 3},        // half away from zero
        {1000.5, 50, 500.25}, {100, 100, 100},  {100, 0, 0}, {0, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(exports::business_part(c.amount, c.percent), c.business)
            << c.amount << " at " << c.percent;
}

TEST(BusinessShare, DefinitionFileKeepsSharesAndFormLinesAndReadsOldFiles) {
    const auto d = exports::parse_journal_definitions(
        "[科目名]\n"
        "食費 = 事業主貸\n"
        "[事業主]\n"
        "私用\n"
        "[家事按分]\n"
        "通信費 = 60%\n"
        "地代家賃 = 30\n"
        "車両費 = 150\n"  // 8: over 100
        "[決算書]\n"
        "図書費 = 新聞図書費\n");
    EXPECT_EQ(d.business_share("通信費"), 60);
    EXPECT_EQ(d.business_share("地代家賃"), 30);
    EXPECT_EQ(d.business_share("車両費"), 100);
    EXPECT_EQ(d.business_share("食費"), 0);  // booked as the owner's
    EXPECT_EQ(d.business_share("私用"), 0);
    EXPECT_EQ(d.form_lines.at("図書費"), "新聞図書費");
    EXPECT_EQ(d.ignored_lines, std::vector<std::size_t>{8});

    const auto old = exports::parse_journal_definitions("[科目名]\n保険料 = 損害保険料\n");
    EXPECT_TRUE(old.ignored_lines.empty());
    EXPECT_TRUE(old.shares.empty());
    EXPECT_EQ(exports::form_line_of(old, "保険料"), "損害保険料");
}

TEST(YearTotals, FormLineComesFromTheFileTheNameOrTheAccountingName) {
    const auto d = exports::parse_journal_definitions(
        "[科目名]\n"
        "事務用品費 = 消耗品費\n"
        "[決算書]\n"
        "図書費 = 新聞図書費\n"
        "通信費 = 雑費\n"
        "補助金 = 雑収入\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"図書費", "新聞図書費"},    // a blank line of the form
        {"通信費", "雑費"},          // the file wins over the name
        {"地代家賃", "地代家賃"},    // a printed line by its own name
        {"事務用品費", "消耗品費"},  // by the name the accounting program knows
        {"売上高", "売上(収入)金額"}, {"仕入", "仕入金額"}, {"補助金", "雑収入"}, {"会議費", ""},
    };
    for (const auto& [account, line] : cases)
        EXPECT_EQ(exports::form_line_of(d, account), line) << account;
}

struct Source {
    std::string name;
    statements::Table data;
    exports::RowAccounts accounts;
};

// 日付, 摘要, 支払, 入金; each row's account first.
Source source(std::string name,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
    moricca::testing::AccountedTable table = moricca::testing::accounted_table(rows);
    return Source{std::move(name), std::move(table.data), std::move(table.accounts)};
}

exports::YearTotals totals_of(const std::vector<Source*>& sources, int year,
                              const std::string& definitions = {}) {
    rules::TypeTable types;
    for (const char* expense : {"通信費", "消耗品費", "図書費", "会議費", "車両費", "研修費",
                                "支払手数料", "賃借料", "諸会費"})
        types.set(expense, std::string(rules::KAMOKU_TYPE_EXPENSE));
    types.set("売上高", std::string(rules::KAMOKU_TYPE_INCOME));
    std::vector<exports::YearSource> list;
    for (Source* s : sources) {
        exports::YearSource y;
        y.name = s->name;
        y.data = &s->data;
        y.accounts = &s->accounts;
        y.amount_columns = {AmountColumn::none, AmountColumn::none, AmountColumn::payment,
                            AmountColumn::income};
        list.push_back(std::move(y));
    }
    return exports::year_totals(list, year, types, exports::parse_journal_definitions(definitions));
}

TEST(YearTotals, DatesWithoutAYearTakeTheChosenYearOrTheRowsAround) {
    // A statement with no full date: its dates fall in the chosen year; one with a full
    // date in December puts 1/5 in the next year.
    Source yearless =
        source("a", {{"通信費", {"3/10", "", "100", ""}}, {"通信費", {"4月2日", "", "200", ""}}});
    Source turning = source(
        "b", {{"通信費", {"2024/12/28", "", "1000", ""}}, {"通信費", {"1/5", "", "10", ""}}});
    const auto in_2024 = totals_of({&yearless, &turning}, 2024);
    ASSERT_EQ(in_2024.lines.size(), 1u);
    EXPECT_EQ(in_2024.lines[0].months[2], 100);
    EXPECT_EQ(in_2024.lines[0].months[3], 200);
    EXPECT_EQ(in_2024.lines[0].months[11], 1000);
    EXPECT_EQ(in_2024.other_year_rows, 1u);
    const auto in_2025 = totals_of({&turning}, 2025);
    ASSERT_EQ(in_2025.lines.size(), 1u);
    EXPECT_EQ(in_2025.lines[0].months[0], 10);
}

TEST(YearTotals, OwnHeadingsFillTheSixBlankLinesThenGoWithoutANumber) {
    Source s = source("a", {{"図書費", {"2024/1/1", "", "1", ""}},
                            {"会議費", {"2024/1/1", "", "2", ""}},
                            {"車両費", {"2024/1/1", "", "3", ""}},
                            {"研修費", {"2024/1/1", "", "4", ""}},
                            {"支払手数料", {"2024/1/1", "", "5", ""}},
                            {"賃借料", {"2024/1/1", "", "6", ""}},
                            {"諸会費", {"2024/1/1", "", "7", ""}}});
    const auto totals = totals_of({&s}, 2024,
                                  "[決算書]\n図書費=新聞図書費\n会議費=会議費\n車両費=車両費\n"
                                  "研修費=研修費\n支払手数料=支払手数料\n賃借料=賃借料\n"
                                  "諸会費=諸会費\n");
    std::vector<std::pair<std::string, std::string>> free;
    for (const auto& line : totals.form)
        if (line.number.empty() || (std::stoi(line.number) >= 25 && std::stoi(line.number) <= 30))
            free.emplace_back(line.number, line.name);
    // Lines keep the table's order: the largest total first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"25", "諸会費"}, {"26", "賃借料"}, {"27", "支払手数料"}, {"28", "研修費"},
        {"29", "車両費"}, {"30", "会議費"}, {"", "新聞図書費"}};
    EXPECT_EQ(free, expected);
    EXPECT_EQ(totals.form.back().amount, -28);  // 差引金額: no sales, 28 of expenses
    EXPECT_TRUE(totals.unmapped.empty());
}

TEST(YearTotals, RefundsOnAnIncomeLineOfNoGroupTakeOffTheFormLine) {
    // 雑収入 has no group: its receipts and its repayment are two lines, and the form
    // line nets them.
    Source s = source(
        "a", {{"雑収入", {"2024/2/1", "", "", "500"}}, {"雑収入", {"2024/3/1", "", "120", ""}}});
    const auto totals = totals_of({&s}, 2024);
    ASSERT_EQ(totals.lines.size(), 2u);
    EXPECT_EQ(totals.lines[0].side, YearSide::income);
    EXPECT_EQ(totals.lines[1].side, YearSide::payment);
    EXPECT_EQ(totals.miscellaneous_income, 380);
    EXPECT_EQ(totals.form.front().amount, 380);  // 売上(収入)金額 includes 雑収入
}

}  // namespace
