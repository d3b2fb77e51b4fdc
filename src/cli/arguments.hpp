#pragma once
// Parsing the arguments of a subcommand.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::cli {

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;  ///< options that take a value
    std::set<std::string, std::less<>> flags;                ///< options given without one

    std::optional<std::string> value(std::string_view option) const {
        auto it = values.find(option);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool flag(std::string_view option) const { return flags.contains(option); }
};

/// Splits `args` into positional arguments, `value_options` (each followed by its
/// value) and `flag_options`. Returns nullopt with `error` set on an unknown option,
/// a missing value or an option given twice.
std::optional<Arguments> parse_arguments(const std::vector<std::string>& args,
                                         const std::set<std::string_view>& value_options,
                                         const std::set<std::string_view>& flag_options,
                                         std::string& error);

}  // namespace moricca::cli
