#include "text/lower_case.hpp"

#include <unicode/uchar.h>

#include "text/unicode.hpp"

namespace moricca::text {

namespace {

// True when lower-casing may change `s`: it holds a character that changes when
// lower-cased, or a byte that is not well-formed UTF-8 (which to_lower replaces).
// Only those characters change, final sigma included, so a false answer is exact.
bool may_change(std::string_view s, std::size_t from) {
    for (std::size_t pos = from; pos < s.size();) {
        const auto lead = static_cast<unsigned char>(s[pos]);
        if (lead < 0x80) {
            if (lead >= 'A' && lead <= 'Z') return true;
            ++pos;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (pos + length > s.size() || !is_valid_utf8(s.substr(pos, length))) return true;
        const char32_t c = next_code_point(s, pos);
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED))
            return true;
    }
    return false;
}

}  // namespace

bool append_lower_if_changed(std::string_view s, std::string& out) {
    bool ascii = true;
    bool upper = false;
    std::size_t first_non_ascii = s.size();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            ascii = false;
            first_non_ascii = i;
            break;
        }
        upper |= c >= 'A' && c <= 'Z';
    }
    if (ascii) {
        if (!upper) return false;
        for (char c : s) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return true;
    }
    if (!upper && !may_change(s, first_non_ascii)) return false;
    out += to_lower(s);
    return true;
}

}  // namespace moricca::text
