#pragma once
// Lower-casing many texts quickly: most cells (Japanese names, lower-case words,
// digits) are already lower case, and those cost one scan and no copy.

#include <string>
#include <string_view>

namespace moricca::text {

/// What full lower-casing (to_lower) does to a text.
enum class LowerCaseChange {
    none,           ///< nothing: the text is its own lower-case form
    ascii_letters,  ///< the text is ASCII and only its letters A–Z change, to a–z
    other,          ///< anything else: only to_lower gives the lower-case form
};

/// Tells, with one scan and without ICU for ASCII, what lower-casing does to `s`.
LowerCaseChange lower_case_change(std::string_view s);

/// When the full lower-case form of `s` (exactly what to_lower gives) differs from
/// `s`, appends it to `out` and returns true; otherwise leaves `out` alone and
/// returns false.
bool append_lower_if_changed(std::string_view s, std::string& out);

}  // namespace moricca::text
