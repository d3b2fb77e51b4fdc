// moricca-cli import: statements through the window's own import, the store as a project.
#include <iostream>
#include <optional>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "datasets/project_file.hpp"
#include "text/clock.hpp"

namespace moricca::cli {

int run_import(const Invocation& call) {
    std::string error;
    auto arguments = parse_arguments(call.args, {"--duplicates", "-o"}, {}, error);
    if (!arguments) return usage_error("import: " + error);
    if (arguments->positional.empty()) return usage_error("import: no file given");
    std::string duplicates = arguments->value("--duplicates").value_or("skip");
    if (duplicates != "skip" && duplicates != "add")
        return usage_error("import: --duplicates must be skip or add, not " + duplicates);
    std::optional<std::string> output = arguments->value("-o");

    Session session(call.dir);
    CliDialogs& dialogs = session.dialogs;
    app::Moricca& app = session.app;
    dialogs.yes_no_answer = duplicates == "add";

    bool failed = false;
    for (const auto& file : arguments->positional) {
        dialogs.error_shown = false;
        app.load_csv_file(file);
        // An error box has printed its own line; otherwise the status line tells.
        if (dialogs.error_shown)
            failed = true;
        else
            std::cerr << app.status().text << std::endl;
    }

    try {
        if (output)
            datasets::write_project_file(*output, app.datasets);
        else
            std::cout << datasets::project_file_text(app.datasets, text::iso_local_now())
                      << std::flush;
    } catch (const std::exception& e) {
        std::cerr << "moricca-cli: " << e.what() << std::endl;
        return EXIT_FAILED;
    }
    return failed ? EXIT_FAILED : EXIT_OK;
}

}  // namespace moricca::cli
