// moricca-cli rules: the rule set the program would use, as one JSON object.
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/moricca.hpp"
#include "cli/commands.hpp"
#include "rules/rule_file.hpp"

namespace moricca::cli {

int run_rules(const Invocation& call) {
    if (!call.args.empty()) return usage_error("rules: unexpected argument: " + call.args.front());
    // The reader's console lines go to standard error; standard output is the JSON.
    app::Moricca app(call.dir, app::Console{std::cerr, std::cerr});
    app.load_kamoku_file();

    std::cout << rules::rule_set_json(app.state().kamoku_data).dump(2, ' ', false) << '\n';
    std::cout.flush();
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
