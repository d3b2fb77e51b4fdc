#include "text/json_sax.hpp"

#include <charconv>
#include <cmath>

#include "text/unicode.hpp"

namespace moricca::text::json_sax_detail {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// The four hex digits after "\u" at `p`, or -1.
long read_code_unit(const char* p, const char* end) {
    if (end - p < 4) return -1;
    long unit = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(p[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

Token Lexer::scan_escaped_string(const char* special) {
    string_.clear();
    const char* p = p_;
    while (true) {
        if (special == end_ || static_cast<unsigned char>(*special) < 0x20) return Token::error;
        string_.append(p, special);
        if (*special == '"') {
            p_ = special + 1;
            return Token::value_string;
        }
        // A backslash.
        p = special + 1;
        if (p == end_) return Token::error;
        switch (*p++) {
            case '"':
                string_ += '"';
                break;
            case '\\':
                string_ += '\\';
                break;
            case '/':
                string_ += '/';
                break;
            case 'b':
                string_ += '\b';
                break;
            case 'f':
                string_ += '\f';
                break;
            case 'n':
                string_ += '\n';
                break;
            case 'r':
                string_ += '\r';
                break;
            case 't':
                string_ += '\t';
                break;
            case 'u': {
                long unit = read_code_unit(p, end_);
                if (unit < 0) return Token::error;
                p += 4;
                char32_t code_point = static_cast<char32_t>(unit);
                if (unit >= 0xDC00 && unit <= 0xDFFF) return Token::error;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate is followed by an escaped low one.
                    if (end_ - p < 2 || p[0] != '\\' || p[1] != 'u') return Token::error;
                    long low = read_code_unit(p + 2, end_);
                    if (low < 0xDC00 || low > 0xDFFF) return Token::error;
                    p += 6;
                    code_point =
                        static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                }
                append_utf8(string_, code_point);
                break;
            }
            default:
                return Token::error;
        }
        special = find_special(p);
    }
}

Token Lexer::scan_number(const char* start) {
    const char* p = start;
    bool negative = *p == '-';
    if (negative) ++p;
    if (p == end_ || !is_digit(*p)) return Token::error;
    if (*p++ != '0')
        while (p != end_ && is_digit(*p)) ++p;
    bool is_float = false;
    if (p != end_ && *p == '.') {
        is_float = true;
        if (++p == end_ || !is_digit(*p)) return Token::error;
        while (p != end_ && is_digit(*p)) ++p;
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
        is_float = true;
        if (++p != end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !is_digit(*p)) return Token::error;
        while (p != end_ && is_digit(*p)) ++p;
    }
    p_ = p;

    // Integers that do not fit are read as floating-point numbers.
    if (!is_float) {
        if (negative) {
            if (std::from_chars(start, p, integer_).ec == std::errc{}) return Token::value_integer;
        } else {
            if (std::from_chars(start, p, unsigned_).ec == std::errc{})
                return Token::value_unsigned;
        }
    }
    number_text_.assign(start, p);
    auto [end, ec] = std::from_chars(start, p, float_);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: a value too small is read as zero and one too
        // large is refused; nlohmann's own reading of the token decides which.
        auto value = nlohmann::ordered_json::parse(start, p, nullptr, false);
        if (!value.is_number_float()) return Token::error;
        float_ = value.get<double>();
    } else if (ec != std::errc{} || end != p) {
        return Token::error;
    }
    return std::isfinite(float_) ? Token::value_float : Token::error;
}

}  // namespace moricca::text::json_sax_detail
