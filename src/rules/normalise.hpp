#pragma once
// The one definition of how shop names and patterns are normalised before they are
// compared, shared by the plain scan and the fast classifier.

#include <cstddef>
#include <string_view>

namespace moricca::rules::detail {

/// True for the characters normalisation drops: U+0020, U+3000, "{" and TAB.
constexpr bool is_dropped(char32_t c) {
    return c == U' ' || c == U'\u3000' || c == U'{' || c == U'\t';
}

/// Calls `use(byte)` for every byte of `s` that survives normalisation.
template <class Use>
void for_each_kept_byte(std::string_view s, Use&& use) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (is_dropped(static_cast<unsigned char>(c))) continue;
        // U+3000 is the one dropped character outside ASCII.
        if (c == '\xE3' && i + 2 < s.size() && s[i + 1] == '\x80' && s[i + 2] == '\x80') {
            i += 2;
            continue;
        }
        use(static_cast<unsigned char>(c));
    }
}

}  // namespace moricca::rules::detail
