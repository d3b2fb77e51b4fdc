#pragma once
// The one definition of how shop names and patterns are normalised before they are
// compared, shared by the plain scan and the fast classifier.

#include <cstddef>
#include <string_view>

namespace moricca::rules::detail {

/// Calls `use(byte)` for every byte of `s` that survives normalisation: U+0020,
/// U+3000, "{" and TAB are dropped, everything else is kept as it is.
template <class Use>
void for_each_kept_byte(std::string_view s, Use&& use) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '{') continue;
        if (c == '\xE3' && i + 2 < s.size() && s[i + 1] == '\x80' && s[i + 2] == '\x80') {
            i += 2;
            continue;
        }
        use(static_cast<unsigned char>(c));
    }
}

}  // namespace moricca::rules::detail
