// moricca-cli merge INPUT... [-o PROJECT]: every input imported or opened as the
// window does, then the overview's merge of every dataset it lists.
#include <iostream>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "cli/sheet_output.hpp"
#include "datasets/merge.hpp"

namespace moricca::cli {

int run_merge(const Invocation& call) {
    std::string error;
    auto arguments = parse_arguments(call.args, {"-o"}, {}, error);
    if (!arguments) return usage_error("merge: " + error);
    if (arguments->positional.empty()) return usage_error("merge: no input given");

    Session session(call.dir);
    app::Moricca& app = session.app;
    for (const auto& input : arguments->positional) {
        if (!load_input(session, input, std::nullopt)) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
    }

    // Every line of the overview selected: the datasets whose names do not begin with "_".
    std::vector<std::string> names;
    for (const auto& line : datasets::overview_lines(app.state().datasets))
        names.push_back(line.name);
    if (!report(app.merge_selected_datasets(std::move(names)))) return EXIT_FAILED;

    if (std::optional<std::string> output = arguments->value("-o")) {
        if (!report(app.save_project_as(*output))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
        return EXIT_OK;
    }
    return write_sheet(app);
}

}  // namespace moricca::cli
