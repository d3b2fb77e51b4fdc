#include "text/number.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

#include "text/unicode.hpp"

namespace moricca::text {

namespace {

// The ASCII form of a candidate number. Numbers are short, so the text lives on the
// stack and moves to the heap only for a long run of characters that could all
// still belong to a number.
class AsciiForm {
public:
    void push(char c) {
        if (size_ == CAPACITY && spill_.empty()) spill_.assign(small_, CAPACITY);
        if (size_ >= CAPACITY)
            spill_.push_back(c);
        else
            small_[size_] = c;
        ++size_;
    }
    char* data() { return size_ > CAPACITY ? spill_.data() : small_; }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t CAPACITY = 96;
    char small_[CAPACITY];
    std::string spill_;
    std::size_t size_ = 0;
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII characters that may appear in a number (white space aside).
bool may_appear(char c) {
    switch (c) {
        case '+':
        case '-':
        case '.':
        case '_':
        case 'e':
        case 'E':
        // the letters of inf, infinity and nan
        case 'i':
        case 'I':
        case 'n':
        case 'N':
        case 'f':
        case 'F':
        case 't':
        case 'T':
        case 'y':
        case 'Y':
        case 'a':
        case 'A':
            return true;
        default:
            return is_ascii_digit(c);
    }
}

// Step one: every white-space character becomes ' ', every decimal digit its ASCII
// digit, commas go when asked; false at the first character no number can hold.
bool to_ascii_form(std::string_view text, bool skip_commas, AsciiForm& out) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos;
            if (c == ',' && skip_commas) continue;
            if (may_appear(c))
                out.push(c);
            else if (is_white_space(static_cast<unsigned char>(c)))
                out.push(' ');
            else
                return false;
            continue;
        }
        const auto lead = static_cast<unsigned char>(c);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (pos + length > text.size() || !is_valid_utf8(text.substr(pos, length))) return false;
        const char32_t code_point = next_code_point(text, pos);
        if (const int digit = digit_value(code_point); digit >= 0)
            out.push(static_cast<char>('0' + digit));
        else if (is_white_space(code_point))
            out.push(' ');
        else
            return false;
    }
    return true;
}

bool equals_ignoring_case(std::string_view ascii, std::string_view lower_word) {
    if (ascii.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        char c = ascii[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

// The value of a number std::from_chars refused as out of range: its decimal
// magnitude tells an overflow (an infinity) from an underflow (a zero).
double out_of_range_value(std::string_view number) {
    const bool negative = number.starts_with('-');
    long long exponent = 0;
    std::size_t e = number.find('e');
    if (e != std::string_view::npos) {
        bool exponent_negative = false;
        for (std::size_t i = e + 1; i < number.size(); ++i) {
            if (number[i] == '-') exponent_negative = true;
            if (!is_ascii_digit(number[i])) continue;
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    } else {
        e = number.size();
    }
    // Position of the first non-zero digit relative to the decimal point.
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::size_t integer_end = point == std::string_view::npos ? mantissa.size() : point;
    long long scale = 0;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] >= '1' && mantissa[i] <= '9') {
            scale = i < integer_end ? static_cast<long long>(integer_end - i)
                                    : -static_cast<long long>(i - integer_end) + 1;
            break;
        }
    }
    const double magnitude = exponent + scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// Step two: checks the grammar on the ASCII form and converts it. Underscores are
// dropped and a "+" sign too, since std::from_chars takes neither.
std::optional<double> read_ascii_form(char* text, std::size_t size) {
    std::size_t i = 0;
    std::size_t end = size;
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;

    std::size_t out = 0;  // the converted form is written over the text it came from
    const auto emit = [&](char c) { text[out++] = c; };
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') emit('-');
        ++i;
    }

    const std::string_view rest(text + i, end - i);
    double value = 0;
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        value = std::numeric_limits<double>::infinity();
        return out == 1 ? -value : value;
    }
    if (equals_ignoring_case(rest, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return out == 1 ? -value : value;
    }

    // Digits, each underscore standing between two of them; the count of digits.
    const auto digits = [&] {
        std::size_t count = 0;
        while (i < end) {
            if (is_ascii_digit(text[i])) {
                emit(text[i++]);
                ++count;
            } else if (text[i] == '_' && count > 0 && i + 1 < end && is_ascii_digit(text[i + 1])) {
                ++i;
            } else {
                break;
            }
        }
        return count;
    };
    std::size_t mantissa_digits = digits();
    if (i < end && text[i] == '.') {
        emit('.');
        ++i;
        mantissa_digits += digits();
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        emit('e');
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) emit(text[i++]);
        if (digits() == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;

    const auto [ptr, error] = std::from_chars(text, text + out, value);
    if (ptr != text + out) return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return out_of_range_value(std::string_view(text, out));
    if (error != std::errc{}) return std::nullopt;
    return value;
}

std::optional<double> parse(std::string_view text, bool skip_commas) {
    AsciiForm form;
    if (!to_ascii_form(text, skip_commas, form)) return std::nullopt;
    return read_ascii_form(form.data(), form.size());
}

}  // namespace

std::optional<double> parse_number(std::string_view text) { return parse(text, false); }

std::optional<double> parse_number_without_commas(std::string_view text) {
    return parse(text, true);
}

std::string remove_ascii_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

}  // namespace moricca::text
