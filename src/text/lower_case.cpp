#include "text/lower_case.hpp"

#include <unicode/uchar.h>

#include "text/unicode.hpp"

namespace moricca::text {

namespace {

// True when lower-casing changes something from byte `from` on, which starts a
// code point: there is a character that changes when lower-cased, or a byte that is
// not well-formed UTF-8 (which to_lower replaces). Only those characters change,
// final sigma included, so a false answer is exact.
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

LowerCaseChange lower_case_change(std::string_view s) {
    bool upper = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80)
            return upper || may_change(s, i) ? LowerCaseChange::other : LowerCaseChange::none;
        upper |= c >= 'A' && c <= 'Z';
    }
    return upper ? LowerCaseChange::ascii_letters : LowerCaseChange::none;
}

bool append_lower_if_changed(std::string_view s, std::string& out) {
    switch (lower_case_change(s)) {
        case LowerCaseChange::none:
            return false;
        case LowerCaseChange::ascii_letters: {
            const std::size_t start = out.size();
            out.append(s);
            for (std::size_t i = start; i < out.size(); ++i)
                if (out[i] >= 'A' && out[i] <= 'Z')
                    out[i] = static_cast<char>(out[i] + ('a' - 'A'));
            return true;
        }
        case LowerCaseChange::other:
            break;
    }
    out += to_lower(s);
    return true;
}

}  // namespace moricca::text
