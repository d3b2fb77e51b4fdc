/*
 * Finds a statement's heading row by keywords and width, or takes the row a layout names, and
 * reshapes the statement around it. Rows share one numbering: 0 is the headers, k is data row k −
 * 1, and row_lines holds the file lines of the data rows as far as they were noted. The lookups
 * only read; the take functions move rows to the preamble or trailer and then rehash. apply_layout
 * looks its line up before the first move, because moving rows changes their numbers.
 */
#include "statements/heading.hpp"

#include <algorithm>

#include "statements/content_hash.hpp"
#include "text/unicode.hpp"

namespace moricca::statements {

namespace {

// How many rows below a heading are looked at for its width.
constexpr std::size_t ROWS_BELOW = 5;

// Counts the headers and those data rows whose file line was noted, so line_of_row has an answer
// for each row below this count. With 500 data rows and 30 noted lines it is 31.
std::size_t row_count(const Statement& statement) {
    return 1 + std::min(statement.data.row_count(), statement.row_lines.size());
}

std::size_t width(const Statement& statement, std::size_t row) {
    return row == 0 ? statement.headers.size() : statement.data.cell_count(row - 1);
}

std::string_view cell(const Statement& statement, std::size_t row, std::size_t column) {
    return row == 0 ? std::string_view(statement.headers[column])
                    : statement.data.cell(row - 1, column);
}

std::vector<std::string> row_texts(const Statement& statement, std::size_t row) {
    return row == 0 ? statement.headers : statement.data.row(row - 1);
}

bool holds_any(std::string_view text, const std::vector<std::string>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& keyword) { return text.find(keyword) != text.npos; });
}

// 2: a shop keyword and an amount keyword; 1: a shop keyword alone; 0: none.
int keyword_strength(const Statement& statement, std::size_t row, const HeadingKeywords& keywords) {
    // The two keywords may stand in different cells or share one, and their order does not matter.
    bool shop = false;
    bool amount = false;
    for (std::size_t c = 0; c < width(statement, row); ++c) {
        std::string_view text = cell(statement, row, c);
        shop = shop || holds_any(text, keywords.shop);
        amount = amount || holds_any(text, keywords.payment) || holds_any(text, keywords.income);
    }
    return shop ? (amount ? 2 : 1) : 0;
}

// At least half of the next rows are about as wide as the heading: a card line or a
// totals line below it does not disqualify it.
bool followed_by_rows_of_its_width(const Statement& statement, std::size_t row) {
    const std::size_t heading = width(statement, row);
    // A quarter of the heading's cells, but at least one, may be missing or extra: a heading of 3
    // cells allows a difference of 1, one of 12 cells a difference of 3.
    const std::size_t slack = std::max<std::size_t>(1, heading / 4);
    const std::size_t end = std::min(statement.data.row_count() + 1, row + 1 + ROWS_BELOW);
    std::size_t near = 0;
    for (std::size_t r = row + 1; r < end; ++r) {
        const std::size_t w = width(statement, r);
        // The smaller width is taken from the larger because an unsigned difference would wrap;
        // the comparison then adds 1 or 0.
        near += (w > heading ? w - heading : heading - w) <= slack;
    }
    const std::size_t looked = end - (row + 1);
    // A heading on the last row has nothing below it and is refused. Of 5 rows looked at 3 must
    // fit, since 2 * 2 is less than 5; of 4 rows 2 are enough.
    return looked > 0 && 2 * near >= looked;
}

// The hash covers headers and data alone, so it has to be computed again after rows move between
// them and the preamble or trailer.
void rehash(Statement& statement) {
    statement.hash = calculate_file_hash(statement.headers, statement.data);
}

}  // namespace

// A row with both keywords is returned at once, while the first one with a shop keyword alone is
// only remembered, so a later full match still wins. With widths 2, 2, 7, 7 only rows 0 and 2 can
// qualify; rows 1 and 3 are no wider than what stands above them.
std::size_t find_heading_row(const Statement& statement, const HeadingKeywords& keywords) {
    std::size_t widest_above = 0;
    std::optional<std::size_t> shop_alone;
    for (std::size_t row = 0; row < row_count(statement); ++row) {
        const auto line = line_of_row(statement, row);
        if (!line || *line >= HEADING_SEARCH_LINES) break;
        const std::size_t w = width(statement, row);
        // Lines above a heading are short: a statement whose first line is a full row
        // never loses it.
        if (row == 0 || w > widest_above) {
            const int strength = keyword_strength(statement, row, keywords);
            if (strength > 0 && followed_by_rows_of_its_width(statement, row)) {
                if (strength == 2) return row;
                if (!shop_alone) shop_alone = row;
            }
        }
        widest_above = std::max(widest_above, w);
    }
    return shop_alone.value_or(0);
}

bool first_row_is_heading(const Statement& statement, const HeadingKeywords& keywords) {
    return keyword_strength(statement, 0, keywords) > 0;
}

std::optional<std::size_t> line_of_row(const Statement& statement, std::size_t row) {
    if (row == 0) return 0;
    if (row - 1 < statement.row_lines.size()) return statement.row_lines[row - 1];
    return std::nullopt;
}

std::optional<std::size_t> row_at_line(const Statement& statement, std::size_t line) {
    for (std::size_t row = 0; row < row_count(statement); ++row)
        if (line_of_row(statement, row) >= line) return row;
    return std::nullopt;
}

// The row must be 0 or have a noted line, as results of find_heading_row and row_at_line do,
// because the erase below removes that many entries.
void take_heading_row(Statement& statement, std::size_t row) {
    if (row == 0) return;
    // Read before the erase removes the entry. For row 2 with row_lines {1, 4, 5} the line is 4;
    // two data rows are dropped, the second being the new heading, and {5} remains.
    const std::size_t line = line_of_row(statement, row).value_or(row);
    if (std::any_of(statement.headers.begin(), statement.headers.end(),
                    [](const std::string& c) { return !text::is_blank(c); }))
        statement.preamble.push_back(statement.headers);
    for (std::size_t r = 1; r < row; ++r) statement.preamble.push_back(row_texts(statement, r));
    statement.headers = row_texts(statement, row);
    statement.data.drop_rows(row, 0);
    statement.row_lines.erase(statement.row_lines.begin(),
                              statement.row_lines.begin() + static_cast<std::ptrdiff_t>(row));
    statement.skipped_lines = line;
    rehash(statement);
}

void take_rows_without_heading(Statement& statement, std::size_t row,
                               std::vector<std::string> headers) {
    // take_heading_row does the move to the preamble; the row it made the heading is then put back
    // in front of the data. Its hash was for that split, hence the second rehash at the end.
    if (row > 0) {
        take_heading_row(statement, row);
        // The row taken as heading is the first row.
        Table data;
        data.append_row(std::span<const std::string>(statement.headers));
        for (std::size_t r = 0; r < statement.data.row_count(); ++r) {
            std::vector<std::string> cells = statement.data.row(r);
            data.append_row(std::span<const std::string>(cells));
        }
        statement.data = std::move(data);
    } else {
        Table data;
        const bool first_is_row =
            std::any_of(statement.headers.begin(), statement.headers.end(),
                        [](const std::string& c) { return !text::is_blank(c); });
        // A first row of nothing but blank cells does not become a data row.
        if (first_is_row) data.append_row(std::span<const std::string>(statement.headers));
        for (std::size_t r = 0; r < statement.data.row_count(); ++r) {
            std::vector<std::string> cells = statement.data.row(r);
            data.append_row(std::span<const std::string>(cells));
        }
        statement.data = std::move(data);
        statement.skipped_lines = 0;
    }
    statement.headers = std::move(headers);
    rehash(statement);
}

bool is_role(std::string_view text) {
    return std::find(std::begin(ROLES), std::end(ROLES), text) != std::end(ROLES);
}

std::string heading_of_role(std::string_view role, std::size_t column) {
    // 入出金区分 holds 出金, a payment keyword: its cells are words, not amounts.
    if (role == ROLE_DIRECTION) return "区分";
    // Unknown roles are named like kept columns, counting from 1: column 2 becomes 列3.
    if (role == ROLE_KEEP || !is_role(role)) return "列" + std::to_string(column + 1);
    return std::string(role);
}

bool apply_layout(Statement& statement, const StatementLayout& layout) {
    std::size_t row = 0;
    if (layout.first_line) {
        // The layout counts lines from 1 and the rows from 0; a 0 is read as the first line
        // instead of wrapping around.
        const std::size_t line = *layout.first_line > 0 ? *layout.first_line - 1 : 0;
        const std::optional<std::size_t> found = row_at_line(statement, line);
        if (!found || line >= HEADING_SEARCH_LINES) return false;
        row = *found;
    }
    if (layout.no_heading) {
        std::vector<std::string> headers;
        for (std::size_t c = 0; c < layout.roles.size(); ++c)
            headers.push_back(heading_of_role(layout.roles[c], c));
        take_rows_without_heading(statement, row, std::move(headers));
    } else {
        take_heading_row(statement, row);
    }
    // Done last, so that the count applies to the final data, including a first row that has just
    // become data.
    take_trailing_rows(statement, layout.trailing_lines);
    return true;
}

void take_trailing_rows(Statement& statement, std::size_t rows) {
    // A count beyond the data takes every data row but leaves the headers.
    rows = std::min(rows, statement.data.row_count());
    if (rows == 0) return;
    const std::size_t first = statement.data.row_count() - rows;
    for (std::size_t r = first; r < statement.data.row_count(); ++r)
        statement.trailer.push_back(statement.data.row(r));
    statement.data.drop_rows(0, rows);
    rehash(statement);
}

}  // namespace moricca::statements
