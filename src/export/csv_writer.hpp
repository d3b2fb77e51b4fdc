#pragma once
// Writing rows as CSV text.

#include <span>
#include <string>
#include <string_view>

namespace moricca::exports {

/// How a record ends: a line feed, or a carriage return and a line feed.
enum class LineEnd { lf, crlf };

/// Appends one cell to `out`, quoted only where it holds a comma, a quote or a line
/// break (quotes doubled). The separator before it is the caller's.
void append_csv_cell(std::string& out, std::string_view cell);

/// Appends the end of a record.
inline void append_line_end(std::string& out, LineEnd end) {
    out += end == LineEnd::crlf ? std::string_view("\r\n") : std::string_view("\n");
}

/// Appends one CSV record and its line end to `out`: cells separated by commas,
/// each written as append_csv_cell writes it.
void append_csv_row(std::string& out, std::span<const std::string_view> cells,
                    LineEnd end = LineEnd::lf);

}  // namespace moricca::exports
