#pragma once
// Runs the built moricca-cli and captures what it writes.

#include <filesystem>
#include <string>
#include <vector>

namespace moricca::testing {

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

/// Runs moricca-cli with `args` (no shell involved), standard input closed.
CliResult run_cli(const std::vector<std::string>& args);

}  // namespace moricca::testing
