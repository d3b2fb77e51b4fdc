/*
 * Turns a subcommand's arguments into a running session with its INPUT loaded. load_command_input
 * parses the options, builds a Session, which reads the definition files, and hands INPUT to
 * load_input. That either opens a project or passes a statement through import_statement, and then
 * shows the requested dataset. Messages from these steps go to standard error through report, and
 * its return value decides whether the next step runs.
 */
#include "cli/input.hpp"

#include <iostream>

#include "app/statement_layouts.hpp"
#include "cli/layout_options.hpp"
#include "text/unicode.hpp"

namespace moricca::cli {

// Only the last extension counts: "books.2024.JSON" is a project file. A file named just ".json"
// has no extension by the rules of std::filesystem and is treated as a statement.
bool is_project_file(const std::filesystem::path& input) {
    std::string extension = text::to_lower(input.extension().string());
    return extension == ".moricca" || extension == ".json";
}

Session::Session(const std::filesystem::path& dir) : app(dir, app::Console{std::cerr, std::cerr}) {
    // Messages about the definition files are printed but do not stop the session from being used.
    for (const app::Message& message : app.load_definition_files())
        std::cerr << message.text << std::endl;
}

bool report(const app::Outcome& outcome) {
    // A message is printed on success as well, so an outcome can carry a notice without counting
    // as failed.
    if (outcome.message) std::cerr << outcome.message->text << std::endl;
    return outcome.ok;
}

app::Outcome import_statement(app::Moricca& app, const std::filesystem::path& file,
                              bool add_duplicates,
                              const std::optional<statements::StatementLayout>& layout) {
    app::Result<app::StatementImport> read = app.read_statement(file, layout);
    if (!read) return read.outcome;
    // Taken before *read is moved into add_statement, after which its fields must not be relied
    // on.
    const bool shop_column_found = read->shop_column_found;
    app::Outcome outcome = app.add_statement(std::move(*read), add_duplicates);
    // A statement that was not added gets no warning, since its outcome already tells the caller
    // what happened.
    if (outcome.ok && !shop_column_found)
        std::cerr << app::no_shop_column_warning(file.filename().string()) << std::endl;
    return outcome;
}

bool load_input(Session& session, const std::filesystem::path& input,
                const std::optional<std::string>& dataset,
                const std::optional<statements::StatementLayout>& layout) {
    app::Moricca& app = session.app;
    // Both go through the window's own operations, so texts and checks are the same.
    if (is_project_file(input)) {
        if (!report(app.open_project_file(input))) return false;
    } else {
        // Success alone is not enough: without a current dataset the commands that follow would
        // have no sheet to work on.
        if (!report(import_statement(app, input, false, layout)) || !app.state().current_dataset)
            return false;
    }
    return !dataset || report(app.show_dataset(*dataset));
}

std::optional<LoadedInput> load_command_input(std::string_view command, const Invocation& call,
                                              std::set<std::string_view> value_options,
                                              std::set<std::string_view> flag_options, int& status,
                                              bool layout_options) {
    std::string error;
    // The option sets are taken by value, so adding to them leaves the caller's sets alone.
    value_options.insert("--dataset");
    if (layout_options) {
        value_options.insert(LAYOUT_VALUE_OPTIONS.begin(), LAYOUT_VALUE_OPTIONS.end());
        flag_options.insert(LAYOUT_FLAG_OPTIONS.begin(), LAYOUT_FLAG_OPTIONS.end());
    }
    std::optional<Arguments> args = parse_arguments(call.args, value_options, flag_options, error);
    const std::string name(command);
    if (!args) {
        status = usage_error(name + ": " + error);
        return std::nullopt;
    }
    if (args->positional.size() != 1) {
        status = usage_error(name + ": give exactly one INPUT");
        return std::nullopt;
    }
    std::optional<statements::StatementLayout> layout;
    // Without layout_options the layout stays unset and the layout options are not looked at. That
    // matters for --columns, which run_export takes as column indexes while the layout options
    // take it as roles.
    if (layout_options && !layout_from_arguments(*args, layout, error)) {
        status = usage_error(name + ": " + error);
        return std::nullopt;
    }
    // Session cannot be copied, so it is held by pointer. LoadedInput can then be moved out while
    // references to its app stay valid. args has been moved from here on, so the next lines read
    // loaded.args.
    LoadedInput loaded{std::move(*args), std::make_unique<Session>(call.dir)};
    if (!load_input(*loaded.session, loaded.args.positional.front(), loaded.args.value("--dataset"),
                    layout)) {
        status = EXIT_FAILED;
        return std::nullopt;
    }
    return loaded;
}

}  // namespace moricca::cli
