#pragma once
// Undo and redo of the changes to the dataset store. Each step keeps the store as it
// was before the change, with the current dataset, the unsaved flag and the sort
// state. The store is kept by its entries: the records are shared with the store, so
// a step costs a list of names and pointers, and a change that writes into a record
// works on a copy of it (detach_record), never on a record a step keeps.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/outcome.hpp"
#include "datasets/dataset.hpp"

namespace moricca::app {

class Moricca;
struct State;

/// The names the status line and the edit menu give each kind of step.
inline constexpr std::string_view STEP_EDIT = "セルの編集";
inline constexpr std::string_view STEP_SORT = "並べ替え";
inline constexpr std::string_view STEP_RENAME = "名前変更";
inline constexpr std::string_view STEP_DELETE = "削除";
inline constexpr std::string_view STEP_ARRANGE = "整頓";
inline constexpr std::string_view STEP_MERGE = "統合表示";
inline constexpr std::string_view STEP_IMPORT = "インポート";

/// What undoing or redoing a step puts back.
struct StoreSnapshot {
    datasets::Store datasets;
    std::optional<std::string> current_dataset;
    bool unsaved_changes = false;
    int sort_column_index = -1;
    std::string sort_order = "asc";
    int selected_column = -1;
};

/// The part of `state` a step keeps (the records shared, not copied).
StoreSnapshot snapshot_of(const State& state);

/// One change that can be taken back, under the name the status line gives it.
struct HistoryStep {
    std::string label;
    StoreSnapshot snapshot;
};

/// The steps that can be undone and redone, newest last, at most `depth` of each.
class History {
public:
    static constexpr std::size_t DEFAULT_DEPTH = 50;
    /// Cells (rows × columns) of the datasets the steps may hold between them: an edit of
    /// a long statement keeps a whole copy of it, so depth alone does not bound memory.
    static constexpr std::size_t DEFAULT_CELL_BUDGET = 40'000'000;

    explicit History(std::size_t depth = DEFAULT_DEPTH,
                     std::size_t cell_budget = DEFAULT_CELL_BUDGET)
        : depth_(depth), cell_budget_(cell_budget) {}

    /// Keeps `before` as what undoing the change `label` puts back. Every step that
    /// could be redone is forgotten, and the oldest steps beyond the depth or the cell
    /// budget (the newest step is always kept).
    void record(std::string label, StoreSnapshot before);
    /// Takes the newest step back: returns it, keeping `now` for a redo.
    std::optional<HistoryStep> undo(StoreSnapshot now);
    /// Takes the newest undone step again: returns it, keeping `now` for an undo.
    std::optional<HistoryStep> redo(StoreSnapshot now);
    /// The store was just written to the project file: every state kept differs
    /// from it, so each one restores as unsaved work.
    void saved();
    void clear();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    std::size_t undo_count() const { return undo_.size(); }
    std::size_t redo_count() const { return redo_.size(); }
    /// The name of the step undo (redo) would take; empty when there is none.
    std::string_view undo_label() const;
    std::string_view redo_label() const;

private:
    void keep_within_budget();

    std::size_t depth_;
    std::size_t cell_budget_;
    std::deque<HistoryStep> undo_;
    std::deque<HistoryStep> redo_;
};

/// Puts a fresh copy of the record `name` in the store in its place and returns it,
/// so that a change written into it leaves the one a step keeps as it was. Null when
/// there is no such record.
std::shared_ptr<datasets::Dataset> detach_record(datasets::Store& store, std::string_view name);

/// "元に戻す": puts back the state before the newest step and says so on the status
/// line ("元に戻しました: {step}"); a notice when there is nothing to undo.
Outcome undo(Moricca& app);
/// "やり直す": takes the newest undone step again ("やり直しました: {step}").
Outcome redo(Moricca& app);

}  // namespace moricca::app
