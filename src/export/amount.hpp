#pragma once
// Amounts for the account totals: reading a cell as a number and writing a total.

#include <string>
#include <string_view>

namespace moricca::exports {

/// The cell read as an amount: ASCII commas are ignored, and so is white space at
/// both ends; any text that does not read as a number (text::parse_number), the
/// empty text included, counts as 0.0. Never fails.
double get_numeric_value(std::string_view cell);

/// The amount as text: a whole number as plain digits without separators ("1234567",
/// "-5", "0" for negative zero); any other number with exactly two decimals rounded
/// from the exact binary value, ties to even, and "," between groups of three digits
/// ("1,234.50", "-0.00" for -0.001). Meant for finite numbers; an infinity or NaN
/// gives "inf", "-inf" or "nan".
std::string format_amount(double amount);

/// The amount as every window and dialog shows it: format_amount with "," between
/// groups of three digits in whole numbers too ("16,500", "-1,234,567", "1,234.50").
std::string display_amount(double amount);

/// The cell reads as an amount (get_numeric_value would read a finite number from
/// it): "16,500", "-220", "1.5" do; "", "abc", "¥1,000", "2024/01/05", "nan" do not.
bool reads_as_amount(std::string_view cell);

/// A table cell as a window or a printed page shows it: a cell that reads as an amount
/// (reads_as_amount) and holds no separators yet goes through display_amount ("100000"
/// becomes "100,000"); any other text ("60%", "1月", "") stays as it is.
std::string display_cell(std::string_view cell);

}  // namespace moricca::exports
