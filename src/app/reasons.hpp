#pragma once
// The reasons a user reads when something fails, in the program's own words. Every
// failure that reaches a message box, the status line or the console is turned
// into its text here, so all of them are kept in one place.

#include <exception>
#include <string>

namespace moricca::app {

/// The user's text for a failure raised by the core.
std::string reason(const std::exception& error);
std::string reason(const std::exception_ptr& error);

}  // namespace moricca::app
