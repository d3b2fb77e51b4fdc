// Opening and saving the project file.
#include <exception>

#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "app/recent_projects.hpp"
#include "datasets/project_file.hpp"

namespace moricca::app {

namespace {
std::string file_name(const std::filesystem::path& path) { return path.filename().string(); }
}  // namespace

Outcome Moricca::open_project_file(const std::filesystem::path& path) {
    datasets::Store store;
    try {
        // Nothing changes until the whole file has been read and checked.
        store = datasets::read_project_file(path);
    } catch (const std::exception& e) {
        return Outcome::failure("プロジェクトの読み込みに失敗: " + reason(e));
    }
    state_.datasets = std::move(store);
    state_.project_file = path;
    state_.unsaved_changes = false;
    // The steps undo the changes of another store.
    history_.clear();
    notify(&ViewListener::history_changed);
    remember_project(state_.recent_projects, path);
    notify(&ViewListener::recent_projects_changed);
    update_dataset_combo();
    if (!state_.datasets.empty()) {
        std::string first = state_.datasets.front().first;
        set_dataset_combo_text(first);
        state_.current_dataset = first;
        // The redraw skips an empty name; the sheet must not keep the old project.
        if (first.empty()) clear_table();
        render_table();
    } else {
        state_.current_dataset.reset();
        set_dataset_combo_text("");
        clear_table();
    }
    set_status("プロジェクトを開きました: " + file_name(path), StatusKind::success);
    set_window_title("Moricca - " + file_name(path));
    return Outcome::success();
}

Outcome Moricca::save_project_as(std::filesystem::path path) {
    // The dialog adds the extension to a bare name; a dialog that cannot is covered here.
    if (!path.has_extension()) path += ".moricca";
    state_.project_file = path;
    set_window_title("Moricca - " + file_name(path));
    return _save_project_to_file(path);
}

Outcome Moricca::_save_project_to_file(const std::filesystem::path& path) {
    try {
        datasets::write_project_file(path, state_.datasets);
    } catch (const std::exception& e) {
        return Outcome::failure("プロジェクトの保存に失敗: " + reason(e));
    }
    state_.unsaved_changes = false;
    history_.saved();
    remember_project(state_.recent_projects, path);
    notify(&ViewListener::recent_projects_changed);
    set_status("プロジェクトを保存しました: " + file_name(path), StatusKind::success);
    return Outcome::success();
}

}  // namespace moricca::app
