#pragma once
// Local date and time texts.

#include <string>

namespace moricca::text {

/// Local time as "YYYY-MM-DDTHH:MM:SS.ffffff", the fraction left out when the
/// microseconds are zero, with no zone offset.
std::string iso_local_now();

/// Local time formatted with strftime directives ("%Y-%m-%d %H:%M").
std::string local_now(const char* format);

}  // namespace moricca::text
