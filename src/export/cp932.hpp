#pragma once
// UTF-8 text in the Windows Japanese code page, for files that programs on Windows
// import.

#include <optional>
#include <string>
#include <string_view>

namespace moricca::exports {

/// `utf8` in CP932, or nothing when it holds a character CP932 has no code for
/// (or is not valid UTF-8). Nothing is ever replaced or dropped.
std::optional<std::string> to_cp932(std::string_view utf8);

}  // namespace moricca::exports
