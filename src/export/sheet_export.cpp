#include "export/sheet_export.hpp"

#include <algorithm>
#include <numeric>

#include "export/csv_writer.hpp"
#include "statements/huge_pages.hpp"

namespace moricca::exports {

namespace {

// Rows written before the whole output is reserved from their average size.
constexpr std::size_t SAMPLE_ROWS = 1000;

void append_row(std::string& out, const CellAccessor& cell, std::size_t row,
                std::span<const std::size_t> chosen) {
    bool first = true;
    for (std::size_t column : chosen) {
        if (!first) out += ',';
        first = false;
        append_csv_cell(out, cell(row, column));
    }
    append_line_end(out, LineEnd::crlf);
}

}  // namespace

std::string sheet_csv(const std::vector<std::string>& columns, std::size_t row_count,
                      const CellAccessor& cell) {
    std::vector<std::size_t> all(columns.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return sheet_csv(columns, row_count, cell, all);
}

std::string sheet_csv(const std::vector<std::string>& columns, std::size_t row_count,
                      const CellAccessor& cell, std::span<const std::size_t> chosen) {
    std::string out(UTF8_BOM);
    std::vector<std::string_view> heading;
    heading.reserve(chosen.size());
    for (std::size_t column : chosen) heading.push_back(columns[column]);
    append_csv_row(out, heading, LineEnd::crlf);

    // Growing a string of a hundred megabytes by doubling copies it many times over;
    // the first rows tell how large the whole will be. Huge pages spare most of the
    // page faults of touching that much fresh memory.
    std::size_t sample = std::min(row_count, SAMPLE_ROWS);
    std::size_t start = out.size();
    for (std::size_t row = 0; row < sample; ++row) append_row(out, cell, row, chosen);
    if (sample > 0 && row_count > sample) {
        std::size_t per_row = (out.size() - start) / sample + 1;
        statements::reserve_huge(out, out.size() + (row_count - sample) * per_row / 16 * 17);
    }
    for (std::size_t row = sample; row < row_count; ++row) append_row(out, cell, row, chosen);
    return out;
}

std::vector<std::size_t> chosen_columns(const std::vector<bool>& checkboxes) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < checkboxes.size(); ++i)
        if (checkboxes[i]) chosen.push_back(i);
    return chosen;
}

std::optional<std::size_t> own_account_column(const std::vector<std::string>& headers) {
    auto it = std::find(headers.begin(), headers.end(), ACCOUNT_COLUMN);
    if (it == headers.end()) return std::nullopt;
    return static_cast<std::size_t>(it - headers.begin());
}

CellAccessor sheet_cells(const std::vector<std::string>& headers, const statements::Table& data,
                         const RowAccounts& accounts) {
    if (own_account_column(headers))
        return [&data](std::size_t row, std::size_t column) {
            return data.cell_or_empty(row, column);
        };
    return [&data, &accounts](std::size_t row, std::size_t column) {
        return column == 0 ? accounts[row] : data.cell_or_empty(row, column - 1);
    };
}

}  // namespace moricca::exports
