#pragma once
// The options that tell an import how a statement is laid out instead of letting it
// find out: --heading-line N, --no-heading --columns ROLE,..., --encoding NAME,
// --separator tab|comma and --trailing-lines N.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cli/arguments.hpp"
#include "statements/heading.hpp"

namespace moricca::cli {

inline const std::set<std::string_view> LAYOUT_VALUE_OPTIONS = {
    "--heading-line", "--columns", "--encoding", "--separator", "--trailing-lines"};
inline const std::set<std::string_view> LAYOUT_FLAG_OPTIONS = {"--no-heading"};

/// The layout the options give, nullopt in `layout` when none was given. False with
/// `error` set when a value is not one the option takes.
bool layout_from_arguments(const Arguments& args,
                           std::optional<statements::StatementLayout>& layout, std::string& error);

}  // namespace moricca::cli
