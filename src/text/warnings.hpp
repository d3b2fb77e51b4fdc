#pragma once
// How a step reports a failure it survives, without knowing the user's words for it.

#include <exception>
#include <functional>
#include <string_view>

namespace moricca::text {

/// Called with the opening of a console line (such as "警告: …に失敗: ") and the
/// failure; the application writes the line with the failure in its own words.
using Warn = std::function<void(std::string_view opening, const std::exception& failure)>;

}  // namespace moricca::text
