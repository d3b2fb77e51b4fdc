#pragma once
// Dates as statements write them, read into a calendar date, and written in the
// forms the journal files take.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moricca::exports {

/// A day of the Gregorian calendar.
struct CalendarDate {
    int year = 0;
    int month = 0;  ///< 1–12
    int day = 0;    ///< 1–31

    bool operator==(const CalendarDate&) const = default;
};

/// A date as a statement cell writes it; `year` is 0 when the cell gives none.
struct StatementDay {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const StatementDay&) const = default;
};

/// The date in a statement cell, or nothing when the cell holds no valid date.
///
/// Read, with white space at both ends ignored and digits of any script (full-width
/// ones included) taken for their value: 2024/04/01, 2024-04-01, 2024.4.1 (one
/// separator throughout, month and day of one or two digits), 20240401,
/// 2024年4月1日, and Japanese era dates: a letter R, H or S (either case, full-width
/// too) with an optional "." then year/month/day separated by "/", "." or "-"
/// (R6.4.1, R06/04/01, H31/04/30), or 令和・平成・昭和 followed by 年月日 with 元
/// for the first year. The day must exist in the calendar and an era date must lie
/// within its era (H31/05/01 does not). A time of day may follow the date after a
/// space or "T" (2024/4/1 12:30, 2024-04-01T12:30:00). A date without its year
/// (4/1, 4月1日) gives nothing.
std::optional<CalendarDate> read_statement_date(std::string_view cell);

/// As read_statement_date, and also: two-digit years as years of this century
/// (24/04/01 is 2024/04/01), and dates without a year (4/1, 04-01, 4月1日, with
/// `year` 0; 2/29 is allowed).
std::optional<StatementDay> read_statement_day(std::string_view cell);

/// The date a statement splits over a year, a month and a day cell, read as
/// read_statement_day reads "year/month/day": 2024 | 4 | 1, ２０２４ | ０４ | ０１.
/// Nothing when a part is missing or the day does not exist.
std::optional<StatementDay> read_split_day(std::string_view year, std::string_view month,
                                           std::string_view day);

/// The three cells of a split date joined as read_split_day reads them: "2024/4/1".
std::string join_date_parts(std::string_view year, std::string_view month, std::string_view day);

/// The dataset columns of a date split over three cells.
struct DateParts {
    std::size_t year = 0;
    std::size_t month = 0;
    std::size_t day = 0;

    bool operator==(const DateParts&) const = default;
};

/// The day `month`/`day` in the year before, of or after `near` that lies closest
/// to it: 1/5 near 2024/12/28 is 2025/01/05. Year 0 when none of the three has it
/// (2/29 near 2022/06/01).
CalendarDate nearest_date(const CalendarDate& near, int month, int day);

/// "2024/04/01".
std::string slash_date(const CalendarDate& date);

/// "2024-04-01".
std::string iso_date(const CalendarDate& date);

}  // namespace moricca::exports
