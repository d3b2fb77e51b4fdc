#pragma once
// Loading the INPUT argument of a subcommand into an application object, the way the
// window imports a statement or opens a project.

#include <filesystem>
#include <optional>
#include <string>

#include "app/moricca.hpp"
#include "cli/cli_dialogs.hpp"

namespace moricca::cli {

/// An application object over the definition files of `dir`, started up as the
/// window starts. Console lines go to standard error, so standard output carries
/// only what the command prints.
struct Session {
    explicit Session(const std::filesystem::path& dir);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    CliDialogs dialogs;
    app::Moricca app;
};

/// True for a project file name (".moricca" or ".json", in any case).
bool is_project_file(const std::filesystem::path& input);

/// Loads `input` into `app`: a project file replaces the store and shows its first
/// dataset, as opening it in the window does; anything else is imported as a
/// statement CSV through Moricca::load_csv_file. Then `dataset`, when given, is
/// chosen in the selector. Returns false after writing the reason on standard error
/// (an import failure's error box is already there).
bool load_input(Session& session, const std::filesystem::path& input,
                const std::optional<std::string>& dataset);

}  // namespace moricca::cli
