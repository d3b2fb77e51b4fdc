// moricca-cli prompt INPUT [--dataset NAME]: the exact prompt the AI request would send.
#include <iostream>

#include "ai/prompt.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

int run_prompt(const Invocation& call) {
    std::string error;
    auto args = parse_arguments(call.args, {"--dataset"}, {}, error);
    if (!args) return usage_error("prompt: " + error);
    if (args->positional.size() != 1) return usage_error("prompt: give exactly one INPUT");

    Session session(call.dir);
    app::Moricca& app = session.app;
    if (!load_input(session, args->positional.front(), args->value("--dataset")))
        return EXIT_FAILED;
    if (!app.current_dataset || app.current_dataset->empty()) {
        std::cerr << "データセットを選択してください" << std::endl;
        return EXIT_FAILED;
    }
    std::vector<std::string> shops = app.extract_unclassified_shops();
    if (shops.empty()) {
        std::cerr << "未分類の項目はありません" << std::endl;
        return EXIT_OK;
    }
    std::cout << ai::build_prompt(app.kamoku_data, app.KAMOKU_SYMBOLS, shops) << std::flush;
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
