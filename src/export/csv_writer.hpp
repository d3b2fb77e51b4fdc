#pragma once
// Writing rows as CSV text.

#include <span>
#include <string>
#include <string_view>

namespace moricca::exports {

/// Appends one CSV record and a line feed to `out`: cells separated by commas,
/// quoted only where they hold a comma, a quote or a line break (quotes doubled).
void append_csv_row(std::string& out, std::span<const std::string_view> cells);

}  // namespace moricca::exports
