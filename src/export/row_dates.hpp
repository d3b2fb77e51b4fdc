#pragma once
// Each row's date in a statement, read from its date cell (or its three cells of a
// split date); a date written without a year takes the year from the rows around it.
// The journal and the year's books read dates here, so a row falls on one day in both.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/statement_date.hpp"
#include "statements/table.hpp"

namespace moricca::exports {

class RowDates {
public:
    /// Reads the dates of every row of `data` from `column`, or from `parts` when the
    /// date is split over three cells. `year` is the year of dates without one when
    /// no row of the statement gives a full date.
    RowDates(const statements::Table& data, std::size_t column, std::optional<int> year,
             const std::optional<DateParts>& parts);

    /// The row's date as read, with year 0 when it has none; nothing when the cell
    /// holds no date.
    const std::optional<StatementDay>& day(std::size_t row) const { return days_[row]; }

    /// The row's full date: a date without a year takes the year that puts it closest
    /// to the nearest row above (else below) with a full date, else the year given.
    /// Nothing when the cell holds no date or no year can be taken.
    std::optional<CalendarDate> date(std::size_t row) const;

    /// The date's text as the row writes it; a split date's three cells joined.
    std::string_view cell(std::size_t row) const;

private:
    const statements::Table& data_;
    std::size_t column_;
    std::optional<int> year_;
    std::vector<std::optional<StatementDay>> days_;
    std::vector<std::string> joined_;
    /// Per row: the position of the nearest row above with a full date, else below;
    /// none when no row has one.
    std::vector<std::optional<std::size_t>> near_;
};

}  // namespace moricca::exports
