#pragma once
// Dates as statements write them, read into a calendar date, and written in the
// forms the journal files take.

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

/// The date in a statement cell, or nothing when the cell holds no valid date.
///
/// Read, with white space at both ends ignored and digits of any script (full-width
/// ones included) taken for their value: 2024/04/01, 2024-04-01, 2024.4.1 (one
/// separator throughout, month and day of one or two digits), 20240401,
/// 2024年4月1日, and Japanese era dates: a letter R, H or S (either case, full-width
/// too) with an optional "." then year/month/day separated by "/", "." or "-"
/// (R6.4.1, R06/04/01, H31/04/30), or 令和・平成・昭和 followed by 年月日 with 元
/// for the first year. The day must exist in the calendar and an era date must lie
/// within its era (H31/05/01 does not).
std::optional<CalendarDate> read_statement_date(std::string_view cell);

/// "2024/04/01".
std::string slash_date(const CalendarDate& date);

/// "2024-04-01".
std::string iso_date(const CalendarDate& date);

}  // namespace moricca::exports
