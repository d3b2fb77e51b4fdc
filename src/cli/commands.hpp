#pragma once
// The subcommands of moricca-cli. Each returns the exit status: 0 success,
// 1 a failed input, 2 a usage error.

#include <filesystem>
#include <string>
#include <vector>

namespace moricca::cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

/// Arguments after the subcommand name, and the folder of the definition files.
struct Invocation {
    std::vector<std::string> args;
    std::filesystem::path dir;  ///< from --dir, else the executable's folder
};

int run_import(const Invocation& call);
int run_show(const Invocation& call);
int run_rules(const Invocation& call);
int run_prompt(const Invocation& call);
int run_ai(const Invocation& call);
int run_merge(const Invocation& call);
int run_tidy(const Invocation& call);
int run_export(const Invocation& call);
/// `export journal`: the arguments after "journal".
int run_export_journal(const Invocation& call);
int run_suggest(const Invocation& call);
int run_learn(const Invocation& call);
int run_inspect(const Invocation& call);
int run_year(const Invocation& call);

/// Prints a usage error on standard error and returns EXIT_USAGE.
int usage_error(const std::string& message);

}  // namespace moricca::cli
