// moricca-cli import: statements through the window's own import, the store as a project.
#include <iostream>
#include <optional>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "cli/layout_options.hpp"
#include "datasets/project_file.hpp"
#include "text/clock.hpp"

namespace moricca::cli {

// All argument checks come before the Session is built, so a usage error reads no definition files
// and imports nothing. The positional files then go into one store in the order given, and that
// store is written once at the end.
int run_import(const Invocation& call) {
    std::string error;
    // A local copy, since the layout options are added to the shared constant's values here.
    std::set<std::string_view> values = {"--duplicates", "-o"};
    values.insert(LAYOUT_VALUE_OPTIONS.begin(), LAYOUT_VALUE_OPTIONS.end());
    auto arguments = parse_arguments(call.args, values, LAYOUT_FLAG_OPTIONS, error);
    if (!arguments) return usage_error("import: " + error);
    std::optional<statements::StatementLayout> layout;
    if (!layout_from_arguments(*arguments, layout, error)) return usage_error("import: " + error);
    if (arguments->positional.empty()) return usage_error("import: no file given");
    std::string duplicates = arguments->value("--duplicates").value_or("skip");
    if (duplicates != "skip" && duplicates != "add")
        return usage_error("import: --duplicates must be skip or add, not " + duplicates);
    std::optional<std::string> output = arguments->value("-o");

    Session session(call.dir);
    app::Moricca& app = session.app;

    // One failed file does not end the loop. With three files of which the second fails, the first
    // and third are still imported and the store is still written, but the exit status is
    // EXIT_FAILED.
    bool failed = false;
    for (const auto& file : arguments->positional) {
        // A failure prints its box's text; otherwise the status line tells.
        if (report(import_statement(app, file, duplicates == "add", layout)))
            std::cerr << app.status().text << std::endl;
        else
            failed = true;
    }

    if (output) {
        if (!report(app.save_project_as(*output))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
    } else {
        // Standard output carries just the project text; status lines went to standard error, so
        // the output can be redirected into a file.
        std::cout << datasets::project_file_text(app.state().datasets, text::iso_local_now())
                  << std::flush;
    }
    return failed ? EXIT_FAILED : EXIT_OK;
}

}  // namespace moricca::cli
