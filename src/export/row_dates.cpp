#include "export/row_dates.hpp"

namespace moricca::exports {

RowDates::RowDates(const statements::Table& data, std::size_t column, std::optional<int> year,
                   const std::optional<DateParts>& parts)
    : data_(data), column_(column), year_(year) {
    const std::size_t rows = data.row_count();
    days_.reserve(rows);
    if (parts) joined_.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (!parts) {
            days_.push_back(read_statement_day(data.cell_or_empty(row, column)));
            continue;
        }
        const auto year_cell = data.cell_or_empty(row, parts->year);
        const auto month_cell = data.cell_or_empty(row, parts->month);
        const auto day_cell = data.cell_or_empty(row, parts->day);
        joined_.push_back(join_date_parts(year_cell, month_cell, day_cell));
        days_.push_back(read_split_day(year_cell, month_cell, day_cell));
    }
    // Two passes find every row's nearest full date at once, so a statement of
    // yearless dates is read in linear time.
    near_.resize(rows);
    const auto full = [this](std::size_t row) { return days_[row] && days_[row]->year != 0; };
    std::optional<std::size_t> last;
    for (std::size_t row = 0; row < rows; ++row) {
        near_[row] = last;
        if (full(row)) last = row;
    }
    std::optional<std::size_t> next;
    for (std::size_t row = rows; row-- > 0;) {
        if (!near_[row]) near_[row] = next;
        if (full(row)) next = row;
    }
}

std::optional<CalendarDate> RowDates::date(std::size_t row) const {
    const auto& day = days_[row];
    if (!day) return std::nullopt;
    if (day->year != 0) return CalendarDate{day->year, day->month, day->day};
    std::optional<CalendarDate> near;
    if (near_[row]) {
        const StatementDay& other = *days_[*near_[row]];
        near = CalendarDate{other.year, other.month, other.day};
    } else if (year_) {
        near = CalendarDate{*year_, 7, 1};
    }
    if (!near) return std::nullopt;
    const CalendarDate date = nearest_date(*near, day->month, day->day);
    if (date.year == 0) return std::nullopt;
    return date;
}

std::string_view RowDates::cell(std::size_t row) const {
    return joined_.empty() ? data_.cell_or_empty(row, column_) : std::string_view(joined_[row]);
}

}  // namespace moricca::exports
