#pragma once
// Loading the INPUT argument of a subcommand into an application object, the way the
// window imports a statement or opens a project.

#include <filesystem>
#include <optional>
#include <string>

#include "app/moricca.hpp"
#include "cli/cli_dialogs.hpp"

namespace moricca::cli {

/// True for a project file name (".moricca" or ".json", in any case).
bool is_project_file(const std::filesystem::path& input);

/// Loads `input` into `app`: a project file replaces the store and shows its first
/// dataset, as opening it in the window does; anything else is imported as a
/// statement CSV through Moricca::load_csv_file. Then `dataset`, when given, is
/// chosen in the selector. Returns false after writing the reason on standard error
/// (an import failure's error box is already there through `dialogs`).
bool load_input(app::Moricca& app, CliDialogs& dialogs, const std::filesystem::path& input,
                const std::optional<std::string>& dataset);

}  // namespace moricca::cli
