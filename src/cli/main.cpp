// moricca-cli: batch work over the same core as the window.
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <system_error>

#include "app/app_dir.hpp"
#include "app/reasons.hpp"
#include "cli/commands.hpp"

namespace moricca::cli {

int usage_error(const std::string& message) {
    std::cerr
        << "moricca-cli: " << message << "\n"
        << "usage: moricca-cli import FILE... [--dir DIR] [--duplicates skip|add] [-o PROJECT]"
           " [LAYOUT]\n"
        << "       moricca-cli show INPUT [--dataset NAME] [--sort INDEX [--desc]] [LAYOUT]"
           " [--dir DIR]\n"
        << "       moricca-cli inspect FILE [LAYOUT] [--dir DIR]\n"
        << "       moricca-cli rules [--dir DIR]\n"
        << "       moricca-cli prompt INPUT [--dataset NAME] [--dir DIR]\n"
        << "       moricca-cli ai INPUT --model MODEL|local [--base-url URL] [--batch-size N]\n"
        << "                      [--dataset NAME] [--approve-all [--approve-new-accounts]]\n"
        << "                      [--forget-declined] [--dir DIR]\n"
        << "       moricca-cli ai --forget-declined [--dir DIR]\n"
        << "       moricca-cli merge INPUT... [-o PROJECT] [--dir DIR]\n"
        << "       moricca-cli tidy [--dir DIR]\n"
        << "       moricca-cli export sheet|columns|summary INPUT [--dataset NAME] [--columns LIST]"
           " [-o OUT] [--dir DIR]\n"
        << "       moricca-cli export journal INPUT --format yayoi|mf|freee|hledger --counter "
           "ACCOUNT\n"
        << "                      [--dataset NAME] [--with NAME=ACCOUNT,...] [--unclassified "
           "skip|ACCOUNT]\n"
        << "                      [--year YYYY] [--allow-skipped] [--split] [-o OUT] [--dir DIR]\n"
        << "       moricca-cli suggest INPUT [--dataset NAME] [--dir DIR]\n"
        << "       moricca-cli learn --account NAME FRAGMENT... [--force] [--dir DIR]\n"
        << "LAYOUT: [--heading-line N] [--no-heading --columns ROLE,...] [--encoding NAME]\n"
        << "        [--separator tab|comma] [--trailing-lines N]" << std::endl;
    return EXIT_USAGE;
}

}  // namespace moricca::cli

int main(int argc, char** argv) {
    using namespace moricca::cli;
    const std::map<std::string, int (*)(const Invocation&)> commands = {
        {"import", run_import}, {"show", run_show},      {"rules", run_rules},
        {"prompt", run_prompt}, {"ai", run_ai},          {"merge", run_merge},
        {"tidy", run_tidy},     {"export", run_export},  {"suggest", run_suggest},
        {"learn", run_learn},   {"inspect", run_inspect}};
    if (argc < 2) return usage_error("no command given");
    auto command = commands.find(argv[1]);
    if (command == commands.end()) return usage_error(std::string("unknown command: ") + argv[1]);

    Invocation call;
    call.dir = moricca::app::executable_dir();
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dir") {
            if (i + 1 >= argc) return usage_error("--dir needs a folder");
            call.dir = argv[++i];
            std::error_code error;
            if (!std::filesystem::is_directory(call.dir, error))
                return usage_error("--dir is not a folder: " + call.dir.string());
        } else {
            call.args.push_back(std::move(arg));
        }
    }
    try {
        return command->second(call);
    } catch (const std::exception& e) {
        std::cerr << moricca::app::reason(e) << std::endl;
        return EXIT_FAILED;
    }
}
