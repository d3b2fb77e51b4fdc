#pragma once
// Where a statement's heading stands. Banks put lines about the account above it and
// card companies a name line or no heading at all; this finds the heading among the
// first lines and moves what stands above it (or below the last row) aside.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statements/statement_reader.hpp"

namespace moricca::statements {

/// The header keywords the search looks for.
struct HeadingKeywords {
    const std::vector<std::string>& shop;
    const std::vector<std::string>& payment;
    const std::vector<std::string>& income;
};

/// Rows as the heading search counts them: 0 is `headers` as read, k ≥ 1 is row k − 1
/// of `data`.
/// The heading among the first HEADING_SEARCH_LINES lines: the first row that has a
/// cell holding a shop keyword and a cell holding a payment or income keyword (failing
/// that, a shop keyword alone), more cells than every row above it, and that is
/// followed by rows of about its width. 0 when that is the first row or none is.
std::size_t find_heading_row(const Statement& statement, const HeadingKeywords& keywords);

/// True when the first row holds a cell with a shop keyword: a heading as read.
bool first_row_is_heading(const Statement& statement, const HeadingKeywords& keywords);

/// The file line (from 0) of a row as find_heading_row counts them; nullopt beyond the
/// rows whose lines were noted.
std::optional<std::size_t> line_of_row(const Statement& statement, std::size_t row);

/// The first row on or after file line `line` (from 0); nullopt when the noted rows
/// do not reach it.
std::optional<std::size_t> row_at_line(const Statement& statement, std::size_t line);

/// Makes `row` the heading: the rows above it go to `preamble`, `skipped_lines` is its
/// line, and the hash is that of the new headers and rows. Row 0 changes nothing.
void take_heading_row(Statement& statement, std::size_t row);

/// Reads the statement as one without a heading whose first row is `row`: the rows
/// above it go to `preamble`, every row from it on is data, `headers` become `headers`.
void take_rows_without_heading(Statement& statement, std::size_t row,
                               std::vector<std::string> headers);

/// The roles a statement's column can be given.
inline constexpr std::string_view ROLE_DATE = "日付";
inline constexpr std::string_view ROLE_SHOP = "店名";
inline constexpr std::string_view ROLE_PAYMENT = "支払金額";
inline constexpr std::string_view ROLE_INCOME = "入金金額";
inline constexpr std::string_view ROLE_SIGNED = "符号付き金額";
inline constexpr std::string_view ROLE_DIRECTION = "入出金区分";
inline constexpr std::string_view ROLE_AMOUNT = "金額";
inline constexpr std::string_view ROLE_YEAR = "日付(年)";
inline constexpr std::string_view ROLE_MONTH = "日付(月)";
inline constexpr std::string_view ROLE_DAY = "日付(日)";
inline constexpr std::string_view ROLE_KEEP = "そのまま";
inline constexpr std::string_view ROLES[] = {ROLE_DATE,   ROLE_SHOP,      ROLE_PAYMENT, ROLE_INCOME,
                                             ROLE_SIGNED, ROLE_DIRECTION, ROLE_AMOUNT,  ROLE_YEAR,
                                             ROLE_MONTH,  ROLE_DAY,       ROLE_KEEP};

/// True for one of ROLES.
bool is_role(std::string_view text);

/// The heading a column without one gets from its role (column from 0), chosen so the
/// built-in keywords find the shop and the two amount columns and no other.
std::string heading_of_role(std::string_view role, std::size_t column);

/// How a statement is laid out, as the user gave it or a layout remembered it.
struct StatementLayout {
    std::optional<Encoding> encoding;
    std::optional<char> separator;
    /// File line (from 1) of the heading, or with `no_heading` of the first row;
    /// nullopt: the heading is looked for.
    std::optional<std::size_t> first_line;
    bool no_heading = false;
    /// Each column's role (one of ROLES); may be empty when the file has a heading.
    std::vector<std::string> roles;
    /// Lines at the end that are not rows.
    std::size_t trailing_lines = 0;

    bool operator==(const StatementLayout&) const = default;
};

/// Applies the heading, no-heading and trailing-line choices of `layout` to a
/// statement read with its encoding and separator. False (and nothing changed) when
/// the line it names is beyond the first HEADING_SEARCH_LINES rows.
bool apply_layout(Statement& statement, const StatementLayout& layout);

/// Moves the last `rows` rows (a statement's own totals line) to `trailer` and hashes
/// what is left.
void take_trailing_rows(Statement& statement, std::size_t rows);

}  // namespace moricca::statements
