// moricca-cli tidy: the rule file tidy-up; running the command is the answer yes.
#include <iostream>

#include "app/moricca.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

int run_tidy(const Invocation& call) {
    if (!call.args.empty()) return usage_error("tidy: unexpected argument: " + call.args.front());
    // Console lines go to standard error with the outcome.
    app::Moricca app(call.dir, app::Console{std::cerr, std::cerr});
    const app::Outcome outcome = app.tidy_rule_file();
    if (!outcome) {
        report(outcome);
        return EXIT_FAILED;
    }
    std::cerr << app.status().text << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
