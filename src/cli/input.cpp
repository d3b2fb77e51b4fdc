#include "cli/input.hpp"

#include <iostream>

#include "text/unicode.hpp"

namespace moricca::cli {

bool is_project_file(const std::filesystem::path& input) {
    std::string extension = text::to_lower(input.extension().string());
    return extension == ".moricca" || extension == ".json";
}

Session::Session(const std::filesystem::path& dir) : app(dir, app::Console{std::cerr, std::cerr}) {
    for (const app::Message& message : app.load_definition_files())
        std::cerr << message.text << std::endl;
}

bool report(const app::Outcome& outcome) {
    if (outcome.message) std::cerr << outcome.message->text << std::endl;
    return outcome.ok;
}

app::Outcome import_statement(app::Moricca& app, const std::filesystem::path& file,
                              bool add_duplicates) {
    app::Result<app::StatementImport> read = app.read_statement(file);
    if (!read) return read.outcome;
    return app.add_statement(std::move(*read), add_duplicates);
}

bool load_input(Session& session, const std::filesystem::path& input,
                const std::optional<std::string>& dataset) {
    app::Moricca& app = session.app;
    // Both go through the window's own operations, so texts and checks are the same.
    if (is_project_file(input)) {
        if (!report(app.open_project_file(input))) return false;
    } else {
        if (!report(import_statement(app, input, false)) || !app.state().current_dataset)
            return false;
    }
    return !dataset || report(app.show_dataset(*dataset));
}

std::optional<LoadedInput> load_command_input(std::string_view command, const Invocation& call,
                                              std::set<std::string_view> value_options,
                                              const std::set<std::string_view>& flag_options,
                                              int& status) {
    std::string error;
    value_options.insert("--dataset");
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
    LoadedInput loaded{std::move(*args), std::make_unique<Session>(call.dir)};
    if (!load_input(*loaded.session, loaded.args.positional.front(),
                    loaded.args.value("--dataset"))) {
        status = EXIT_FAILED;
        return std::nullopt;
    }
    return loaded;
}

}  // namespace moricca::cli
