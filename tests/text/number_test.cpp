#include "text/number.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace moricca::text;

namespace {

struct Case {
    std::string text;
    std::optional<double> expected;  // nothing: not a number
};

void expect_reads(const std::vector<Case>& cases, bool without_commas) {
    for (const auto& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        const auto got =
            without_commas ? parse_number_without_commas(c.text) : parse_number(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        if (std::isnan(*c.expected)) {
            EXPECT_TRUE(std::isnan(*got));
        } else {
            EXPECT_EQ(*got, *c.expected);
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.expected));
        }
    }
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(ParseNumber, DecimalForms) {
    expect_reads(
        {
            {"0", 0.0},
            {"-0", -0.0},
            {"12", 12.0},
            {"+12", 12.0},
            {"-12.5", -12.5},
            {"12.", 12.0},
            {".5", 0.5},
            {"-.5", -0.5},
            {"1e3", 1000.0},
            {"1E+3", 1000.0},
            {"2.5e-3", 0.0025},
            {"1.e2", 100.0},
            {".5E1", 5.0},
            {"0012", 12.0},
            {"", std::nullopt},
            {".", std::nullopt},
            {"+", std::nullopt},
            {"-", std::nullopt},
            {"e3", std::nullopt},
            {".e3", std::nullopt},
            {"1e", std::nullopt},
            {"1e+", std::nullopt},
            {"1.5.2", std::nullopt},
            {"--1", std::nullopt},
            {"+-1", std::nullopt},
            {"- 1", std::nullopt},
            {"1 2", std::nullopt},
            {"0x10", std::nullopt},
            {"1e3.5", std::nullopt},
            {"2024/01/05", std::nullopt},
            {"¥1000", std::nullopt},
            {"1000円", std::nullopt},
            {"(1234)", std::nullopt},
            {"△1234", std::nullopt},
        },
        false);
}

TEST(ParseNumber, UnderscoreOnlyBetweenTwoDigits) {
    expect_reads(
        {
            {"1_000", 1000.0},
            {"1_000_000.000_5", 1000000.0005},
            {"1e1_0", 1e10},
            {"１_０", 10.0},
            {"1__000", std::nullopt},
            {"_1", std::nullopt},
            {"1_", std::nullopt},
            {"1_.5", std::nullopt},
            {"1._5", std::nullopt},
            {"1_e3", std::nullopt},
            {"1e_3", std::nullopt},
            {"-_1", std::nullopt},
        },
        false);
}

TEST(ParseNumber, DigitsOfEveryScriptButNoOtherNumerals) {
    expect_reads(
        {
            {"１２３", 123.0},
            {"－１", std::nullopt},  // full-width minus is no sign
            {"-１２.５", -12.5},
            {"１．５", std::nullopt},  // nor is the full-width full stop a point
            {"1２3", 123.0},
            {"٣٤", 34.0},  // Arabic-Indic
            {"४२", 42.0},  // Devanagari
            {"１e３", 1000.0},
            {"①", std::nullopt},
            {"2²", std::nullopt},
            {"三", std::nullopt},
            {"Ⅻ", std::nullopt},
        },
        false);
}

TEST(ParseNumber, WordsInAnyLetterCase) {
    expect_reads(
        {
            {"inf", INF},
            {"-Infinity", -INF},
            {"+INF", INF},
            {"iNfInItY", INF},
            {"nan", NaN},
            {"-NaN", NaN},
            {" NAN\u3000", NaN},
            {"infinit", std::nullopt},
            {"infinityy", std::nullopt},
            {"nana", std::nullopt},
            {"in f", std::nullopt},
            {"nan(1)", std::nullopt},
            {"ｉｎｆ", std::nullopt},
            {"Zeta", std::nullopt},
            {"abc", std::nullopt},
        },
        false);
}

TEST(ParseNumber, UnicodeWhiteSpaceOnlyAtTheEnds) {
    expect_reads(
        {
            {" -12.5 ", -12.5},
            {"\u3000100\u3000", 100.0},
            {"\t\n\u00a0\u0085\x1c"
             "7\r\x1f",
             7.0},
            {"\u200b7", std::nullopt},  // zero-width space is not white space
            {"7\ufeff", std::nullopt},
            {"1\u30000", std::nullopt},
            {" \u3000 ", std::nullopt},
        },
        false);
}

TEST(ParseNumber, OutOfRangeMagnitudesAndLongTexts) {
    const std::string long_zeros(300, '0');
    expect_reads(
        {
            {"1e400", INF},
            {"-1e400", -INF},
            {"1e-400", 0.0},
            {"-1e-400", -0.0},
            {"0.000001e-320", 0.0},
            {"123456789e301", INF},
            {"5e-324", std::numeric_limits<double>::denorm_min()},
            {"1e999999999999999999999", INF},
            {"0e999999999999999999999", 0.0},
            {"1" + long_zeros, 1e300},
            {"0." + long_zeros + "1", 1e-301},
            {long_zeros + " x", std::nullopt},
        },
        false);
}

TEST(ParseNumber, BrokenUtf8IsNoNumber) {
    expect_reads(
        {
            {"\xff"
             "1",
             std::nullopt},
            {"1\x80", std::nullopt},
            {"\xef\xbc", std::nullopt},  // truncated full-width digit
            {"\xc0\xb1", std::nullopt},  // overlong "1"
            {"\xef\xbc\x91", 1.0},       // the same digit whole
        },
        false);
}

TEST(ParseNumber, CommasReadOnlyWhenTakenOut) {
    const std::vector<Case> with_commas = {
        {"1,234", 1234.0},        {" -1,234.5 ", -1234.5},
        {"1,2,3", 123.0},         {",12,", 12.0},
        {", 12 ,", 12.0},         {"\u30001,000\u3000", 1000.0},
        {"1,_000", 1000.0},       {"i,nf", INF},
        {",", std::nullopt},      {"1，000", std::nullopt},
        {"¥1,000", std::nullopt}, {"1,000円", std::nullopt},
        {"1, 000", std::nullopt},
    };
    expect_reads(with_commas, true);
    for (const auto& c : with_commas) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_number(c.text).has_value(),
                  c.text.find(',') == std::string::npos && c.expected.has_value());
        EXPECT_EQ(parse_number(remove_ascii_commas(c.text)).has_value(), c.expected.has_value());
    }
    EXPECT_EQ(remove_ascii_commas(",a,,b，c,"), "ab，c");
}

namespace {
// The correctly rounded value of an ASCII decimal, as the standard library reads it.
double decimal(const std::string& ascii) {
    double value = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}
}  // namespace

// A number's ASCII form lives in a 96-byte buffer and spills to the heap beyond it:
// texts of 95, 96 and 97 characters whose value hangs on their last characters show
// a character lost, doubled or read past at that edge (run under ASan as well).
TEST(ParseNumber, ReadsTextsAroundTheStackBufferEdgeWhole) {
    for (const std::size_t length : {95u, 96u, 97u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string zeros_then = std::string(length - 3, '0');
        const std::vector<Case> cases = {
            {zeros_then + "123", 123.0},
            {"-" + std::string(length - 4, '0') + "987", -987.0},
            {"0." + std::string(length - 3, '0') + "5",
             decimal("5e-" + std::to_string(length - 2))},
            {" " + std::string(length - 4, '0') + "42 ", 42.0},
            {std::string(length - 3, ' ') + "7 8", std::nullopt},
            {std::string(length - 2, ' ') + "61", 61.0},
            {"61" + std::string(length - 2, ' '), 61.0},
            {std::string(length - 2, '0') + "1\u3000", 1.0},
            {std::string(length - 1, '0') + "\uff19", 9.0},
            {std::string(length - 2, '0') + "1e", std::nullopt},
            {std::string(length - 4, '0') + "1e+2", 100.0},
            {std::string(length - 1, '0') + "x", std::nullopt},
        };
        expect_reads(cases, false);
        // The same texts with commas put among them read alike once the commas go.
        std::vector<Case> with_commas;
        for (const Case& c : cases) with_commas.push_back({"," + c.text + ",", c.expected});
        expect_reads(with_commas, true);
    }
}
