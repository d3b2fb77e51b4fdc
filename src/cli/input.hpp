#pragma once
// What every subcommand shares: the application object over the definition files,
// loading the INPUT argument as the window imports a statement or opens a project,
// and turning outcomes into lines on standard error.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/moricca.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"

namespace moricca::cli {

/// An application object over the definition files of `dir`, started up as the
/// window starts. Console lines go to standard error, so standard output carries
/// only what the command prints.
struct Session {
    explicit Session(const std::filesystem::path& dir);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    app::Moricca app;
};

/// Writes the message an outcome carries on standard error; returns whether it succeeded.
bool report(const app::Outcome& outcome);

/// True for a project file name (".moricca" or ".json", in any case).
bool is_project_file(const std::filesystem::path& input);

/// Imports one statement file as the window does, laid out as `layout` says when given;
/// a duplicate is added only when `add_duplicates` is true. A statement without a shop
/// column is imported with a warning on standard error.
app::Outcome import_statement(app::Moricca& app, const std::filesystem::path& file,
                              bool add_duplicates,
                              const std::optional<statements::StatementLayout>& layout = {});

/// Loads `input` into the session: a project file replaces the store and shows its
/// first dataset, as opening it in the window does; anything else is imported as a
/// statement CSV. Then `dataset`, when given, is shown as a choice in the selector
/// shows it. Returns false after writing the reason on standard error.
bool load_input(Session& session, const std::filesystem::path& input,
                const std::optional<std::string>& dataset,
                const std::optional<statements::StatementLayout>& layout = {});

/// A subcommand's arguments with its one INPUT loaded into a session.
struct LoadedInput {
    Arguments args;
    std::unique_ptr<Session> session;
    app::Moricca& app() { return session->app; }
};

/// The preamble of a subcommand over one INPUT: parses `--dataset` and the given
/// options (the layout options among them when `layout_options`), starts a session
/// and loads INPUT. On failure returns nullopt with
/// `status` set to the exit status (a usage error or a failed input).
std::optional<LoadedInput> load_command_input(std::string_view command, const Invocation& call,
                                              std::set<std::string_view> value_options,
                                              std::set<std::string_view> flag_options, int& status,
                                              bool layout_options = false);

}  // namespace moricca::cli
