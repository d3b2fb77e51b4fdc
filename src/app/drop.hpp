#pragma once
// The text a file drop delivers: dropped paths separated by white space, a path
// holding white space wrapped in one pair of braces.

#include <string>
#include <string_view>
#include <vector>

namespace moricca::app {

/// Splits a drop payload into its items, in order. Outside braces, runs of white
/// space separate items; an item wrapped in braces is taken whole without them.
std::vector<std::string> split_drop_payload(std::string_view payload);

/// True when `path`, lower-cased, ends with ".csv".
bool is_csv_path(std::string_view path);

/// The items of a payload to import, in order: each item without "{" and "}" at
/// either end, kept when it names a .csv file.
std::vector<std::string> csv_paths_from_drop(std::string_view payload);

}  // namespace moricca::app
