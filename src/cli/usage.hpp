#pragma once
// The usage lines of every moricca-cli command, shared by help and usage errors.

#include <string>
#include <string_view>

namespace moricca::cli {

/// True when `name` is a command of moricca-cli (help included).
bool is_command(std::string_view name);

/// The usage lines of `command`, or of every command when `command` is empty or
/// unknown, each ending in a line break, the first after "usage: ".
std::string usage_text(std::string_view command = {});

/// Names the command whose usage lines a later usage error shows.
void set_usage_command(std::string_view command);

}  // namespace moricca::cli
