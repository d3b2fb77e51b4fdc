// The dataset toolbar's rename, delete and arrange commands.
#include <exception>
#include <ostream>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "app/refusals.hpp"
#include "datasets/arrange.hpp"

namespace moricca::app {

// Renames, deletes and reorders the stored datasets while keeping the dataset combo box and the
// sheet in step. Each action has two layers: a Commands method refuses early, asks the user and
// passes the answer on, and a Moricca method checks again and does the work without any dialog.
// The Moricca methods share one order: check, record a snapshot, change state_, then update the
// widgets and the status. A refusal returns before the snapshot, so it leaves neither a step nor a
// change behind.
Outcome Moricca::rename_dataset_to(const std::string& old_name, const std::string& new_name) {
    if (auto refusal = datasets::check_current_dataset(state_.datasets, old_name))
        return Outcome::failure(message_of(*refusal));
    // A silent stop counts as success, yet it records no step, marks no change and leaves the
    // status text alone.
    datasets::RenameCheck check = datasets::check_rename(state_.datasets, old_name, new_name);
    if (check.outcome == datasets::RenameCheck::Outcome::stop_silently) return Outcome::success();
    if (check.outcome == datasets::RenameCheck::Outcome::refuse)
        return Outcome::failure(message_of(check.refusal));

    // The snapshot has to be taken before the rename, while state_ still holds the old name.
    record_step(STEP_RENAME, snapshot_of(state_));
    state_.datasets.rename(old_name, new_name);
    mark_changed();
    state_.current_dataset = new_name;
    update_dataset_combo();
    set_dataset_combo_text(new_name);
    // The rows are the same, so the sheet stays as drawn.
    set_status(datasets::rename_status(new_name));
    return Outcome::success();
}

Outcome Moricca::delete_current_dataset() {
    if (auto refusal = datasets::check_current_dataset(state_.datasets, state_.current_dataset))
        return Outcome::failure(message_of(*refusal));
    record_step(STEP_DELETE, snapshot_of(state_));
    state_.datasets.erase(*state_.current_dataset);
    mark_changed();
    // Reset only after the erase, which reads the name through this same optional.
    state_.current_dataset.reset();
    update_dataset_combo();
    if (!state_.datasets.empty()) {
        // The first dataset is shown next, whichever was deleted.
        std::string first = state_.datasets.front().first;
        // With A, B and C stored, deleting B or C selects A, and deleting A selects B.
        set_dataset_combo_text(first);
        state_.current_dataset = first;
        // The redraw skips an empty name; the sheet must not keep the deleted rows.
        if (first.empty()) clear_table();
        render_table();
    } else {
        set_dataset_combo_text("");
        clear_table();
    }
    set_status(std::string(datasets::DELETED_STATUS));
    return Outcome::success();
}

Outcome Moricca::arrange_datasets(datasets::ArrangeOrder order) {
    if (auto refusal = datasets::check_arrange(state_.datasets))
        return Outcome::failure(message_of(*refusal));
    record_step(STEP_ARRANGE, snapshot_of(state_));
    datasets::arrange_store(state_.datasets, order);
    mark_changed();
    update_dataset_combo();
    // Arranging alters the order but not which dataset is current, so the rebuilt combo box only
    // needs its text set again and the sheet is not redrawn.
    const auto& current = state_.current_dataset;
    if (current && state_.datasets.contains(*current)) set_dataset_combo_text(*current);
    set_status(std::string(datasets::ARRANGED_STATUS), StatusKind::success);
    return Outcome::success();
}

void Commands::rename_dataset() {
    const State& state = app_.state();
    if (auto refusal = datasets::check_current_dataset(state.datasets, state.current_dataset)) {
        dialogs_.show(message_of(*refusal));
        return;
    }
    // A copy, because rename_dataset_to assigns the new name to the very optional this is read
    // from.
    const std::string current = *state.current_dataset;
    std::optional<std::string> answer =
        dialogs_.ask_text(std::string(datasets::RENAME_PROMPT_TITLE),
                          std::string(datasets::RENAME_PROMPT_TEXT), current);
    if (!answer) return;
    dialogs_.report(app_.rename_dataset_to(current, *answer));
}

void Commands::delete_dataset() {
    const State& state = app_.state();
    if (auto refusal = datasets::check_current_dataset(state.datasets, state.current_dataset)) {
        dialogs_.show(message_of(*refusal));
        return;
    }
    if (!dialogs_.ask_yes_no(TITLE_CONFIRM, datasets::delete_question(*state.current_dataset)))
        return;
    dialogs_.report(app_.delete_current_dataset());
}

void Commands::sort_datasets() {
    if (auto refusal = datasets::check_arrange(app_.state().datasets)) {
        dialogs_.show(message_of(*refusal));
        return;
    }
    // The dialog returns at once and keeps the lambda, so this Commands object must outlive it.
    // The check above is repeated by arrange_datasets when the button is pressed.
    dialogs_.show_arrange_dialog([this](datasets::ArrangeOrder order) {
        // The dialog's button runs this after the command has returned: an error that
        // escapes goes to the console, and the window goes on.
        try {
            dialogs_.report(app_.arrange_datasets(order));
        } catch (const std::exception& e) {
            app_.console().err << "コマンド「整頓」でエラー: " << reason(e) << std::endl;
        }
    });
}

}  // namespace moricca::app
