#pragma once
// Reading cell texts as numbers. One grammar serves every place that asks whether a
// cell holds a number (sorting, amounts), so they can never disagree.

#include <optional>
#include <string>
#include <string_view>

namespace moricca::text {

/// Reads `text` as a number, or gives nothing when it is not one.
///
/// Accepted, with any Unicode white space at either end ignored: an optional sign
/// ("+" or "-") and then either one of the words inf, infinity, nan (any letter
/// case), or a decimal number: digits, an optional "." with more digits, an optional
/// exponent ("e" or "E", an optional sign, digits). At least one digit must stand
/// before or after the point, so "12", "12.", ".5" and "12.5" all read. A digit is
/// any Unicode decimal digit (full-width and other scripts included); a single "_"
/// may stand between two digits. Too large a magnitude gives an infinity, too small
/// a one a zero. Nothing here depends on the locale.
std::optional<double> parse_number(std::string_view text);

/// parse_number of `text` with every ASCII comma taken out, without copying it:
/// "1,234" reads as 1234 and " 1,2,3 " as 123, while "1，000" (full-width comma)
/// does not read.
std::optional<double> parse_number_without_commas(std::string_view text);

/// `text` with every ASCII comma removed.
std::string remove_ascii_commas(std::string_view text);

}  // namespace moricca::text
