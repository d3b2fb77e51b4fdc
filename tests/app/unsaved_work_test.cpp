// Unsaved work, the recent project list and multi-file import.
#include <gtest/gtest.h>

#include "app/recent_projects.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::TempDir;
using Paths = std::vector<std::filesystem::path>;

constexpr const char* STATEMENT = "日付,利用店名,金額\n2024/04/01,スーパーあおば,1200\n";
constexpr const char* UNSAVED_QUESTION = "保存されていない変更があります。保存しますか？";

struct UnsavedWork : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    /// Imports a statement, which leaves unsaved work.
    void import_one(const std::string& name = "a.csv") {
        h.commands.load_csv_file(dir.write(name, STATEMENT));
        ASSERT_TRUE(h.app.state().unsaved_changes);
    }
};

TEST_F(UnsavedWork, NothingToAskBeforeAnyChangeOrAfterASave) {
    EXPECT_TRUE(h.commands.close_window());
    import_one();
    h.dialogs.save_answers.push_back(dir / "p.moricca");
    h.commands.save_project();
    EXPECT_FALSE(h.app.state().unsaved_changes);
    EXPECT_TRUE(h.commands.close_window());
    EXPECT_TRUE(h.dialogs.questions.empty());
}

TEST_F(UnsavedWork, ClosingAsksAndEachAnswerDoesWhatItSays) {
    import_one();
    struct Case {
        SaveChoice answer;
        bool closes;
    };
    for (Case c : {Case{SaveChoice::cancel, false}, Case{SaveChoice::discard, true}}) {
        h.dialogs.save_change_answers.push_back(c.answer);
        EXPECT_EQ(h.commands.close_window(), c.closes);
        ASSERT_FALSE(h.dialogs.questions.empty());
        EXPECT_EQ(h.dialogs.questions.back().title, "確認");
        EXPECT_EQ(h.dialogs.questions.back().text, UNSAVED_QUESTION);
        EXPECT_FALSE(std::filesystem::exists(dir / "p.moricca"));
    }
    // 保存 with no project open asks for a file; cancelling that keeps the window.
    h.dialogs.save_change_answers.push_back(SaveChoice::save);
    h.dialogs.save_answers.push_back(std::nullopt);
    EXPECT_FALSE(h.commands.close_window());
    // A save that works closes, and the project is on disk.
    h.dialogs.save_change_answers.push_back(SaveChoice::save);
    h.dialogs.save_answers.push_back(dir / "p.moricca");
    EXPECT_TRUE(h.commands.close_window());
    EXPECT_TRUE(std::filesystem::exists(dir / "p.moricca"));
    EXPECT_EQ(h.app.window_title(), "Moricca - p.moricca");
}

TEST_F(UnsavedWork, AFailedSaveKeepsTheWindow) {
    import_one();
    h.dialogs.save_change_answers.push_back(SaveChoice::save);
    h.dialogs.save_answers.push_back(dir / "missing-folder" / "p.moricca");
    EXPECT_FALSE(h.commands.close_window());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_TRUE(h.app.state().unsaved_changes);
}

TEST_F(UnsavedWork, OpeningAnotherProjectAsksFirst) {
    import_one();
    h.dialogs.save_change_answers.push_back(SaveChoice::cancel);
    h.commands.open_project();
    EXPECT_TRUE(h.dialogs.file_requests.empty()) << "no open dialog after キャンセル";
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"a"}));

    AppHarness other(dir.path());
    other.dialogs.save_answers.push_back(dir / "other.moricca");
    other.commands.save_project();
    h.dialogs.save_change_answers.push_back(SaveChoice::discard);
    h.dialogs.open_answers.push_back(dir / "other.moricca");
    h.commands.open_project();
    EXPECT_TRUE(h.app.state().datasets.empty());
    EXPECT_FALSE(h.app.state().unsaved_changes);
}

TEST(RecentProjects, NewestFirstOnceAndAtMostEight) {
    TempDir dir;
    Paths list;
    for (int i = 1; i <= 10; ++i) remember_project(list, dir / (std::to_string(i) + ".moricca"));
    remember_project(list, dir / "sub" / ".." / "5.moricca");
    ASSERT_EQ(list.size(), RECENT_PROJECTS_KEPT);
    EXPECT_EQ(list[0], dir / "5.moricca");
    EXPECT_EQ(list[1], dir / "10.moricca");
    EXPECT_EQ(list.back(), dir / "3.moricca");
    forget_project(list, dir / "10.moricca");
    EXPECT_EQ(list.size(), RECENT_PROJECTS_KEPT - 1);
    EXPECT_EQ(list[1], dir / "9.moricca");
}

TEST(RecentProjects, OpenedAndSavedFilesAreRememberedAndAGoneFileLeavesTheList) {
    TempDir dir;
    AppHarness h(dir.path());
    h.app.set_recent_projects({dir / "gone.moricca"});
    h.dialogs.save_answers.push_back(dir / "kept.moricca");
    h.commands.save_project();
    EXPECT_EQ(h.app.state().recent_projects, (Paths{dir / "kept.moricca", dir / "gone.moricca"}));

    h.commands.open_recent_project(dir / "gone.moricca");
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_NE(h.dialogs.messages[0].text.find("gone.moricca"), std::string::npos);
    EXPECT_EQ(h.app.state().recent_projects, (Paths{dir / "kept.moricca"}));

    AppHarness other(dir.path());
    other.commands.open_recent_project(dir / "kept.moricca");
    EXPECT_EQ(other.app.window_title(), "Moricca - kept.moricca");
    EXPECT_EQ(other.app.state().recent_projects, (Paths{dir / "kept.moricca"}));
}

TEST(MultiFileImport, ImportsEveryChosenFileInTheOrderChosen) {
    TempDir dir;
    AppHarness h(dir.path());
    auto b = dir.write("b.csv", STATEMENT);
    auto a = dir.write("a.csv", std::string(STATEMENT) + "2024/04/02,青空書店,800\n");
    h.dialogs.open_files_answers.push_back({b, a});
    h.commands.import_csv();
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(h.app.state().current_dataset, "a");
    h.dialogs.open_files_answers.push_back({});
    h.commands.import_csv();
    EXPECT_EQ(h.app.state().datasets.size(), 2u);
}

}  // namespace
}  // namespace moricca::app
