#pragma once
// Lower-casing many texts quickly: most cells (Japanese names, lower-case words,
// digits) are already lower case, and those cost one scan and no copy.

#include <string>
#include <string_view>

namespace moricca::text {

/// When the full lower-case form of `s` (exactly what to_lower gives) differs from
/// `s`, appends it to `out` and returns true; otherwise leaves `out` alone and
/// returns false. ASCII is lowered without ICU.
bool append_lower_if_changed(std::string_view s, std::string& out);

}  // namespace moricca::text
