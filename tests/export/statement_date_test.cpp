#include "export/statement_date.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using moricca::exports::CalendarDate;
using moricca::exports::read_statement_date;

namespace {

struct DateCase {
    std::string cell;
    std::optional<CalendarDate> date;
};

class ReadStatementDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReadStatementDate, ReadsTheDayOrNothing) {
    const auto& c = GetParam();
    EXPECT_EQ(read_statement_date(c.cell), c.date) << c.cell;
}

const CalendarDate APRIL_1{2024, 4, 1};

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadStatementDate,
    ::testing::Values(
        DateCase{"2024/04/01", APRIL_1}, DateCase{"2024-04-01", APRIL_1},
        DateCase{"2024/4/1", APRIL_1}, DateCase{"2024.4.1", APRIL_1}, DateCase{"20240401", APRIL_1},
        DateCase{"2024年4月1日", APRIL_1}, DateCase{"2024年04月01日", APRIL_1},
        DateCase{" 2024/04/01\u3000", APRIL_1},
        // Full-width digits and separators.
        DateCase{"２０２４／０４／０１", APRIL_1}, DateCase{"２０２４年４月１日", APRIL_1},
        DateCase{"２０２４０４０１", APRIL_1},
        // Era dates.
        DateCase{"R6.4.1", APRIL_1}, DateCase{"R06/04/01", APRIL_1}, DateCase{"r6/4/1", APRIL_1},
        DateCase{"R.06/04/01", APRIL_1}, DateCase{"Ｒ６．４．１", APRIL_1},
        DateCase{"令和6年4月1日", APRIL_1}, DateCase{"H31/04/30", CalendarDate{2019, 4, 30}},
        DateCase{"R1/05/01", CalendarDate{2019, 5, 1}},
        DateCase{"令和元年5月1日", CalendarDate{2019, 5, 1}},
        DateCase{"平成元年1月8日", CalendarDate{1989, 1, 8}},
        DateCase{"S64/01/07", CalendarDate{1989, 1, 7}},
        DateCase{"2024/02/29", CalendarDate{2024, 2, 29}},
        DateCase{"2000/02/29", CalendarDate{2000, 2, 29}},
        // Two-digit years, and a time after the date.
        DateCase{"24/04/01", APRIL_1}, DateCase{"24/4/1", APRIL_1},
        DateCase{"2024/4/1 12:30", APRIL_1}, DateCase{"2024/04/01 12:30:45", APRIL_1},
        DateCase{"2024-04-01T12:30:00", APRIL_1}, DateCase{"2024年4月1日 9:05", APRIL_1}),
    [](const auto& info) { return "form" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    BadDates, ReadStatementDate,
    ::testing::Values(DateCase{"", std::nullopt}, DateCase{"   ", std::nullopt},
                      DateCase{"2024/13/01", std::nullopt}, DateCase{"2024/04/31", std::nullopt},
                      DateCase{"2023/02/29", std::nullopt}, DateCase{"1900/02/29", std::nullopt},
                      DateCase{"2024/04-01", std::nullopt},  // two separators
                      DateCase{"2024/04/01 25:30", std::nullopt},
                      DateCase{"2024/04/01 1030", std::nullopt},
                      DateCase{"4/1", std::nullopt},  // no year: see read_statement_day
                      DateCase{"2024/004/01", std::nullopt}, DateCase{"2024401", std::nullopt},
                      DateCase{"202404011", std::nullopt}, DateCase{"20241301", std::nullopt},
                      DateCase{"2024年4月1", std::nullopt}, DateCase{"H31/05/01", std::nullopt},
                      DateCase{"R1/04/30", std::nullopt}, DateCase{"R0/05/01", std::nullopt},
                      DateCase{"平成32年1月1日", std::nullopt}, DateCase{"X6/4/1", std::nullopt},
                      DateCase{"R6", std::nullopt}, DateCase{"ご利用日", std::nullopt},
                      DateCase{"0999/01/01", std::nullopt}, DateCase{"2024/0/1", std::nullopt}),
    [](const auto& info) { return "bad" + std::to_string(info.index); });

TEST(ReadStatementDay, KeepsADateWithoutItsYear) {
    using moricca::exports::read_statement_day;
    using moricca::exports::StatementDay;
    EXPECT_EQ(read_statement_day("4/1"), (StatementDay{0, 4, 1}));
    EXPECT_EQ(read_statement_day("04-01 12:30"), (StatementDay{0, 4, 1}));
    EXPECT_EQ(read_statement_day("４月１日"), (StatementDay{0, 4, 1}));
    EXPECT_EQ(read_statement_day("2/29"), (StatementDay{0, 2, 29}));
    EXPECT_EQ(read_statement_day("24/04/01"), (StatementDay{2024, 4, 1}));
    EXPECT_EQ(read_statement_day("13/1"), std::nullopt);
    EXPECT_EQ(read_statement_day("4/31"), std::nullopt);
    EXPECT_EQ(read_statement_day("4/1/"), std::nullopt);
}

TEST(ReadSplitDay, JoinsTheYearMonthAndDayCells) {
    using moricca::exports::read_split_day;
    using moricca::exports::StatementDay;
    EXPECT_EQ(read_split_day("2024", "07", "01"), (StatementDay{2024, 7, 1}));
    EXPECT_EQ(read_split_day(" ２０２４ ", "４", "１"), (StatementDay{2024, 4, 1}));
    EXPECT_EQ(read_split_day("24", "2", "29"), (StatementDay{2024, 2, 29}));
    EXPECT_EQ(read_split_day("2023", "2", "29"), std::nullopt);
    EXPECT_EQ(read_split_day("", "4", "1"), std::nullopt);
    EXPECT_EQ(read_split_day("2024", "4", ""), std::nullopt);
    EXPECT_EQ(read_split_day("2024", "4/1", "1"), std::nullopt);
}

TEST(NearestDate, TakesTheYearClosestToTheRowNearIt) {
    using moricca::exports::nearest_date;
    EXPECT_EQ(nearest_date({2024, 12, 28}, 1, 5), (CalendarDate{2025, 1, 5}));
    EXPECT_EQ(nearest_date({2025, 1, 3}, 12, 30), (CalendarDate{2024, 12, 30}));
    EXPECT_EQ(nearest_date({2024, 4, 10}, 4, 1), APRIL_1);
    EXPECT_EQ(nearest_date({2022, 6, 1}, 2, 29).year, 0);
}

TEST(WriteStatementDate, PadsMonthAndDay) {
    EXPECT_EQ(moricca::exports::slash_date({2024, 4, 1}), "2024/04/01");
    EXPECT_EQ(moricca::exports::iso_date({2019, 12, 31}), "2019-12-31");
}

}  // namespace
