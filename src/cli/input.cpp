#include "cli/input.hpp"

#include <iostream>

#include "datasets/project_file.hpp"
#include "text/unicode.hpp"

namespace moricca::cli {

bool is_project_file(const std::filesystem::path& input) {
    std::string extension = text::to_lower(input.extension().string());
    return extension == ".moricca" || extension == ".json";
}

namespace {

bool open_project_file(app::Moricca& app, const std::filesystem::path& input) {
    datasets::Store store;
    try {
        store = datasets::read_project_file(input);
    } catch (const std::exception& e) {
        std::cerr << "プロジェクトの読み込みに失敗: " << e.what() << std::endl;
        return false;
    }
    app.datasets = std::move(store);
    app.update_dataset_combo();
    app.project_file = input;
    app.set_window_title("Moricca - " + input.filename().string());
    if (app.datasets.empty()) {
        app.set_dataset_combo_text("");
        app.current_dataset.reset();
        app.clear_table();
    } else {
        std::string first = app.datasets.front().first;
        app.set_dataset_combo_text(first);
        app.current_dataset = first;
        app.render_table();
    }
    return true;
}

}  // namespace

bool load_input(app::Moricca& app, CliDialogs& dialogs, const std::filesystem::path& input,
                const std::optional<std::string>& dataset) {
    if (is_project_file(input)) {
        if (!open_project_file(app, input)) return false;
    } else {
        dialogs.error_shown = false;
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
