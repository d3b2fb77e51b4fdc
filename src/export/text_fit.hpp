#pragma once
// Texts made to fit the files accounting programs import: characters the file
// cannot hold replaced by visible look-alikes, and texts cut to a width.

#include <cstddef>
#include <string>

namespace moricca::exports {

/// Replaces every control character (line breaks and tabs included) by a space;
/// true when something was replaced.
bool replace_controls(std::string& text);

/// replace_controls, and ";" (which starts a comment in hledger) by "；".
bool replace_for_hledger(std::string& text);

/// Replaces every character CP932 has no code for: by its NFKC form when CP932 has
/// that (Ⅻ stays, ﬁ becomes fi), else by its letters without accents (É → E), else by
/// a look-alike from a short table (𠮷 → 吉, € → EUR), else by "〓". True when
/// something was replaced.
bool replace_outside_cp932(std::string& text);

/// Half-width places of `text` in CP932: one for ASCII and half-width katakana, two
/// for any other character.
std::size_t cp932_width(const std::string& text);

/// Cuts `text` after the last whole character that keeps cp932_width within
/// `limit`; true when it was cut.
bool cut_to_width(std::string& text, std::size_t limit);

}  // namespace moricca::exports
