// moricca-cli prompt INPUT [--dataset NAME]: the exact prompt the AI request would send.
#include <iostream>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

int run_prompt(const Invocation& call) {
    int status = EXIT_OK;
    std::optional<LoadedInput> input = load_command_input("prompt", call, {}, {}, status);
    if (!input) return status;
    app::Moricca& app = input->app();
    // The request's own checks, with a model chosen so that only the data is checked.
    app.set_ai_model(app::AI_MODELS.front());
    app::Result<app::AiRequest> prepared = app.prepare_ai_request();
    if (!prepared) return report(prepared.outcome) ? EXIT_OK : EXIT_FAILED;
    std::cout << prepared->request.prompt << std::flush;
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
