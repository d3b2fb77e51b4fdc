#include "export/amount.hpp"

#include <charconv>
#include <cmath>

#include "text/number.hpp"

namespace moricca::exports {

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

    const std::size_t sign = digits.starts_with('-') ? 1 : 0;
    const std::size_t point = digits.size() - 3;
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

}  // namespace moricca::exports
