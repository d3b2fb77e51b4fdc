// The folders file dialogs offer besides their starting folder, and a project file
// named on the command line.
#include "app/file_folders.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::TempDir;
using Paths = std::vector<std::filesystem::path>;

// Gives each test a temporary folder and an application that starts its file dialogs there.
struct FoldersFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    // Really creates the folder, since folders that do not exist are left out of what is offered.
    std::filesystem::path folder(const std::string& name) {
        std::filesystem::create_directories(dir / name);
        return dir / name;
    }
};

// The kind's own folders first (newest first), then the other kinds', then the
// download folders; each once, and only folders that exist.
TEST_F(FoldersFixture, OffersTheKindsFoldersThenTheOthersThenTheDownloadFolders) {
    FileFolders folders;
    const auto home = folder("home");
    const auto downloads_ja = folder("home/ダウンロード");
    const auto downloads = folder("home/Downloads");
    const auto bank = folder("bank");
    const auto card = folder("card");
    const auto out = folder("out");
    folders.set_home(home);
    // "gone" is never created, so it must be missing from both expected lists.
    folders.set_recent(FileKind::csv_import, {bank, dir / "gone"});
    // Takes the path of a file and keeps its folder. The newest goes first, which puts card ahead
    // of bank.
    folders.remember(FileKind::csv_import, card / "2024-01.csv");
    folders.remember(FileKind::export_file, out / "集計.csv");
    // This folder is also one of the download folders under home. It is offered once, at its
    // earlier place among the other kinds' folders.
    folders.remember(FileKind::project, downloads / "p.moricca");

    EXPECT_EQ(folders.offered(FileKind::csv_import),
              (Paths{card, bank, out, downloads, downloads_ja}));
    EXPECT_EQ(folders.offered(FileKind::export_file),
              (Paths{out, card, bank, downloads, downloads_ja}));

    FileFolders bare;
    bare.set_home(folder("empty_home"));
    EXPECT_TRUE(bare.offered(FileKind::project).empty());
}

TEST_F(FoldersFixture, RemembersEachFolderOnceNewestFirstUpToItsDepth) {
    FileFolders folders;
    std::vector<std::pair<FileKind, Paths>> saved;
    // The callback receives the whole list after a change, not just the folder that was added.
    folders.keep_with(
        [&saved](FileKind kind, const Paths& list) { saved.emplace_back(kind, list); });
    for (int i = 0; i < 7; ++i)
        folders.remember(FileKind::export_file, dir / std::to_string(i) / "a.csv");
    folders.remember(FileKind::export_file, dir / "4" / "b.csv");
    // After 0 to 6 the list holds 6, 5, 4, 3, 2, the depth being five. Remembering 4 again moves
    // it to the front instead of adding it twice. None of these folders exists on disk, and recent
    // still returns them, unlike offered.
    const Paths expected{dir / "4", dir / "6", dir / "5", dir / "3", dir / "2"};
    EXPECT_EQ(folders.recent(FileKind::export_file), expected);
    // Seven calls in the loop and one after it, each saving once.
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved.back().first, FileKind::export_file);
    EXPECT_EQ(saved.back().second, expected);
    EXPECT_TRUE(folders.recent(FileKind::project).empty());
}

// Every file dialog starts where it always did, offers its kind's folders, and a
// file chosen there makes its folder the first one offered next time.
TEST_F(FoldersFixture, EveryFileDialogOffersAndRemembersTheFoldersOfItsKind) {
    const auto chosen_dir = folder("chosen");
    // Without a current dataset the export would warn and return before it asked for a file.
    testing::put_dataset(h.app, "d", {"日付", "金額"}, {{"2024-01-01", "100"}});
    h.app.render_table();
    struct Case {
        const char* what;
        FileKind kind;
        std::function<void()> ask;
    };
    // No file is there when the import runs, and the project is never created. The folder is
    // remembered all the same, because choosing the file is what counts.
    const std::vector<Case> cases = {
        {"import", FileKind::csv_import,
         [&] {
             h.dialogs.open_files_answers.push_back({chosen_dir / "x.csv"});
             h.commands.import_csv();
         }},
        {"export", FileKind::export_file,
         [&] {
             h.dialogs.save_answers.push_back(chosen_dir / "x.csv");
             h.commands.export_current_csv();
         }},
        {"open project", FileKind::project,
         [&] {
             h.dialogs.open_answers.push_back(chosen_dir / "x.moricca");
             h.commands.open_project();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.dialogs.file_requests.clear();
        c.ask();
        ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
        // The remembered folder is only offered; the dialog still starts in the application's own
        // folder.
        EXPECT_EQ(h.dialogs.file_requests[0].start_dir, dir.path());
        EXPECT_EQ(h.app.file_folders().recent(c.kind), Paths{chosen_dir});
        h.dialogs.file_requests.clear();
        // Each case asks through a different kind of dialog, so a cancelling answer is queued for
        // all three. The ones left over are cleared below, or the next case would take them as its
        // own answer.
        h.dialogs.open_files_answers.push_back({});
        h.dialogs.save_answers.push_back(std::nullopt);
        h.dialogs.open_answers.push_back(std::nullopt);
        c.ask();
        ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
        EXPECT_EQ(h.dialogs.file_requests[0].offered_folders, Paths{chosen_dir});
        h.dialogs.open_files_answers.clear();
        h.dialogs.save_answers.clear();
        h.dialogs.open_answers.clear();
        // Forgets this kind's folder, so that the next case cannot pass on a folder remembered by
        // an earlier one.
        h.app.file_folders().set_recent(c.kind, {});
    }
}

// The command line opens a project as the menu command does, with its reports.
TEST_F(FoldersFixture, AProjectNamedOnTheCommandLineOpensAsTheMenuCommandOpensIt) {
    testing::put_dataset(h.app, "d", {"日付"}, {{"1"}});
    const auto project = dir / "帳簿.moricca";
    ASSERT_TRUE(h.app.save_project_as(project));
    // A second application with nothing in memory, so the dataset it shows can only have come from
    // the project file.
    AppHarness fresh{dir.path()};
    fresh.commands.open_project_named(project);
    EXPECT_TRUE(fresh.dialogs.messages.empty());
    EXPECT_EQ(fresh.app.state().current_dataset, "d");
    EXPECT_EQ(fresh.app.status().text, "プロジェクトを開きました: 帳簿.moricca");
    EXPECT_EQ(fresh.app.window_title(), "Moricca - 帳簿.moricca");

    fresh.commands.open_project_named(dir / "無い.moricca");
    ASSERT_EQ(fresh.dialogs.messages.size(), 1u);
    EXPECT_EQ(fresh.dialogs.messages[0].title, "エラー");
    EXPECT_TRUE(fresh.dialogs.messages[0].text.starts_with("プロジェクトの読み込みに失敗: "));
    // A project that fails to open leaves the one already open in place.
    EXPECT_EQ(fresh.app.state().current_dataset, "d");
}

}  // namespace
}  // namespace moricca::app
