// The dataset toolbar's rename, delete and arrange commands, through their prompt,
// question and dialog.
#include <gtest/gtest.h>

#include <functional>

#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using datasets::ArrangeOrder;
using testing::AppHarness;
using testing::TempDir;
using Names = std::vector<std::string>;

// Counts the redraws and clears the window would be told about.
struct SheetWatch : ViewListener {
    int sheet_changes = 0;
    void sheet_changed() override { ++sheet_changes; }
};

struct ToolbarFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    State& state() { return h.state(); }
    /// Stores datasets with the given row counts (and creation times) in order and
    /// shows `current`.
    void store(const std::vector<std::tuple<std::string, std::size_t, std::optional<std::string>>>&
                   entries,
               const std::string& current) {
        for (const auto& [name, rows, created] : entries) {
            datasets::Dataset d;
            d.headers = {"日付", "摘要"};
            for (std::size_t r = 0; r < rows; ++r) d.data.append_row({std::to_string(r), name});
            d.created = created;
            d.hash = "hash-" + name;
            h.app.store_dataset(name, std::move(d));
        }
        h.app.update_dataset_combo();
        h.app.set_dataset_combo_text(current);
        state().current_dataset = current;
        h.app.render_table();
    }
    void store_names(const Names& names) {
        std::vector<std::tuple<std::string, std::size_t, std::optional<std::string>>> entries;
        for (const auto& name : names) entries.emplace_back(name, 1, "2024-01-01T00:00:00");
        store(entries, names.front());
    }
    Names names() { return h.app.state().datasets.names(); }
};

TEST_F(ToolbarFixture, RenameAndDeleteWithoutACurrentDatasetWarn) {
    store_names({"a"});
    for (std::optional<std::string> current :
         {std::optional<std::string>{}, std::optional<std::string>{"消えた"}}) {
        state().current_dataset = current;
        h.commands.rename_dataset();
        h.commands.delete_dataset();
    }
    ASSERT_EQ(h.dialogs.messages.size(), 4u);
    for (const auto& message : h.dialogs.messages) {
        EXPECT_EQ(message.kind, MessageKind::warning);
        EXPECT_EQ(message.title, "警告");
        EXPECT_EQ(message.text, "データセットが選択されていません");
    }
    EXPECT_TRUE(h.dialogs.questions.empty());
    EXPECT_EQ(names(), (Names{"a"}));
}

TEST_F(ToolbarFixture, RenamePromptsWithTheCurrentNameAndMovesTheRecordToTheEnd) {
    store_names({"a", "b", "c"});
    const datasets::Dataset* record = h.app.state().datasets.find("a");
    SheetWatch watch;
    h.app.set_listener(&watch);
    h.app.set_status("前", StatusKind::error);
    h.dialogs.text_answers.push_back("z");
    h.commands.rename_dataset();
    h.app.set_listener(nullptr);

    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].title, "名前変更");
    EXPECT_EQ(h.dialogs.questions[0].text, "新しい名前を入力:");
    EXPECT_EQ(h.dialogs.text_initials, (Names{"a"}));
    EXPECT_EQ(names(), (Names{"b", "c", "z"}));
    EXPECT_EQ(h.app.state().datasets.find("z"), record);  // the same record, unchanged
    EXPECT_EQ(record->hash, "hash-a");
    EXPECT_EQ(state().current_dataset, "z");
    EXPECT_EQ(h.app.dataset_combo_names(), (Names{"b", "c", "z"}));
    EXPECT_EQ(h.app.dataset_combo_text(), "z");
    EXPECT_EQ(h.app.status().text, "名前を「z」に変更しました");
    EXPECT_EQ(h.app.status().kind, StatusKind::error);  // text alone
    EXPECT_EQ(watch.sheet_changes, 0);
    EXPECT_TRUE(h.dialogs.messages.empty());
}

// The answer is taken exactly as typed: only a cancel, the empty text and the
// current name stop; a taken name is refused; anything else is a new name.
TEST_F(ToolbarFixture, RenameAnswers) {
    const std::string long_name(5000, 'x');
    struct Case {
        std::optional<std::string> answer;
        Names expected;
        const char* error;
    };
    for (const Case& c : {
             Case{std::nullopt, {"a", "b"}, nullptr},
             Case{"", {"a", "b"}, nullptr},
             Case{"a", {"a", "b"}, nullptr},
             Case{"b", {"a", "b"}, "その名前は既に使用されています"},
             Case{"b ", {"b", "b "}, nullptr},
             Case{"   ", {"b", "   "}, nullptr},
             Case{"　", {"b", "　"}, nullptr},
             Case{"_統合ビュー", {"b", "_統合ビュー"}, nullptr},
             Case{long_name, {"b", long_name}, nullptr},
         }) {
        SCOPED_TRACE(c.answer.value_or("(cancelled)").substr(0, 20));
        TempDir fresh;
        AppHarness run(fresh.path());
        testing::put_dataset(run.app, "b", {"x"}, {{"1"}});
        testing::put_dataset(run.app, "a", {"x"}, {{"2"}});
        datasets::Store& store = run.state().datasets;
        store.reorder(std::vector<std::size_t>{1, 0});
        run.app.set_status("前");
        run.dialogs.text_answers.push_back(c.answer);
        run.commands.rename_dataset();
        EXPECT_EQ(run.app.state().datasets.names(), c.expected);
        if (c.error) {
            ASSERT_EQ(run.dialogs.messages.size(), 1u);
            EXPECT_EQ(run.dialogs.messages[0].kind, MessageKind::error);
            EXPECT_EQ(run.dialogs.messages[0].title, "エラー");
            EXPECT_EQ(run.dialogs.messages[0].text, c.error);
        } else {
            EXPECT_TRUE(run.dialogs.messages.empty());
        }
        if (c.expected.front() == "a") {
            EXPECT_EQ(run.app.status().text, "前");
            EXPECT_EQ(run.app.state().current_dataset, "a");
        } else {
            EXPECT_EQ(run.app.state().current_dataset, c.answer);
        }
    }
}

TEST_F(ToolbarFixture, DeleteAsksAndShowsTheFirstDatasetNext) {
    store_names({"a", "b", "c"});
    h.app.set_dataset_combo_text("b");
    state().current_dataset = "b";
    h.dialogs.yes_no_answers = {false, true};
    h.commands.delete_dataset();
    EXPECT_EQ(names(), (Names{"a", "b", "c"}));
    h.commands.delete_dataset();

    ASSERT_EQ(h.dialogs.questions.size(), 2u);
    EXPECT_EQ(h.dialogs.questions[0].title, "確認");
    EXPECT_EQ(h.dialogs.questions[0].text, "「b」を削除しますか?");
    EXPECT_EQ(names(), (Names{"a", "c"}));
    EXPECT_EQ(state().current_dataset, "a");
    EXPECT_EQ(h.app.dataset_combo_names(), (Names{"a", "c"}));
    EXPECT_EQ(h.app.dataset_combo_text(), "a");
    EXPECT_EQ(h.app.sheet().dataset.get(), h.app.state().datasets.find("a"));
    EXPECT_EQ(h.app.status().text, "データセットを削除しました");
}

TEST_F(ToolbarFixture, DeletingTheLastDatasetEmptiesSelectorAndSheet) {
    store_names({"a"});
    h.app.set_status("前", StatusKind::success);
    h.dialogs.yes_no_answers = {true};
    h.commands.delete_dataset();
    EXPECT_TRUE(h.app.state().datasets.empty());
    EXPECT_EQ(state().current_dataset, std::nullopt);
    EXPECT_TRUE(h.app.dataset_combo_names().empty());
    EXPECT_EQ(h.app.dataset_combo_text(), "");
    EXPECT_EQ(h.app.sheet().column_count(), 0u);
    EXPECT_EQ(h.app.sheet().row_count(), 0u);
    EXPECT_TRUE(state().column_checkboxes.empty());
    EXPECT_EQ(h.app.status().text, "データセットを削除しました");
    EXPECT_EQ(h.app.status().kind, StatusKind::success);
}

TEST_F(ToolbarFixture, ArrangingAnEmptyStoreOpensNoDialog) {
    h.commands.sort_datasets();
    EXPECT_EQ(h.dialogs.arranges_shown, 0);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::information);
    EXPECT_EQ(h.dialogs.messages[0].title, "情報");
    EXPECT_EQ(h.dialogs.messages[0].text, "データセットがありません");
}

// Every order is one stable sort by code point; a missing creation time counts as
// the empty text.
TEST_F(ToolbarFixture, ArrangeOrders) {
    struct Case {
        ArrangeOrder order;
        Names expected;
    };
    const std::vector<std::tuple<std::string, std::size_t, std::optional<std::string>>> entries = {
        {"亜", 10, "2024-03-01T00:00:00"},
        {"a", 5, std::nullopt},
        {"_統合ビュー", 10, "2024-01-01T09:00:00.5"},
        {"あ", 2, "2024-01-01T09:00:00"},
        {"B", 5, "2024-02-01T00:00:00"},
    };
    for (const Case& c : {
             Case{ArrangeOrder::name, {"B", "_統合ビュー", "a", "あ", "亜"}},
             Case{ArrangeOrder::name_desc, {"亜", "あ", "a", "_統合ビュー", "B"}},
             Case{ArrangeOrder::date, {"a", "あ", "_統合ビュー", "B", "亜"}},
             Case{ArrangeOrder::date_desc, {"亜", "B", "_統合ビュー", "あ", "a"}},
             Case{ArrangeOrder::rows, {"あ", "a", "B", "亜", "_統合ビュー"}},
             Case{ArrangeOrder::rows_desc, {"亜", "_統合ビュー", "a", "B", "あ"}},
         }) {
        TempDir fresh;
        AppHarness run(fresh.path());
        for (const auto& [name, rows, created] : entries) {
            datasets::Dataset d;
            for (std::size_t r = 0; r < rows; ++r) d.data.append_row({"x"});
            d.created = created;
            run.app.store_dataset(name, std::move(d));
        }
        run.state().current_dataset = "a";
        run.app.set_dataset_combo_text("a");
        SheetWatch watch;
        run.app.set_listener(&watch);
        run.commands.sort_datasets();
        ASSERT_EQ(run.dialogs.arranges_shown, 1);
        run.dialogs.arrange_apply(c.order);
        run.app.set_listener(nullptr);

        EXPECT_EQ(run.app.state().datasets.names(), c.expected);
        EXPECT_EQ(run.app.dataset_combo_names(), c.expected);
        EXPECT_EQ(run.app.dataset_combo_text(), "a");
        EXPECT_EQ(run.app.state().current_dataset, "a");
        EXPECT_EQ(watch.sheet_changes, 0);
        EXPECT_EQ(run.app.status().text, "データセットを整頓しました");
        EXPECT_EQ(run.app.status().kind, StatusKind::success);
        EXPECT_TRUE(run.dialogs.messages.empty());
    }
}

// Ties keep their store order in the descending direction too.
TEST_F(ToolbarFixture, ArrangeKeepsTiesInStoreOrder) {
    store({{"x", 10, {}}, {"y", 5, {}}, {"z", 10, {}}}, "y");
    h.commands.sort_datasets();
    h.dialogs.arrange_apply(ArrangeOrder::rows_desc);
    EXPECT_EQ(names(), (Names{"x", "z", "y"}));
    h.commands.sort_datasets();
    h.dialogs.arrange_apply(ArrangeOrder::date_desc);
    EXPECT_EQ(names(), (Names{"x", "z", "y"}));
}

// Every change of the store is work a save would keep; a cancelled or refused
// command leaves none.
TEST_F(ToolbarFixture, StoreChangesLeaveUnsavedWork) {
    struct Case {
        const char* what;
        std::function<void(AppHarness&)> act;
        bool changed;
    };
    for (const Case& c : {
             Case{"rename", [](AppHarness& r) { r.dialogs.text_answers.push_back("z"); }, true},
             Case{"rename cancelled",
                  [](AppHarness& r) { r.dialogs.text_answers.push_back(std::nullopt); }, false},
             Case{"rename refused", [](AppHarness& r) { r.dialogs.text_answers.push_back("b1"); },
                  false},
         }) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        AppHarness run(fresh.path());
        testing::put_dataset(run.app, "b1", {"x"}, {{"1"}});
        testing::put_dataset(run.app, "b2", {"x"}, {{"2"}});
        c.act(run);
        run.commands.rename_dataset();
        EXPECT_EQ(run.app.state().unsaved_changes, c.changed);
    }

    store_names({"b1", "b2"});
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    for (const Step& step : {
             Step{"delete",
                  [this] {
                      h.dialogs.yes_no_answers.push_back(true);
                      h.commands.delete_dataset();
                  }},
             Step{"arrange",
                  [this] {
                      h.commands.sort_datasets();
                      h.dialogs.arrange_apply(ArrangeOrder::name_desc);
                  }},
             Step{"merge", [this] { EXPECT_TRUE(h.app.merge_selected_datasets({"b2"})); }},
         }) {
        SCOPED_TRACE(step.what);
        state().unsaved_changes = false;
        step.act();
        EXPECT_TRUE(h.app.state().unsaved_changes);
    }
}

}  // namespace
}  // namespace moricca::app
