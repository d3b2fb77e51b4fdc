// The overview of the datasets and the merged view built from several of them.
#include <exception>
#include <ostream>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "app/refusals.hpp"
#include "datasets/merge.hpp"
#include "text/clock.hpp"

namespace moricca::app {

Outcome Moricca::merge_and_display_datasets(const std::vector<std::string>& names) {
    if (names.empty()) return Outcome::success();
    std::optional<datasets::Dataset> merged =
        datasets::merge_datasets(state_.datasets, names, text::iso_local_now());
    if (!merged) return Outcome::success();
    record_step(STEP_MERGE, snapshot_of(state_));
    datasets::store_merged_view(state_.datasets, std::move(*merged));
    mark_changed();

    const std::string view_name(datasets::MERGED_VIEW_NAME);
    update_dataset_combo();
    set_dataset_combo_text(view_name);
    // As a choice in the selector: current, sort column reset, redrawn.
    Outcome shown = show_dataset(view_name);
    if (!shown) return shown;
    set_status(datasets::merge_status(names.size()), StatusKind::success);
    return Outcome::success();
}

Outcome Moricca::merge_selected_datasets(std::vector<std::string> selected) {
    if (auto refusal = datasets::check_merge_selection(selected))
        return Outcome::failure(message_of(*refusal));
    return merge_and_display_datasets(datasets::in_overview_order(std::move(selected)));
}

void Commands::show_all_datasets() {
    const datasets::Store& store = app_.state().datasets;
    if (auto refusal = datasets::check_overview(store)) {
        dialogs_.show(message_of(*refusal));
        return;
    }
    dialogs_.show_overview_dialog(
        datasets::overview_lines(store), [this](const std::vector<std::string>& selected) {
            // The dialog's button runs this after the command has returned: an error
            // that escapes goes to the console, and the dialog stays open.
            try {
                return dialogs_.report(app_.merge_selected_datasets(selected));
            } catch (const std::exception& e) {
                app_.console().err << "コマンド「選択したデータを統合表示」でエラー: " << reason(e)
                                   << std::endl;
                return false;
            }
        });
}

}  // namespace moricca::app
