// Undo and redo of the changes to the dataset store.
#include "app/history.hpp"

#include <algorithm>
#include <unordered_set>

#include "app/commands.hpp"
#include "app/moricca.hpp"

namespace moricca::app {

namespace {
// Newest steps sit at the back, so trimming takes the oldest from the front. A depth of 0 drops
// even the step just pushed.
void keep(std::deque<HistoryStep>& steps, HistoryStep step, std::size_t depth) {
    steps.push_back(std::move(step));
    while (steps.size() > depth) steps.pop_front();
}
}  // namespace

// The values fill StoreSnapshot by position, so their order has to follow its field order.
StoreSnapshot snapshot_of(const State& state) {
    return {state.datasets,          state.current_dataset, state.unsaved_changes,
            state.sort_column_index, state.sort_order,      state.selected_column};
}

void History::record(std::string label, StoreSnapshot before) {
    // The redo steps lead on from a state this change has just replaced, so they go before the new
    // step is kept.
    redo_.clear();
    keep(undo_, {std::move(label), std::move(before)}, depth_);
    keep_within_budget();
}

// Counts each record once however many steps share it; the records the store itself
// holds are counted too, which only makes the budget stricter.
void History::keep_within_budget() {
    // Works out the total afresh on every pass, because dropping a step frees only the records
    // that no other step shares. A record without headers counts as one column wide, so its rows
    // still weigh.
    const auto cells = [this] {
        std::unordered_set<const datasets::Dataset*> seen;
        std::size_t total = 0;
        for (const auto* steps : {&undo_, &redo_})
            for (const HistoryStep& step : *steps)
                for (const auto& [name, record] : step.snapshot.datasets)
                    if (record && seen.insert(record.get()).second)
                        total += record->data.row_count() *
                                 std::max<std::size_t>(record->headers.size(), 1);
        return total;
    };
    // Undo steps go first, oldest first, until one is left; then redo steps go from the front, the
    // ones furthest from the present state. The last remaining step stays even when it alone
    // exceeds the budget.
    while (undo_.size() + redo_.size() > 1 && cells() > cell_budget_) {
        if (undo_.size() > 1 || redo_.empty())
            undo_.pop_front();
        else
            redo_.pop_front();
    }
}

std::optional<HistoryStep> History::undo(StoreSnapshot now) {
    if (undo_.empty()) return std::nullopt;
    HistoryStep step = std::move(undo_.back());
    undo_.pop_back();
    // The label travels with the change, so the same name is shown whether it is undone or redone.
    keep(redo_, {step.label, std::move(now)}, depth_);
    keep_within_budget();
    return step;
}

std::optional<HistoryStep> History::redo(StoreSnapshot now) {
    if (redo_.empty()) return std::nullopt;
    HistoryStep step = std::move(redo_.back());
    redo_.pop_back();
    keep(undo_, {step.label, std::move(now)}, depth_);
    keep_within_budget();
    return step;
}

void History::saved() {
    for (auto* steps : {&undo_, &redo_})
        for (HistoryStep& step : *steps) step.snapshot.unsaved_changes = true;
}

void History::clear() {
    undo_.clear();
    redo_.clear();
}

std::string_view History::undo_label() const {
    return undo_.empty() ? std::string_view{} : undo_.back().label;
}

std::string_view History::redo_label() const {
    return redo_.empty() ? std::string_view{} : redo_.back().label;
}

// Write only through the returned pointer: one fetched before the call may still be the record
// that a step shares.
std::shared_ptr<datasets::Dataset> detach_record(datasets::Store& store, std::string_view name) {
    const datasets::Dataset* record = store.find(name);
    if (!record) return nullptr;
    store.put(std::string(name), *record);
    return store.find_shared(name);
}

Outcome undo(Moricca& app) {
    std::optional<HistoryStep> step = app.history().undo(snapshot_of(app.state()));
    if (!step) {
        app.set_status("元に戻せる操作はありません", StatusKind::notice);
        return Outcome::success();
    }
    // Only the snapshot is moved out, so the label can still be used for the status below.
    app.restore(std::move(step->snapshot));
    app.set_status("元に戻しました: " + step->label, StatusKind::success);
    return Outcome::success();
}

Outcome redo(Moricca& app) {
    std::optional<HistoryStep> step = app.history().redo(snapshot_of(app.state()));
    if (!step) {
        app.set_status("やり直せる操作はありません", StatusKind::notice);
        return Outcome::success();
    }
    app.restore(std::move(step->snapshot));
    app.set_status("やり直しました: " + step->label, StatusKind::success);
    return Outcome::success();
}

void Commands::undo() { dialogs_.report(app::undo(app_)); }

void Commands::redo() { dialogs_.report(app::redo(app_)); }

}  // namespace moricca::app
