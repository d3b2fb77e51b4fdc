// Undo and redo of every change to the store: the rows, their order, the dataset
// names, the current dataset, the sort state and the unsaved flag come back exactly.
#include "app/history.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::put_dataset;
using testing::Rows;
using testing::rows_of;
using testing::TempDir;
using Names = std::vector<std::string>;

// Everything a step may change, as the user sees it.
struct Seen {
    Names names;
    std::vector<Names> headers;
    std::vector<Rows> rows;
    std::optional<std::string> current;
    bool unsaved = false;
    int sort_column = -1;
    std::string sort_order;
    Names combo;
    std::string combo_text;
    Names sheet_headings;
    std::size_t sheet_rows = 0;

    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << "names:";
    for (const auto& name : seen.names) out << " " << name;
    out << " current: " << seen.current.value_or("(none)") << " unsaved: " << seen.unsaved
        << " sort: " << seen.sort_column << seen.sort_order << " rows:";
    for (const auto& rows : seen.rows)
        for (const auto& row : rows)
            for (const auto& cell : row) out << " " << cell;
    return out;
}

struct HistoryFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    Seen seen() {
        const State& state = h.app.state();
        Seen s;
        for (const auto& [name, record] : state.datasets) {
            s.names.push_back(name);
            s.headers.push_back(record->headers);
            s.rows.push_back(rows_of(record->data));
        }
        s.current = state.current_dataset;
        s.unsaved = state.unsaved_changes;
        s.sort_column = state.sort_column_index;
        s.sort_order = state.sort_order;
        s.combo = h.app.dataset_combo_names();
        s.combo_text = h.app.dataset_combo_text();
        s.sheet_headings = h.app.sheet().headings;
        s.sheet_rows = h.app.sheet().row_count();
        return s;
    }

    /// Three datasets, "b" shown, nothing unsaved.
    void arrange_three() {
        put_dataset(h.app, "c", {"日付", "摘要"}, {{"3", "z"}, {"1", "x"}});
        put_dataset(h.app, "a", {"日付", "摘要"}, {{"2", "y"}});
        put_dataset(h.app, "b", {"日付", "摘要"}, {{"9", "q"}, {"8", "p"}, {"7"}});
        h.app.update_dataset_combo();
        h.app.set_dataset_combo_text("b");
        h.app.render_table();
        h.state().unsaved_changes = false;
    }
};

// One change of each kind, taken back and taken again.
TEST_F(HistoryFixture, UndoPutsBackAndRedoRepeatsEveryKindOfChange) {
    struct Case {
        std::string_view step;
        std::function<void(HistoryFixture&)> act;
    };
    const std::vector<Case> cases = {
        {STEP_EDIT, [](HistoryFixture& f) { f.h.commands.commit_cell_edit(2, 2, "新しい摘要"); }},
        {STEP_SORT, [](HistoryFixture& f) { f.h.commands.sort_column(1); }},
        {STEP_RENAME,
         [](HistoryFixture& f) {
             f.h.dialogs.text_answers.push_back("b2");
             f.h.commands.rename_dataset();
         }},
        {STEP_DELETE,
         [](HistoryFixture& f) {
             f.h.dialogs.yes_no_answers.push_back(true);
             f.h.commands.delete_dataset();
         }},
        {STEP_ARRANGE,
         [](HistoryFixture& f) {
             f.h.commands.sort_datasets();
             f.h.dialogs.arrange_apply(datasets::ArrangeOrder::rows_desc);
         }},
        {STEP_MERGE,
         [](HistoryFixture& f) {
             f.h.app.merge_and_display_datasets({"c", "b"});
         }},
        {STEP_IMPORT,
         [](HistoryFixture& f) {
             std::filesystem::path csv = f.dir.path() / "明細.csv";
             std::ofstream(csv) << "日付,摘要,金額\n2024-01-05,店,100\n";
             f.h.commands.load_csv_file(csv);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        h.state().datasets.clear();
        h.app.history().clear();
        arrange_three();
        const Seen before = seen();
        c.act(*this);
        const Seen after = seen();
        ASSERT_NE(after, before);
        ASSERT_TRUE(after.unsaved);
        EXPECT_EQ(h.app.history().undo_label(), c.step);

        h.commands.undo();
        EXPECT_EQ(seen(), before);
        EXPECT_EQ(h.app.status().text, "元に戻しました: " + std::string(c.step));
        EXPECT_EQ(h.app.history().redo_label(), c.step);

        h.commands.redo();
        EXPECT_EQ(seen(), after);
        EXPECT_EQ(h.app.status().text, "やり直しました: " + std::string(c.step));
        EXPECT_EQ(h.app.status().kind, StatusKind::success);
        EXPECT_TRUE(h.dialogs.messages.empty());
    }
}

// Steps undo one after the other, newest first, even when a later step changed a
// record an earlier step kept: the kept record is never written into.
TEST_F(HistoryFixture, SeveralStepsUndoNewestFirstWithoutTouchingKeptRecords) {
    arrange_three();
    std::vector<Seen> states{seen()};
    h.commands.commit_cell_edit(0, 1, "10");
    states.push_back(seen());
    h.commands.sort_column(1);
    states.push_back(seen());
    h.dialogs.text_answers.push_back("新");
    h.commands.rename_dataset();
    states.push_back(seen());
    h.commands.commit_cell_edit(0, 2, "編集後");
    states.push_back(seen());
    // Showing a dataset is no step; redo brings back the state as it was undone.
    h.commands.on_dataset_change();
    states.back() = seen();

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        h.commands.undo();
        EXPECT_EQ(seen(), states[i - 1]) << "undo to " << i - 1;
    }
    EXPECT_FALSE(h.app.history().can_undo());
    h.commands.undo();
    EXPECT_EQ(seen(), states.front());
    EXPECT_EQ(h.app.status().text, "元に戻せる操作はありません");
    for (std::size_t i = 1; i < states.size(); ++i) {
        h.commands.redo();
        EXPECT_EQ(seen(), states[i]) << "redo to " << i;
    }
    EXPECT_FALSE(h.app.history().can_redo());
}

TEST_F(HistoryFixture, ANewChangeForgetsWhatCouldBeRedone) {
    arrange_three();
    h.commands.sort_column(1);
    h.commands.commit_cell_edit(0, 2, "x");
    h.commands.undo();
    ASSERT_TRUE(h.app.history().can_redo());
    h.commands.commit_cell_edit(1, 2, "y");
    EXPECT_FALSE(h.app.history().can_redo());
    const Seen now = seen();
    h.commands.redo();
    EXPECT_EQ(seen(), now);
    EXPECT_EQ(h.app.status().text, "やり直せる操作はありません");
    EXPECT_EQ(h.app.history().undo_count(), 2u);
}

TEST_F(HistoryFixture, OpeningAProjectForgetsEveryStep) {
    arrange_three();
    const std::filesystem::path project = dir.path() / "p.moricca";
    ASSERT_TRUE(h.app.save_project_as(project));
    h.commands.sort_column(1);
    h.commands.undo();
    h.commands.commit_cell_edit(0, 2, "x");
    h.commands.undo();
    ASSERT_TRUE(h.app.history().can_redo());
    h.commands.redo();
    ASSERT_TRUE(h.app.history().can_undo());
    ASSERT_TRUE(h.app.open_project_file(project));
    EXPECT_FALSE(h.app.history().can_undo());
    EXPECT_FALSE(h.app.history().can_redo());
}

// What a save wrote is what the flag compares with: undoing past a save leaves
// unsaved work, redoing back to the saved rows leaves none.
TEST_F(HistoryFixture, UndoPastASaveLeavesUnsavedWork) {
    arrange_three();
    h.commands.commit_cell_edit(0, 2, "x");
    ASSERT_TRUE(h.app.save_project_as(dir.path() / "p.moricca"));
    ASSERT_FALSE(h.app.state().unsaved_changes);
    h.commands.undo();
    EXPECT_TRUE(h.app.state().unsaved_changes);
    h.commands.redo();
    EXPECT_FALSE(h.app.state().unsaved_changes);
}

TEST_F(HistoryFixture, NothingIsAStepThatChangesNothing) {
    arrange_three();
    h.commands.commit_cell_edit(0, 1, "9");     // as it was
    h.commands.commit_cell_edit(0, 0, "食費");  // the account column
    h.commands.sort_column(9);                  // no such column: a failed sort
    h.dialogs.text_answers.push_back("b");
    h.commands.rename_dataset();  // the same name
    h.dialogs.yes_no_answers.push_back(false);
    h.commands.delete_dataset();  // declined
    EXPECT_FALSE(h.app.history().can_undo());
    EXPECT_FALSE(h.app.state().unsaved_changes);
}

TEST(History, KeepsAtMostItsDepthOfSteps) {
    History history(3);
    for (int i = 0; i < 5; ++i) history.record(std::to_string(i), StoreSnapshot{});
    EXPECT_EQ(history.undo_count(), 3u);
    std::vector<std::string> undone;
    while (auto step = history.undo(StoreSnapshot{})) undone.push_back(step->label);
    EXPECT_EQ(undone, (Names{"4", "3", "2"}));
    EXPECT_EQ(history.redo_count(), 3u);
}

// An edit of a long statement keeps a whole copy of it; the oldest copies go once the
// steps hold more cells than the budget, and the newest step always stays.
TEST(History, DropsTheOldestStepsBeyondItsCellBudget) {
    const auto snapshot_with_rows = [](std::size_t rows) {
        StoreSnapshot snapshot;
        datasets::Dataset record;
        record.headers = {"日付", "金額"};
        for (std::size_t r = 0; r < rows; ++r) record.data.append_row({"2024/01/01", "100"});
        snapshot.datasets.put("明細", std::move(record));
        return snapshot;
    };
    History history(50, 100);  // 50 rows of two cells
    history.record("0", snapshot_with_rows(20));
    history.record("1", snapshot_with_rows(20));
    EXPECT_EQ(history.undo_count(), 2u);
    history.record("2", snapshot_with_rows(20));  // 120 cells: the oldest goes
    EXPECT_EQ(history.undo_count(), 2u);
    history.record("3", snapshot_with_rows(200));  // alone beyond the budget, still kept
    EXPECT_EQ(history.undo_count(), 1u);
    EXPECT_EQ(history.undo_label(), "3");
    ASSERT_TRUE(history.undo(StoreSnapshot{}));
    EXPECT_EQ(history.redo_count(), 1u);
}

}  // namespace
}  // namespace moricca::app
