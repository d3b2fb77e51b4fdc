/*
 * Runs the open and save commands of a project against scripted dialogs and real files in a
 * temporary folder. Each test queues the paths the file dialogs will answer with, runs a command,
 * and then compares the store, the shown sheet, the window title, the status and the bytes on
 * disk. The remembered project path links the two commands: opening a file sets it, and a later
 * save writes there without asking. Failures must leave the data in memory and any earlier file as
 * they were, which is why many tests compare the state before and after.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "datasets/project_file.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using datasets::Dataset;
using statements::Table;
using testing::AppHarness;
using testing::slurp;
using testing::TempDir;

// The creation time is fixed and has a fraction with leading zeros, so a file that loses digits on
// the way shows up in the comparisons.
Dataset record(std::vector<std::string> headers, Table data, std::string hash) {
    Dataset d;
    d.headers = std::move(headers);
    d.data = std::move(data);
    d.created = "2024-03-04T05:06:07.000008";
    d.hash = std::move(hash);
    return d;
}

/// A harness whose store holds one shown dataset, "前のデータ".
struct ProjectFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    // Fills the state directly, without a command, so no dialog or message is recorded before a
    // test begins. The list, its text, the current name and the sheet must agree, as
    // expect_untouched() compares each of them.
    void SetUp() override {
        moricca::testing::AppAccess::state(h.app).datasets.put(
            "前のデータ", record({"日付", "摘要"}, Table{{"1/1", "店"}}, "h0"));
        h.app.update_dataset_combo();
        h.app.set_dataset_combo_text("前のデータ");
        moricca::testing::AppAccess::state(h.app).current_dataset = "前のデータ";
        h.app.render_table();
        // Set after rendering and away from the -1 of an unsorted table, so that a test can see
        // whether opening a project changes the sorting.
        moricca::testing::AppAccess::state(h.app).sort_column_index = 2;
        moricca::testing::AppAccess::state(h.app).sort_order = "desc";
    }

    // Written with the file functions alone, so the application under test has not seen these
    // datasets. The second row of the first one is shorter than its headers.
    std::filesystem::path project_with_two_datasets(const std::string& name = "p.moricca") {
        datasets::Store store;
        store.put("カード明細", record({"利用日", "利用店名", "金額"},
                                       Table{{"2024/01/05", "コンビニ", "500"}, {"2024/01/06"}},
                                       "0327373b572d993701edf5a51c4e1ef9"));
        // The other extreme: no rows and an empty hash, both of which have to survive the file.
        store.put("_統合ビュー", record({"a"}, Table{}, ""));
        auto path = dir / name;
        datasets::write_project_file(path, store);
        return path;
    }

    // The two dialogs differ only in title and default extension, which is empty for opening. The
    // ASSERT leaves this helper, not the calling test.
    void expect_project_dialog(const FileDialogRequest& r, const std::string& title,
                               const std::string& extension) {
        EXPECT_EQ(r.title, title);
        ASSERT_EQ(r.types.size(), 3u);
        EXPECT_EQ(r.types[0].label, "Moricca Project");
        EXPECT_EQ(r.types[0].pattern, "*.moricca");
        EXPECT_EQ(r.types[1].label, "JSON files");
        EXPECT_EQ(r.types[1].pattern, "*.json");
        EXPECT_EQ(r.types[2].label, "All files");
        EXPECT_EQ(r.types[2].pattern, "*.*");
        EXPECT_EQ(r.default_extension, extension);
        EXPECT_EQ(r.start_dir, dir.path());
    }

    // The state that SetUp() left, checked after a cancelled or failed command.
    void expect_untouched() {
        EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{"前のデータ"});
        EXPECT_EQ(h.app.state().current_dataset, "前のデータ");
        EXPECT_EQ(h.app.dataset_combo_names(), std::vector<std::string>{"前のデータ"});
        EXPECT_EQ(h.app.dataset_combo_text(), "前のデータ");
        // Compares pointers, not contents: the sheet must still show the very object in the store,
        // not an equal copy.
        EXPECT_EQ(h.app.sheet().dataset, h.app.state().datasets.find_shared("前のデータ"));
        EXPECT_EQ(h.app.state().project_file, std::nullopt);
        EXPECT_EQ(h.app.window_title(), "Moricca");
    }
};

// --- open ------------------------------------------------------------------------

TEST_F(ProjectFixture, OpenReplacesStoreAndShowsFirstDataset) {
    // The old dataset must be gone, not joined by the new ones, and the first name in the file
    // becomes the shown one.
    auto path = project_with_two_datasets();
    h.dialogs.open_answers.push_back(path);
    h.commands.open_project();

    ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
    expect_project_dialog(h.dialogs.file_requests[0], "プロジェクトを開く", "");
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.state().datasets.names(),
              (std::vector<std::string>{"カード明細", "_統合ビュー"}));
    EXPECT_EQ(h.app.dataset_combo_names(), (std::vector<std::string>{"カード明細", "_統合ビュー"}));
    EXPECT_EQ(h.app.dataset_combo_text(), "カード明細");
    EXPECT_EQ(h.app.state().current_dataset, "カード明細");
    // Were the sheet still tied to the replaced store, it would show the old dataset under the new
    // name.
    EXPECT_EQ(h.app.sheet().dataset, h.app.state().datasets.find_shared("カード明細"));
    EXPECT_EQ(h.app.sheet().row_count(), 2u);
    // The sort choice belongs to the application and not to the project, so opening leaves it
    // alone.
    EXPECT_EQ(h.app.state().sort_column_index, 2);
    EXPECT_EQ(h.app.state().sort_order, "desc");
    EXPECT_EQ(h.app.state().project_file, path);
    EXPECT_EQ(h.app.status().text, "プロジェクトを開きました: p.moricca");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.window_title(), "Moricca - p.moricca");

    // An empty hash must come back as empty text.
    const Dataset* merged = h.app.state().datasets.find("_統合ビュー");
    EXPECT_EQ(merged->hash, "");
    EXPECT_EQ(merged->created, "2024-03-04T05:06:07.000008");
}

// "version" alone is enough to accept a file, whatever its value: "0.9" opens. Everything that
// pointed at the old dataset has to be cleared with it, including the sheet and the column
// checkboxes.
TEST_F(ProjectFixture, OpenWithoutDatasetsGivesEmptyProject) {
    auto path = dir.write("empty.json", R"({"version": "0.9", "saved_at": "x"})");
    h.dialogs.open_answers.push_back(path);
    h.commands.open_project();

    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_TRUE(h.app.state().datasets.empty());
    EXPECT_EQ(h.app.state().current_dataset, std::nullopt);
    EXPECT_TRUE(h.app.dataset_combo_names().empty());
    EXPECT_EQ(h.app.dataset_combo_text(), "");
    EXPECT_EQ(h.app.sheet().dataset, nullptr);
    EXPECT_TRUE(h.app.state().column_checkboxes.empty());
    EXPECT_EQ(h.app.state().project_file, path);
    EXPECT_EQ(h.app.status().text, "プロジェクトを開きました: empty.json");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.window_title(), "Moricca - empty.json");
}

// Opening some other JSON file by mistake must not make it the project that the next
// save overwrites without a question.
TEST_F(ProjectFixture, OtherJsonFileIsRefusedAndNeverOverwritten) {
    // Valid JSON, but with neither of the two keys by which a project is recognised.
    const std::string settings = R"({"theme": "dark"})";
    auto path = dir.write("settings.json", settings);
    h.dialogs.open_answers.push_back(path);
    h.commands.open_project();
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].text,
              "プロジェクトの読み込みに失敗: プロジェクトファイルではありません (\"datasets\" も "
              "\"version\" もありません)");

    // The save is answered with a cancel. That it asks at all proves that settings.json was not
    // remembered as the project.
    h.dialogs.save_answers.push_back(std::nullopt);
    h.commands.save_project();
    EXPECT_EQ(h.dialogs.file_requests.back().title, "プロジェクトを保存");
    EXPECT_EQ(slurp(path), settings);
}

// An empty name is kept as a dataset but is not shown. The sheet must still let go of the old one,
// which is no longer in the store.
TEST_F(ProjectFixture, OpenOfDatasetWithEmptyNameDoesNotKeepOldSheet) {
    h.dialogs.open_answers.push_back(
        dir.write("blank.moricca", R"({"datasets": {"": {"headers": [], "data": []}}})"));
    h.commands.open_project();
    EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{""});
    EXPECT_EQ(h.app.sheet().dataset, nullptr);
}

TEST_F(ProjectFixture, CancelledOpenChangesNothing) {
    // An empty answer stands for a closed dialog.
    h.dialogs.open_answers.push_back(std::nullopt);
    auto status = h.app.status().text;
    h.commands.open_project();
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, status);
    expect_untouched();
}

TEST_F(ProjectFixture, FailedOpenChangesNothing) {
    // One way for opening to fail, with the label that a failed check prints.
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: the file does not exist
    };
    // The cases stop at different stages: finding the file, decoding it, parsing it, and checking
    // its shape. The byte 0x82 cannot begin a UTF-8 character. The last two are sound JSON objects
    // without "datasets" or "version".
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"byte-order mark", std::string("\xEF\xBB\xBF{\"datasets\": {}}")},
        {"array at top", std::string("[{\"datasets\": {}}]")},
        {"not JSON", std::string("datasets")},
        {"bad UTF-8", std::string("{\"datasets\": {\"\x82\xa0\": {}}}")},
        {"datasets not an object", std::string("{\"datasets\": [1]}")},
        {"record without data", std::string("{\"datasets\": {\"a\": {\"headers\": []}}}")},
        {"empty object", std::string("{}")},
        {"other JSON file", std::string("{\"theme\": \"dark\", \"recent\": []}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = c.bytes ? dir.write("bad.moricca", *c.bytes) : dir / "none.moricca";
        // The harness is shared by all cases, so old messages are removed to let each case expect
        // exactly one.
        h.dialogs.messages.clear();
        // A copy, taken before the command, as the failure is told by a message and must not alter
        // the status line.
        auto status = h.app.status();
        h.dialogs.open_answers.push_back(path);
        h.commands.open_project();

        ASSERT_EQ(h.dialogs.messages.size(), 1u);
        EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
        EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
        EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("プロジェクトの読み込みに失敗: "))
            << h.dialogs.messages[0].text;
        // Some reason has to follow the fixed opening words; its wording is left free.
        EXPECT_GT(h.dialogs.messages[0].text.size(),
                  std::string("プロジェクトの読み込みに失敗: ").size());
        EXPECT_EQ(h.app.status().text, status.text);
        EXPECT_EQ(h.app.status().kind, status.kind);
        expect_untouched();
    }
}

// After a successful open, a failed one must not forget the path, or the next save would ask again
// or go elsewhere.
TEST_F(ProjectFixture, FailedOpenKeepsEarlierProject) {
    auto good = project_with_two_datasets();
    h.dialogs.open_answers.push_back(good);
    h.commands.open_project();
    h.dialogs.open_answers.push_back(dir.write("bad.json", "[]"));
    h.commands.open_project();
    EXPECT_EQ(h.app.state().project_file, good);
    EXPECT_EQ(h.app.window_title(), "Moricca - p.moricca");
    EXPECT_EQ(h.app.state().datasets.size(), 2u);
}

// --- save ------------------------------------------------------------------------

TEST_F(ProjectFixture, FirstSaveAsksThenLaterSavesDoNot) {
    // The Japanese file name also has to come through intact in the title and the status.
    auto path = dir / "帳簿.moricca";
    h.dialogs.save_answers.push_back(path);
    h.commands.save_project();

    ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
    expect_project_dialog(h.dialogs.file_requests[0], "プロジェクトを保存", ".moricca");
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.state().project_file, path);
    EXPECT_EQ(h.app.window_title(), "Moricca - 帳簿.moricca");
    EXPECT_EQ(h.app.status().text, "プロジェクトを保存しました: 帳簿.moricca");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    // Read back from disk, so the check does not rest on the status text alone.
    EXPECT_EQ(datasets::read_project_file(path).names(), std::vector<std::string>{"前のデータ"});

    // No answer is scripted: a second dialog would fail the test.
    moricca::testing::AppAccess::state(h.app).datasets.put("追加",
                                                           record({"x"}, Table{{"y"}}, "h1"));
    h.commands.save_project();
    // Still the one request from the first save.
    EXPECT_EQ(h.dialogs.file_requests.size(), 1u);
    // The second save rewrites the file with the whole store, including the dataset added in
    // between.
    EXPECT_EQ(datasets::read_project_file(path).names(),
              (std::vector<std::string>{"前のデータ", "追加"}));
}

// The extension does not matter here: a project opened from a .json file is saved back to it.
TEST_F(ProjectFixture, SaveAfterOpenWritesToOpenedFile) {
    auto path = project_with_two_datasets("opened.json");
    h.dialogs.open_answers.push_back(path);
    h.commands.open_project();
    // Changes the store so that the file must differ after saving; otherwise a save that did
    // nothing would pass.
    moricca::testing::AppAccess::state(h.app).datasets.erase("_統合ビュー");
    h.commands.save_project();
    // This one request is the open dialog; saving added none.
    EXPECT_EQ(h.dialogs.file_requests.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, "プロジェクトを保存しました: opened.json");
    EXPECT_EQ(datasets::read_project_file(path).names(), std::vector<std::string>{"カード明細"});
}

TEST_F(ProjectFixture, CancelledSaveChangesNothing) {
    h.dialogs.save_answers.push_back(std::nullopt);
    auto status = h.app.status().text;
    h.commands.save_project();
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, status);
    expect_untouched();
    // The folder must stay empty, so a cancelled save leaves no partial or temporary file either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
}

// ".moricca" is added only when the chosen name has no extension: "bare" becomes "bare.moricca",
// while "kept.json" stays. The title and the remembered path must use the completed name, or the
// next save would go to another file.
TEST_F(ProjectFixture, DefaultExtensionIsAddedToBareName) {
    h.dialogs.save_answers.push_back(dir / "bare");
    h.commands.save_project();
    EXPECT_EQ(h.app.state().project_file, dir / "bare.moricca");
    EXPECT_EQ(h.app.window_title(), "Moricca - bare.moricca");
    EXPECT_TRUE(std::filesystem::exists(dir / "bare.moricca"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bare"));

    // A second application, because the first now has a project path and would save without
    // asking.
    AppHarness other(dir.path());
    other.dialogs.save_answers.push_back(dir / "kept.json");
    other.commands.save_project();
    EXPECT_EQ(other.app.state().project_file, dir / "kept.json");
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.json"));
}

// Collects the awkward shapes in one store: an empty row, an empty hash, a dataset without
// creation time or hash, and a row with three cells under one header.
TEST_F(ProjectFixture, SaveThenOpenRestoresEveryDataset) {
    moricca::testing::AppAccess::state(h.app).datasets.put(
        "_統合ビュー", record({"科目", "金額"}, Table{{"食費", "1"}, {}}, ""));
    Dataset bare;
    bare.headers = {"h"};
    bare.data = Table{{"a", "b", "c"}};
    moricca::testing::AppAccess::state(h.app).datasets.put("作成日なし", std::move(bare));
    auto path = dir / "all.moricca";
    h.dialogs.save_answers.push_back(path);
    h.commands.save_project();

    AppHarness fresh(dir.path());
    fresh.dialogs.open_answers.push_back(path);
    fresh.commands.open_project();
    // Fatal, because the loop below uses what find() returns without testing it for null.
    ASSERT_EQ(fresh.app.state().datasets.names(), h.app.state().datasets.names());
    for (const auto& [name, d] : h.app.state().datasets) {
        SCOPED_TRACE(name);
        const Dataset* e = fresh.app.state().datasets.find(name);
        EXPECT_EQ(e->headers, d->headers);
        // Compared inside EXPECT_TRUE, so a failure reports only that the tables differ, with the
        // dataset name from the trace.
        EXPECT_TRUE(e->data == d->data);
        EXPECT_EQ(e->created, d->created);
        EXPECT_EQ(e->hash, d->hash);
    }
    EXPECT_EQ(fresh.app.state().current_dataset, "前のデータ");

    // Saving what was opened gives the same text but for the time of saving.
    std::string first = slurp(path);
    // Needs no scripted answer, since opening made this path the project. The first text has to be
    // read before this line overwrites the file.
    fresh.commands.save_project();
    std::string second = slurp(path);
    // "saved_at" is written after the datasets and the version, so cutting there keeps both and
    // drops only the time.
    auto body = [](const std::string& s) { return s.substr(0, s.find("\"saved_at\"")); };
    EXPECT_EQ(body(first), body(second));
}

// The chosen path is remembered even though the write failed, so the user can mend the folder and
// save again without choosing anew.
TEST_F(ProjectFixture, SaveToMissingFolderReportsAndKeepsPath) {
    auto path = dir / "later" / "p.moricca";
    h.dialogs.save_answers.push_back(path);
    h.commands.save_project();

    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("プロジェクトの保存に失敗: "));
    EXPECT_EQ(h.app.state().project_file, path);
    EXPECT_EQ(h.app.window_title(), "Moricca - p.moricca");
    EXPECT_NE(h.app.status().text, "プロジェクトを保存しました: p.moricca");
    EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{"前のデータ"});

    // The next save goes to the same path without a dialog.
    std::filesystem::create_directory(dir / "later");
    h.commands.save_project();
    // Still the single message of the first attempt.
    EXPECT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.app.status().text, "プロジェクトを保存しました: p.moricca");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ProjectFixture, SaveToUnwritableFolderKeepsEarlierFile) {
    // Root may write to any folder, so the failure this test waits for would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    auto path = folder / "p.moricca";
    { std::ofstream(path) << "earlier"; }
    // Without write permission no new file can be made in the folder, while the existing one can
    // still be read. That file's own permissions are unchanged, so the refusal comes from the
    // folder.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    h.dialogs.save_answers.push_back(path);
    h.commands.save_project();
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("プロジェクトの保存に失敗: "));
    // A save that emptied the old file before failing would be caught here.
    EXPECT_EQ(slurp(path), "earlier");
    EXPECT_EQ(h.app.state().project_file, path);
    EXPECT_EQ(h.app.window_title(), "Moricca - p.moricca");
}

TEST_F(ProjectFixture, ForcedWriteFailureKeepsEarlierFile) {
    // At the longest file name the temporary file beside it cannot be created.
    auto path = dir.write(std::string(246, 'p') + ".moricca", "earlier");
    // The name has 246 + 8 = 254 bytes, just under the usual limit of 255. The file itself fits,
    // but a longer name beside it does not, so the write fails without any change of permissions
    // and for root too.
    h.dialogs.save_answers.push_back(path);
    h.commands.save_project();
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("プロジェクトの保存に失敗: "));
    EXPECT_EQ(slurp(path), "earlier");
    EXPECT_EQ(h.app.state().project_file, path);

    // A folder in the file's place is refused the same way.
    std::filesystem::create_directory(dir / "folder.moricca");
    h.dialogs.messages.clear();
    // Calls the save step directly, as a project path is already remembered and the command would
    // use that one. report() turns the returned outcome into a message as the command does.
    h.dialogs.report(h.app._save_project_to_file(dir / "folder.moricca"));
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("プロジェクトの保存に失敗: "));
    // The folder must not be removed or replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.moricca"));
}

// Fixes the text layout: CRLF line ends, two spaces for each level, the datasets before version
// and saved_at, and no line end after the last brace.
TEST_F(ProjectFixture, SaveWritesTheWriterLayout) {
    auto path = dir / "layout.moricca";
    h.dialogs.report(h.app._save_project_to_file(path));
    std::string text = slurp(path);
    EXPECT_TRUE(text.starts_with("{\r\n  \"datasets\": {\r\n    \"前のデータ\": {\r\n"));
    // Both keys are searched as one piece, so their order and the line end between them are
    // checked as well.
    EXPECT_NE(text.find("\r\n  \"version\": \"1.4-keywords\",\r\n  \"saved_at\": \""),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\"\r\n}"));
    EXPECT_EQ(h.app.status().text, "プロジェクトを保存しました: layout.moricca");
    // Writing to a given path does not adopt it as the project.
    EXPECT_EQ(h.app.state().project_file, std::nullopt);
}

}  // namespace
}  // namespace moricca::app
