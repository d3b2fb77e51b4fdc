// moricca-cli: batch work over the same core as the window.
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "app/about.hpp"
#include "app/app_dir.hpp"
#include "app/reasons.hpp"
#include "cli/commands.hpp"
#include "cli/usage.hpp"

namespace {

// Usage asked for by `help [COMMAND]`, `--help` or `-h`: on standard output, exit 0.
int print_usage(std::string_view command) {
    std::cout << moricca::cli::usage_text(command) << std::flush;
    return moricca::cli::EXIT_OK;
}

}  // namespace

// Picks the subcommand from argv[1], takes --dir out of the rest and passes what is left to the
// handler, whose return value becomes the exit status. The command has to come first: "--dir X
// import" fails because "--dir" is looked up as a command.
int main(int argc, char** argv) {
    using namespace moricca::cli;
    const std::map<std::string, int (*)(const Invocation&)> commands = {
        {"import", run_import}, {"show", run_show},     {"rules", run_rules},
        {"prompt", run_prompt}, {"ai", run_ai},         {"merge", run_merge},
        {"tidy", run_tidy},     {"export", run_export}, {"suggest", run_suggest},
        {"year", run_year},     {"learn", run_learn},   {"inspect", run_inspect}};
    if (argc < 2) return usage_error("no command given");
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") return print_usage({});
    if (first == "--version") {
        std::cout << "moricca-cli " << moricca::app::version() << std::endl;
        return EXIT_OK;
    }
    if (first == "help") {
        set_usage_command("help");
        if (argc == 2) return print_usage({});
        if (argc > 3) return usage_error("help takes one command");
        if (!is_command(argv[2])) return usage_error(std::string("unknown command: ") + argv[2]);
        return print_usage(argv[2]);
    }
    auto command = commands.find(first);
    if (command == commands.end()) return usage_error("unknown command: " + first);
    set_usage_command(first);
    // Looks through all arguments before any is interpreted, so a help option anywhere wins, even
    // beside a wrong --dir or in the place of an option's value, as in "import -o -h".
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return print_usage(first);
    }

    Invocation call;
    call.dir = moricca::app::executable_dir();
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dir") {
            if (i + 1 >= argc) return usage_error("--dir needs a folder");
            // Steps over the folder as well, so neither word reaches the subcommand's own parser,
            // which would count the folder as an input. Given twice, the last --dir holds, though
            // each folder is checked.
            call.dir = argv[++i];
            std::error_code error;
            // The overload with an error code returns false instead of throwing when the path
            // cannot be examined. That is needed because this loop runs outside the try block
            // below.
            if (!std::filesystem::is_directory(call.dir, error))
                return usage_error("--dir is not a folder: " + call.dir.string());
        } else {
            call.args.push_back(std::move(arg));
        }
    }
    // Exceptions a subcommand lets through end as one line on standard error and EXIT_FAILED
    // rather than terminating the program.
    try {
        return command->second(call);
    } catch (const std::exception& e) {
        std::cerr << moricca::app::reason(e) << std::endl;
        return EXIT_FAILED;
    }
}
