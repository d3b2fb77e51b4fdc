#pragma once
// What the program says about itself: its version, when it was built and the
// licences of what it ships with.

#include <string>
#include <string_view>
#include <vector>

namespace moricca::app {

/// The program's version ("0.1.0"), set by the build.
std::string_view version();

/// The day this program was built, as YYYY-MM-DD.
std::string build_date();

/// A library the program ships with, and its licence.
struct ShippedLibrary {
    std::string_view name;
    std::string_view licence;
};

/// Every library the program ships with, in the order "Moriccaについて" lists them.
const std::vector<ShippedLibrary>& shipped_libraries();

/// The text of "Moriccaについて": version, build date, the program's licence and the
/// shipped libraries' licences, one per line.
std::string about_text();

}  // namespace moricca::app
