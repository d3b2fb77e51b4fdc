#include "export/amount.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using moricca::exports::format_amount;
using moricca::exports::get_numeric_value;

TEST(GetNumericValue, TableOfCells) {
    struct Case {
        std::string cell;
        double expected;
    };
    const std::vector<Case> cases = {
        {"1,234", 1234.0},
        {"  -1,234.5  ", -1234.5},
        {"\u30001,000\u3000", 1000.0},
        {"１２３", 123.0},
        {"１,２３４", 1234.0},
        {"1,2,3", 123.0},
        {"1_000", 1000.0},
        {"1e3", 1000.0},
        {"12.", 12.0},
        {".5", 0.5},
        {"+7", 7.0},
        {"\t\u00a012\n", 12.0},
        {"", 0.0},
        {"   ", 0.0},
        {"\u3000", 0.0},
        {",", 0.0},
        {"1,234円", 0.0},
        {"¥1,000", 0.0},
        {"1，000", 0.0},
        {"(1,234)", 0.0},
        {"△1,234", 0.0},
        {"1 234", 0.0},
        {"1__0", 0.0},
        {"abc", 0.0},
        {"-INFINITY", -std::numeric_limits<double>::infinity()},
        {"1e400", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cell: \"" + c.cell + "\"");
        EXPECT_EQ(get_numeric_value(c.cell), c.expected);
    }
    EXPECT_TRUE(std::isnan(get_numeric_value(" nan ")));
}

TEST(FormatAmount, TableOfAmounts) {
    struct Case {
        double amount;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // whole numbers: plain digits, no separators
        {1234.0, "1234"},
        {1234567.0, "1234567"},
        {-5.0, "-5"},
        {-0.0, "0"},
        {0.0, "0"},
        {9007199254740992.0, "9007199254740992"},
        {1e23, "99999999999999991611392"},  // the double's own integer
        // two decimals from the exact binary value, ties to even
        {1234.5, "1,234.50"},
        {-1234.567, "-1,234.57"},
        {1234567.891, "1,234,567.89"},
        {0.125, "0.12"},
        {0.375, "0.38"},
        {2.675, "2.67"},
        {999.995, "1,000.00"},
        {-0.001, "-0.00"},
        {0.5, "0.50"},
        {100.25, "100.25"},
        {123456.125, "123,456.12"},
        {-999999.999, "-1,000,000.00"},
        {1e15 + 0.5, "1,000,000,000,000,000.50"},
        // meant for finite numbers only; the rest still gives some text
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("expected: " + c.expected);
        EXPECT_EQ(format_amount(c.amount), c.expected);
    }
}

TEST(FormatAmount, LargestDoubleIsWrittenWhole) {
    const std::string text = format_amount(std::numeric_limits<double>::max());
    EXPECT_EQ(text.size(), 309u);
    EXPECT_TRUE(text.starts_with("17976931348623157"));
    EXPECT_EQ(text.find(','), std::string::npos);
}

TEST(DisplayAmount, GroupsWholeAndFractionalAmountsAlike) {
    const struct {
        double amount;
        std::string expected;
    } cases[] = {
        {16500.0, "16,500"},   {999.0, "999"},
        {1000.0, "1,000"},     {-1234567.0, "-1,234,567"},
        {-5.0, "-5"},          {-0.0, "0"},
        {1234.5, "1,234.50"},  {-0.001, "-0.00"},
        {100000.0, "100,000"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("expected: " + c.expected);
        EXPECT_EQ(moricca::exports::display_amount(c.amount), c.expected);
    }
}

TEST(ReadsAsAmount, OnlyCellsThatGiveAFiniteNumber) {
    for (const char* cell : {"16,500", "-220", " 1.5 ", "１２３", "0012"}) {
        EXPECT_TRUE(moricca::exports::reads_as_amount(cell)) << cell;
    }
    for (const char* cell : {"", "abc", "¥1,000", "1,000円", "2024/01/05", "nan", "inf", "4/1"}) {
        EXPECT_FALSE(moricca::exports::reads_as_amount(cell)) << cell;
    }
}

TEST(DisplayCell, GroupsPlainAmountsAndLeavesOtherTextAlone) {
    const struct {
        const char* cell;
        const char* shown;
    } cases[] = {
        {"100000", "100,000"},  {"-1200", "-1,200"}, {"0", "0"}, {"16,500", "16,500"},
        {"60%", "60%"},         {"1月", "1月"},      {"", ""},   {"通信費", "通信費"},
        {"1234.5", "1,234.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moricca::exports::display_cell(c.cell), c.shown) << c.cell;
}
