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
    const statements::Table data = {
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

TEST(ReadRowAmounts, SignedAndFlaggedAmountsTakeTheirSide) {
    const auto N = AmountColumn::none, S = AmountColumn::signed_amount, D = AmountColumn::direction,
               A = AmountColumn::amount;
    struct Case {
        std::vector<AmountColumn> columns;
        statements::Table row;
        exports::RowAmounts expected;
    };
    const std::vector<Case> cases = {
        {{N, S}, {{"2024/06/01", "-8,910"}}, {8910, 0, 0, 0}},
        {{N, S}, {{"2024/06/02", "150000"}}, {0, 150000, 0, 0}},
        {{N, S}, {{"2024/06/03", "▲165"}}, {165, 0, 0, 0}},
        {{N, S}, {{"2024/06/04", ""}}, {0, 0, 0, 0}},
        {{D, A}, {{"出金", "9350"}}, {9350, 0, 0, 0}},
        {{D, A}, {{"入金", "77,000"}}, {0, 77000, 0, 0}},
        {{A, N, D}, {{"500", "x", "引出"}}, {500, 0, 0, 0}},
        {{D, A}, {{"預入", "1000"}}, {0, 1000, 0, 0}},
        {{D, A}, {{" - ", "20"}}, {20, 0, 0, 0}},
        {{D, A}, {{"＋", "20"}}, {0, 20, 0, 0}},
        // A flag naming neither side, or none at all, leaves the amount unread.
        {{D, A}, {{"振替", "300"}}, {0, 0, 1, 0}},
        {{D, A}, {{"", "300"}}, {0, 0, 1, 0}},
        {{N, A}, {{"", "300"}}, {0, 0, 1, 1}},
        {{D, A}, {{"出金", ""}}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exports::read_row_amounts(c.columns, c.row, 0), c.expected)
            << c.row.cell_or_empty(0, 0) << " " << c.row.cell_or_empty(0, 1);
    }
}

TEST(AmountColumns, RolesOverTheKeywords) {
    const std::vector<std::string> headers = {"取引日", "入払区分", "支払金額", "お預り",
                                              "取引金額"};
    const std::vector<std::string> payment = {"支払"}, income = {"預り"};
    const auto N = AmountColumn::none, P = AmountColumn::payment, I = AmountColumn::income;
    EXPECT_EQ(exports::amount_columns(headers, {}, payment, income),
              (std::vector<AmountColumn>{N, N, P, I, N}));
    // Roles decide alone: a column without one, or a role that is no amount, is none.
    EXPECT_EQ(
        exports::amount_columns(headers, {"日付", "入出金区分", "そのまま", "符号付き金額"},
                                payment, income),
        (std::vector<AmountColumn>{N, AmountColumn::direction, N, AmountColumn::signed_amount, N}));
    EXPECT_FALSE(exports::has_amount_column({N, AmountColumn::direction}));
    EXPECT_TRUE(exports::has_amount_column({AmountColumn::direction, AmountColumn::amount}));

    datasets::Dataset record;
    record.headers = headers;
    record.extra["roles"] = {"日付", "入出金区分", "そのまま", "そのまま", "金額"};
    EXPECT_EQ(exports::amount_columns(record, payment, income),
              (std::vector<AmountColumn>{N, AmountColumn::direction, N, N, AmountColumn::amount}));
}

// A heading can name a payment while its cells say how it is paid: such a column
// adds nothing and must not make every row unreadable. Any amount in it keeps it.
TEST(AmountColumns, KeywordColumnsOfWordsHoldNoAmount) {
    const auto N = AmountColumn::none, P = AmountColumn::payment, I = AmountColumn::income;
    const std::vector<std::string> headers = {"ご利用日", "ご利用額", "支払区分（回数）",
                                              "支払予定", "お預り",   "支払備考"};
    const std::vector<std::string> payment = {"支払", "利用額"}, income = {"預り"};
    datasets::Dataset record;
    record.headers = headers;
    record.data = {
        {"2024/08/02", "4000", "１回", "", "", "一括"},
        {"2024/08/05", "3,320", "１回", "", "", ""},
        {"2024/08/09", "1180", " 一括 ", "", "", "リボ"},
        {"2024/08/13", "", "２回", "", "-", "5,000"},
    };
    // 支払予定 has no filled cell (kept), お預り only a "-" (left out), and 支払備考
    // one amount among its words (kept).
    EXPECT_EQ(exports::amount_columns(record, payment, income),
              (std::vector<AmountColumn>{N, P, N, P, N, P}));
    EXPECT_EQ(exports::without_wordy_columns(exports::amount_columns(headers, payment, income),
                                             statements::Table{}),
              (std::vector<AmountColumn>{N, P, P, P, I, P}));
    // Roles are the user's word: a payment role on words stays.
    record.extra["roles"] = {"日付", "そのまま", "支払金額"};
    EXPECT_EQ(exports::amount_columns(record, payment, income),
              (std::vector<AmountColumn>{N, N, P, N, N, N}));
}

}  // namespace
