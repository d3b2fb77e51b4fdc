#include "text/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>

namespace moricca::text {

bool is_white_space(char32_t c) { return u_isspace(static_cast<UChar32>(c)) != 0; }

bool is_valid_utf8(std::string_view s) { return valid_utf8_prefix(s) == s.size(); }

std::size_t valid_utf8_prefix(std::string_view s) {
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* p = begin;
    const auto* end = p + s.size();
    char32_t code_point;
    while (p < end) {
        // Runs of ASCII are skipped eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        // Japanese text is mostly three-byte characters whose lead byte alone rules
        // out overlongs and surrogates (not E0 or ED): they need only their trail bytes
        // checked.
        while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && p[0] != 0xE0 && p[0] != 0xED &&
               (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
            p += 3;
        if (p == end) break;
        std::size_t length = decode_utf8(p, end, code_point);
        if (length == 0) break;
        p += length;
    }
    return static_cast<std::size_t>(p - begin);
}

std::string make_valid_utf8(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    char32_t code_point;
    while (p < end) {
        std::size_t len = decode_utf8(p, end, code_point);
        if (len == 0) {
            out += "\uFFFD";
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), len);
        p += len;
    }
    return out;
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    char32_t code_point;
    std::size_t length = decode_utf8(p + pos, p + s.size(), code_point);
    if (length == 0) {
        code_point = 0xFFFD;
        length = 1;
    }
    pos += length;
    return code_point;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {
// Length in bytes of the white-space character that ends at `end`, or 0.
std::size_t trailing_space_length(std::string_view s, std::size_t end) {
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return 0;
    --start;
    std::size_t pos = start;
    return is_white_space(next_code_point(s, pos)) ? end - start : 0;
}
}  // namespace

std::string_view strip(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t pos = begin;
        if (!is_white_space(next_code_point(s, pos))) break;
        begin = pos;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t len = trailing_space_length(s, end);
        if (len == 0) break;
        end -= len;
    }
    return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        auto c = static_cast<unsigned char>(s[pos]);
        if (c > 0x20 && c < 0x7F) return false;  // fast path for visible ASCII
        if (!is_white_space(next_code_point(s, pos))) return false;
    }
    return true;
}

std::string to_lower(std::string_view s) {
    auto u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

int digit_value(char32_t c) { return u_charDigitValue(static_cast<UChar32>(c)); }

std::string_view first_code_points(std::string_view s, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < s.size(); ++i) next_code_point(s, pos);
    return s.substr(0, std::min(pos, s.size()));
}

std::string shorten(std::string_view s, std::size_t count) {
    std::string_view head = first_code_points(s, count);
    if (head.size() == s.size()) return std::string(s);
    return std::string(head) + "…(省略)";
}

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view skip_bom(std::string_view s) {
    return s.starts_with("\xEF\xBB\xBF") ? s.substr(3) : s;
}

std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        lines.push_back(s.substr(start, i - start));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(from, start)) != std::string_view::npos;
         start = hit + from.size()) {
        out.append(s.substr(start, hit - start));
        out.append(to);
    }
    out.append(s.substr(start));
    return out;
}

}  // namespace moricca::text
