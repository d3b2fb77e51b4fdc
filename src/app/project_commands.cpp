// Opening and saving the project file.
#include <exception>

#include "app/moricca.hpp"
#include "datasets/project_file.hpp"

namespace moricca::app {

namespace {
FileDialogRequest project_dialog(std::string title, std::string default_extension,
                                 const std::filesystem::path& start_dir) {
    return {std::move(title),
            {{"Moricca Project", "*.moricca"}, {"JSON files", "*.json"}, {"All files", "*.*"}},
            std::move(default_extension),
            start_dir};
}

std::string file_name(const std::filesystem::path& path) { return path.filename().string(); }
}  // namespace

void Moricca::open_project() {
    auto chosen = dialogs_.ask_open_file(project_dialog("プロジェクトを開く", "", app_base_dir));
    if (!chosen) return;
    try {
        // Nothing changes until the whole file has been read and checked.
        datasets::Store store = datasets::read_project_file(*chosen);
        datasets = std::move(store);
        project_file = *chosen;
        update_dataset_combo();
        if (!datasets.empty()) {
            std::string first = datasets.front().first;
            set_dataset_combo_text(first);
            current_dataset = first;
            // The redraw skips an empty name; the sheet must not keep the old project.
            if (first.empty()) clear_table();
            render_table();
        } else {
            current_dataset.reset();
            set_dataset_combo_text("");
            clear_table();
        }
        set_status("プロジェクトを開きました: " + file_name(*chosen), COLOUR_SUCCESS);
        set_window_title("Moricca - " + file_name(*chosen));
    } catch (const std::exception& e) {
        dialogs_.error(std::string("プロジェクトの読み込みに失敗: ") + e.what());
    }
}

void Moricca::save_project() {
    if (!project_file) {
        auto chosen =
            dialogs_.ask_save_file(project_dialog("プロジェクトを保存", ".moricca", app_base_dir));
        if (!chosen) return;
        // The dialog adds the extension to a bare name; a dialog that cannot is covered here.
        if (!chosen->has_extension()) *chosen += ".moricca";
        project_file = *chosen;
        set_window_title("Moricca - " + file_name(*chosen));
    }
    _save_project_to_file(*project_file);
}

void Moricca::_save_project_to_file(const std::filesystem::path& path) {
    try {
        datasets::write_project_file(path, datasets);
    } catch (const std::exception& e) {
        dialogs_.error(std::string("プロジェクトの保存に失敗: ") + e.what());
        return;
    }
    set_status("プロジェクトを保存しました: " + file_name(path), COLOUR_SUCCESS);
}

}  // namespace moricca::app
