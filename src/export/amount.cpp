#include "export/amount.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "text/number.hpp"

namespace moricca::exports {

namespace {
// `digits` (an optional "-", digits, and from `point` on the rest) with "," between
// groups of three digits before `point`.
std::string grouped(std::string_view digits, std::size_t point) {
    const std::size_t sign = digits.starts_with('-') ? 1 : 0;
    const std::size_t integer_digits = point - sign;
    std::string out;
    out.reserve(digits.size() + integer_digits / 3);
    out.append(digits.substr(0, sign));
    for (std::size_t i = 0; i < integer_digits; ++i) {
        if (i > 0 && (integer_digits - i) % 3 == 0) out += ',';
        out += digits[sign + i];
    }
    out.append(digits.substr(point));
    return out;
}
}  // namespace

double get_numeric_value(std::string_view cell) {
    return text::parse_number_without_commas(cell).value_or(0.0);
}

std::string format_amount(double amount) {
    if (std::isnan(amount)) return "nan";
    if (std::isinf(amount)) return amount < 0 ? "-inf" : "inf";
    if (amount == 0) return "0";  // negative zero included

    // The largest double has 309 integer digits.
    char buffer[400];
    if (std::trunc(amount) == amount) {
        // Precision 0 writes the exact integer, not the shortest round-trip digits.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 0);
        return std::string(buffer, result.ptr);
    }
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    const std::string_view digits(buffer, result.ptr);

    return grouped(digits, digits.size() - 3);
}

std::string display_amount(double amount) {
    const std::string plain = format_amount(amount);
    if (!std::isfinite(amount) || plain.find('.') != std::string::npos) return plain;
    return grouped(plain, plain.size());
}

bool reads_as_amount(std::string_view cell) {
    const std::optional<double> value = text::parse_number_without_commas(cell);
    return value && std::isfinite(*value);
}

std::string display_cell(std::string_view cell) {
    if (cell.find(',') != std::string_view::npos || !reads_as_amount(cell))
        return std::string(cell);
    return display_amount(get_numeric_value(cell));
}

}  // namespace moricca::exports
