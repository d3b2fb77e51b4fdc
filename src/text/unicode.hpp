#pragma once
// Unicode helpers over UTF-8 std::string. Comparing the bytes of valid UTF-8 texts
// compares their code points, so plain std::string ordering is code-point ordering.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::text {

/// True for every character the system treats as white space (U+3000, U+00A0,
/// U+0085 and U+001C–U+001F included; U+200B and U+FEFF excluded).
bool is_white_space(char32_t c);

/// Decodes the UTF-8 sequence at `p` (`p < end`): returns its length in bytes and
/// sets `code_point`, or returns 0 when the bytes there are not well-formed UTF-8
/// (overlong, surrogate, past U+10FFFF or cut short). The one UTF-8 decoder of the
/// program; inline because the hash and the validators run it per character.
inline std::size_t decode_utf8(const unsigned char* p, const unsigned char* end,
                               char32_t& code_point) {
    const unsigned char c = *p;
    if (c < 0x80) {
        code_point = c;
        return 1;
    }
    auto trail = [&](std::ptrdiff_t i) { return end - p > i && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
        if (!trail(1)) return 0;
        code_point = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (!trail(1) || !trail(2)) return 0;
        char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        code_point = cp;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!trail(1) || !trail(2) || !trail(3)) return 0;
        char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                      (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        code_point = cp;
        return 4;
    }
    return 0;
}

/// True when `s` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view s);

/// The length of the longest start of `s` that is well-formed UTF-8: the offset of
/// the first byte that does not begin a well-formed sequence, or s.size().
std::size_t valid_utf8_prefix(std::string_view s);

/// `s` with every byte that does not start a well-formed UTF-8 sequence replaced by
/// U+FFFD, for texts from outside (replies, library messages) shown to the user.
std::string make_valid_utf8(std::string_view s);

/// Decodes the code point at `pos` and advances `pos` past it; a malformed byte
/// reads as U+FFFD and is passed alone.
char32_t next_code_point(std::string_view s, std::size_t& pos);

/// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);

/// `s` without white space at either end.
std::string_view strip(std::string_view s);

/// True when `s` holds nothing but white space (or nothing at all).
bool is_blank(std::string_view s);

/// Full Unicode lower-casing (locale-independent).
std::string to_lower(std::string_view s);

/// The decimal value 0–9 of any Unicode decimal digit, or -1.
int digit_value(char32_t c);

/// The first `count` code points of `s` (all of it when shorter).
std::string_view first_code_points(std::string_view s, std::size_t count);

/// The longest text from outside (a reply, a library's message, a name read from a
/// file) that the status line or a message box shows, in code points.
inline constexpr std::size_t MAX_SHOWN_CODE_POINTS = 2000;

/// `s` whole when it has at most `count` code points, else its first `count` code
/// points followed by "…(省略)".
std::string shorten(std::string_view s, std::size_t count = MAX_SHOWN_CODE_POINTS);

/// Number of code points in valid UTF-8.
std::size_t code_point_count(std::string_view s);

/// `s` without a UTF-8 byte-order mark at its very start.
std::string_view skip_bom(std::string_view s);

/// Splits text into lines; CR LF, LF and a lone CR each end a line. A final line
/// break does not start another (empty) line.
std::vector<std::string_view> split_lines(std::string_view s);

/// True when `s` starts with `prefix` / ends with `suffix`.
inline bool starts_with(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}
inline bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

/// Replaces every occurrence of `from` (non-empty) by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace moricca::text
