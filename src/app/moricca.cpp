/*
 * Keeps the program's state together with the texts shown for it, and tells a listener after each
 * shown text changes. A change to the store does not reach the selector by itself: the name list
 * is a copy, refreshed by a separate call. Showing a dataset runs from the selector text through
 * the current name and the sort reset to the redraw and the status line. Undo and redo rest on
 * snapshots taken before a change and put back whole.
 */
#include "app/moricca.hpp"

#include <ostream>

#include "ai/client.hpp"
#include "app/reasons.hpp"
#include "app/recent_projects.hpp"
#include "rules/classify.hpp"
#include "rules/keywords.hpp"

namespace moricca::app {

// The built-in symbols and keywords are set here, so the tables are filled before any definition
// file is read.
Moricca::Moricca(std::filesystem::path base_dir, Console console)
    : ai_service{ai::GEMINI_API_BASE, ai::OPENAI_API_BASE, {}, 120}, console_(console) {
    state_.app_base_dir = std::move(base_dir);
    state_.KAMOKU_SYMBOLS = rules::kamoku_symbols_default();
    state_.shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
    state_.payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
    state_.income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
    console_.out << "アプリケーションベースDIR: " << state_.app_base_dir.string() << std::endl;
}

// Without a listener this does nothing, so the same operations run with no window attached.
void Moricca::notify(void (ViewListener::*what)()) {
    if (listener_) (listener_->*what)();
}

// Leaves the kind as the last call with a kind set it, so the background carries over to the new
// text.
void Moricca::set_status(std::string text) {
    status_.text = std::move(text);
    notify(&ViewListener::status_changed);
}

void Moricca::set_status(std::string text, StatusKind kind) {
    status_.text = std::move(text);
    status_.kind = kind;
    notify(&ViewListener::status_changed);
}

void Moricca::set_window_title(std::string title) {
    window_title_ = std::move(title);
    notify(&ViewListener::title_changed);
}

void Moricca::update_dataset_combo() {
    combo_names_ = state_.datasets.names();
    notify(&ViewListener::dataset_selector_changed);
}

void Moricca::set_dataset_combo_text(std::string name) {
    combo_text_ = std::move(name);
    notify(&ViewListener::dataset_selector_changed);
}

// Neither sets the unsaved flag nor refreshes the selector; a caller that needs these calls
// mark_changed and update_dataset_combo.
void Moricca::store_dataset(std::string name, datasets::Dataset record) {
    state_.datasets.put(std::move(name), std::move(record));
}

Outcome Moricca::show_dataset(const std::string& name) {
    if (!state_.datasets.contains(name))
        return Outcome::failure("データセットが見つかりません: " + name);
    // The merge sets the selector text before it calls this; the comparison spares the listener a
    // second notice.
    if (combo_text_ != name) set_dataset_combo_text(name);
    // The selector's handler ignores an empty name, as the selector never offers one.
    if (name.empty()) return Outcome::success();
    state_.current_dataset = name;
    state_.sort_column_index = -1;
    render_table();
    set_status("「" + name + "」を表示中");
    return Outcome::success();
}

void Moricca::set_column_checked(std::size_t column, bool on) {
    if (column < state_.column_checkboxes.size()) state_.column_checkboxes[column] = on;
}

void Moricca::set_ai_model(std::string model) { state_.ai_model = std::move(model); }

void Moricca::mark_changed() { state_.unsaved_changes = true; }

// `before` must be taken before the store is touched, as the merge does, or undoing would bring
// back the changed state.
void Moricca::record_step(std::string_view label, StoreSnapshot before) {
    history_.record(std::string(label), std::move(before));
    notify(&ViewListener::history_changed);
}

void Moricca::restore(StoreSnapshot snapshot) {
    // The store goes first, because the selector's names and the check for the current dataset are
    // read from it.
    state_.datasets = std::move(snapshot.datasets);
    state_.current_dataset = std::move(snapshot.current_dataset);
    state_.sort_column_index = snapshot.sort_column_index;
    state_.sort_order = std::move(snapshot.sort_order);
    state_.selected_column = snapshot.selected_column;
    update_dataset_combo();
    const auto& current = state_.current_dataset;
    if (current && state_.datasets.contains(*current)) {
        set_dataset_combo_text(*current);
        // The redraw skips an empty name; the sheet must not keep the other rows.
        if (current->empty()) clear_table();
        render_table();
    } else {
        state_.current_dataset.reset();
        set_dataset_combo_text("");
        clear_table();
    }
    // Last: a redraw changes nothing a save would write.
    state_.unsaved_changes = snapshot.unsaved_changes;
    notify(&ViewListener::history_changed);
}

void Moricca::set_recent_projects(std::vector<std::filesystem::path> list) {
    state_.recent_projects.clear();
    // Oldest first, so the newest ends at the front.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        remember_project(state_.recent_projects, *it);
    notify(&ViewListener::recent_projects_changed);
}

void Moricca::forget_recent_project(const std::filesystem::path& path) {
    forget_project(state_.recent_projects, path);
    notify(&ViewListener::recent_projects_changed);
}

// The returned function holds `this`, so it must not be called after this object is gone.
text::Warn Moricca::console_warning() {
    return [this](std::string_view opening, const std::exception& failure) {
        console_.out << opening << reason(failure) << std::endl;
    };
}

}  // namespace moricca::app
