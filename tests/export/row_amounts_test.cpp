#include "export/row_amounts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moricca;
using exports::AmountColumn;
using exports::CellAmount;

namespace {

struct AmountCase {
    std::string cell;
    CellAmount expected;
};

constexpr auto AMOUNT = CellAmount::Kind::amount;
constexpr auto UNREADABLE = CellAmount::Kind::unreadable;

class ReadAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ReadAmount, ReadsEveryFormStatementsWrite) {
    EXPECT_EQ(exports::read_amount(GetParam().cell), GetParam().expected)
        << "cell: " << GetParam().cell;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAmount,
    ::testing::Values(
        AmountCase{"", {}}, AmountCase{" \u3000 ", {}}, AmountCase{"1,234", {AMOUNT, 1234}},
        AmountCase{" -1,234.5 ", {AMOUNT, -1234.5}}, AmountCase{"▲500", {AMOUNT, -500}},
        AmountCase{"△1,600", {AMOUNT, -1600}}, AmountCase{"▲ 500", {AMOUNT, -500}},
        AmountCase{"1,000円", {AMOUNT, 1000}}, AmountCase{"￥1,400", {AMOUNT, 1400}},
        AmountCase{"¥1,400", {AMOUNT, 1400}}, AmountCase{"\\1,400", {AMOUNT, 1400}},
        AmountCase{"-￥1,400", {AMOUNT, -1400}}, AmountCase{"￥-1,400", {AMOUNT, -1400}},
        AmountCase{"(1800)", {AMOUNT, -1800}}, AmountCase{"（1,800円）", {AMOUNT, -1800}},
        AmountCase{"１２３", {AMOUNT, 123}}, AmountCase{"－１，２００", {AMOUNT, -1200}},
        AmountCase{"−300", {AMOUNT, -300}}, AmountCase{"+5", {AMOUNT, 5}},
        AmountCase{"1,2,3", {AMOUNT, 123}}, AmountCase{"12.", {AMOUNT, 12}},
        AmountCase{"-0", {AMOUNT, 0}}, AmountCase{"inf", {UNREADABLE, 0}},
        AmountCase{"nan", {UNREADABLE, 0}}, AmountCase{"1e3", {UNREADABLE, 0}},
        AmountCase{"abc", {UNREADABLE, 0}}, AmountCase{"1,000,", {UNREADABLE, 0}},
        AmountCase{"1.2.3", {UNREADABLE, 0}}, AmountCase{"(500", {UNREADABLE, 0}},
        AmountCase{"500)", {UNREADABLE, 0}}, AmountCase{"▲", {UNREADABLE, 0}},
        AmountCase{"--5", {UNREADABLE, 0}}, AmountCase{"1 000", {UNREADABLE, 0}},
        AmountCase{"1,000円です", {UNREADABLE, 0}},
        AmountCase{std::string(41, '9'), {UNREADABLE, 0}}));

TEST(ReadRowAmounts, SumsEachSideAndCountsWhatItCannotRead) {
    const std::vector<AmountColumn> columns = {AmountColumn::none, AmountColumn::payment,
                                               AmountColumn::payment, AmountColumn::income};
    const datasets::Table data = {
        {"2024/04/01", "▲500", "1,000円", "￥300"},
        {"2024/04/02", "abc", "", "x"},
        {"2024/04/03", "200"},  // a short row
        {"1,000", "", "", ""},  // not an amount column
    };
    EXPECT_EQ(exports::read_row_amounts(columns, data, 0), (exports::RowAmounts{500, 300, 0, 0}));
    EXPECT_EQ(exports::read_row_amounts(columns, data, 1), (exports::RowAmounts{0, 0, 2, 1}));
    EXPECT_EQ(exports::read_row_amounts(columns, data, 2), (exports::RowAmounts{200, 0, 0, 0}));
    EXPECT_EQ(exports::read_row_amounts(columns, data, 3), (exports::RowAmounts{}));
}

}  // namespace
