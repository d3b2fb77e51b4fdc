#include "cli/input.hpp"

#include <iostream>

#include "text/unicode.hpp"

namespace moricca::cli {

bool is_project_file(const std::filesystem::path& input) {
    std::string extension = text::to_lower(input.extension().string());
    return extension == ".moricca" || extension == ".json";
}

Session::Session(const std::filesystem::path& dir)
    : app(dir, dialogs, app::Console{std::cerr, std::cerr}) {
    app.start_up();
}

bool load_input(Session& session, const std::filesystem::path& input,
                const std::optional<std::string>& dataset) {
    app::Moricca& app = session.app;
    CliDialogs& dialogs = session.dialogs;
    // Both go through the window's own commands, so texts and checks are the same.
    dialogs.error_shown = false;
    if (is_project_file(input)) {
        dialogs.open_file_answer = input;
        app.open_project();
        dialogs.open_file_answer.reset();
        if (dialogs.error_shown) return false;
    } else {
        app.load_csv_file(input);
        if (dialogs.error_shown || !app.current_dataset) return false;
    }
    if (dataset) {
        if (!app.datasets.contains(*dataset)) {
            std::cerr << "データセットが見つかりません: " << *dataset << std::endl;
            return false;
        }
        app.set_dataset_combo_text(*dataset);
        app.on_dataset_change();
    }
    return true;
}

}  // namespace moricca::cli
