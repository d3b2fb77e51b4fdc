// The "科目整頓" command: its warning and question, the files it writes (always
// through a renamed temporary file), the re-read and redraw, and every failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::slurp;
using testing::TempDir;
using Names = std::vector<std::string>;

constexpr const char* QUESTION =
    "kamoku.txt を整理しますか？\n\n"
    "- AIが追加した項目が既存の科目にマージされます。\n"
    "- 店名の重複が削除されます。\n"
    "- 店名が「漢字→ひらがな→カタカナ→その他」の順でソートされます。\n"
    "- 規約ファイル (kamoku.txt) が上書きされます。\n\n"
    "（バックアップは kamoku.txt.backup として保存されます）";

constexpr const char* RULES =
    "# 古いコメント\n"
    "[食費=山田商店:青空書店]\n"
    "[通信費=光回線]\n"
    "[食費=山田商店:みどり薬局]\n"
    "[中継=山田商店：:あおぞら]\n"
    "[雑費=中央商店:山田商店：]\n";

// The rewritten file without its time line.
constexpr const char* TIDIED_BODY =
    "# Moricca 科目定義ファイル\n"
    "\n"
    "[中継=\n"
    "山田商店：\n"
    "あおぞら\n"
    "]\n"
    "\n"
    "[通信費=光回線]\n"
    "\n"
    "[雑費=\n"
    "中央商店:\n"
    "山田商店：\n"
    "\n"
    "]\n"
    "\n"
    "[食費=\n"
    "山田商店:\n"
    "青空書店:\n"
    "みどり薬局\n"
    "]\n"
    "\n";

// Every rename the file writer makes, by target file name.
std::vector<std::string> renamed_targets;
int recording_rename(const char* from, const char* to) {
    renamed_targets.push_back(std::filesystem::path(to).filename().string());
    return std::rename(from, to);
}
int failing_rename(const char*, const char*) {
    errno = EACCES;
    return -1;
}

// Installs a rename function for one test.
class RenameHook {
public:
    explicit RenameHook(text::detail::RenameFunction f)
        : previous_(text::detail::set_rename_for_testing(f)) {
        renamed_targets.clear();
    }
    ~RenameHook() { text::detail::set_rename_for_testing(previous_); }
    RenameHook(const RenameHook&) = delete;
    RenameHook& operator=(const RenameHook&) = delete;

private:
    text::detail::RenameFunction previous_;
};

struct TidyFixture : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    std::string rule_text() { return slurp(dir / "kamoku.txt"); }
    /// The rule file's text with its second line (the time line) taken out, which
    /// must have the form "# (整理日時: YYYY-MM-DD HH:MM:SS)".
    std::string body_without_time_line() {
        std::string text = rule_text();
        std::size_t first = text.find('\n');
        std::size_t second = text.find('\n', first + 1);
        std::string time_line = text.substr(first + 1, second - first - 1);
        const std::string prefix = "# (整理日時: ";
        EXPECT_TRUE(time_line.starts_with(prefix)) << time_line;
        EXPECT_EQ(time_line.size(), prefix.size() + 19 + 1) << time_line;
        EXPECT_TRUE(time_line.ends_with(")"));
        return text.substr(0, first + 1) + text.substr(second + 1);
    }
    void expect_failure_box() {
        ASSERT_EQ(h.dialogs.messages.size(), 1u);
        EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
        EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
        EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("kamoku.txt の整理に失敗: "))
            << h.dialogs.messages[0].text;
    }
};

TEST_F(TidyFixture, MissingRuleFileWarnsWithoutAsking) {
    h.commands.cleanup_kamoku_file();
    EXPECT_TRUE(h.dialogs.questions.empty());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
    EXPECT_EQ(h.dialogs.messages[0].title, "警告");
    EXPECT_EQ(h.dialogs.messages[0].text, "kamoku.txt が見つかりません。");
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
}

TEST_F(TidyFixture, AnsweringNoWritesNothing) {
    dir.write("kamoku.txt", RULES);
    h.dialogs.yes_no_answers = {false};
    h.app.set_status("前");
    h.commands.cleanup_kamoku_file();
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].title, "確認");
    EXPECT_EQ(h.dialogs.questions[0].text, QUESTION);
    EXPECT_EQ(rule_text(), RULES);
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, "前");
}

TEST_F(TidyFixture, RewritesWithBackupRereadsRedrawsAndReportsTwice) {
    dir.write("kamoku.txt", RULES);
    dir.write("kamoku.txt.backup", "古いバックアップ\n");
    // Shown before any rule is read: every row unclassified.
    testing::put_dataset(h.app, "s", {"日付", "摘要"}, {{"1", "中央商店"}, {"2", "あおぞら"}});
    h.app.render_table();
    EXPECT_EQ(h.app.sheet().cell(1, 0), "未分類");

    RenameHook hook(recording_rename);
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();

    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), RULES);
    EXPECT_EQ(body_without_time_line(), TIDIED_BODY);
    // Each write renamed a finished temporary file over the old one; the last pass
    // runs before the one write of the rule file.
    EXPECT_EQ(renamed_targets, (Names{"kamoku.txt.backup", "kamoku.txt"}));
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup.1"), "古いバックアップ\n");
    Names accounts;
    for (const auto& [account, patterns] : h.app.state().kamoku_data) accounts.push_back(account);
    EXPECT_EQ(accounts, (Names{"中継", "通信費", "雑費", "食費"}));
    EXPECT_EQ(h.app.sheet().cell(0, 0), h.app._format_kamoku_with_symbol("雑費"));
    EXPECT_EQ(h.app.sheet().cell(1, 0), h.app._format_kamoku_with_symbol("中継"));

    EXPECT_EQ(h.app.status().text, "kamoku.txt を整理・上書きしました");
    EXPECT_EQ(h.app.status().kind, StatusKind::success);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::information);
    EXPECT_EQ(h.dialogs.messages[0].title, "成功");
    EXPECT_EQ(h.dialogs.messages[0].text, "kamoku.txt を整理・上書きしました。");
}

TEST_F(TidyFixture, RuleFileOfCommentsOnlyKeepsTheTwoHeadLines) {
    dir.write("kamoku.txt", "# コメントだけ\n# もう一行\r\n");
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    EXPECT_EQ(body_without_time_line(), "# Moricca 科目定義ファイル\n\n");
    EXPECT_TRUE(h.app.state().kamoku_data.empty());
    EXPECT_EQ(h.app.status().text, "kamoku.txt を整理・上書きしました");
}

// Odd lines are read as the rule file's grammar reads them; the tidy-up still ends
// with a backup of every byte and a rule set in code-point order of its accounts.
TEST_F(TidyFixture, OddLinesAreTidiedWithoutFault) {
    const std::string odd =
        "]\n[\n=\n[=]\n[]\n\xEF\xBB\xBF\n[a=]\n\t\u3000\n[b]\n]]]\n[c=::\uFF1A:]\n"
        "[d=x\n[e=y]\n\x01\x7f\n";
    dir.write("kamoku.txt", odd);
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), odd);
    Names accounts;
    for (const auto& [account, patterns] : h.app.state().kamoku_data) accounts.push_back(account);
    EXPECT_TRUE(std::is_sorted(accounts.begin(), accounts.end()));
    EXPECT_EQ(accounts.size(), 5u);
    EXPECT_EQ(h.app.status().text, "kamoku.txt を整理・上書きしました");
}

TEST_F(TidyFixture, HugeRuleFileIsTidied) {
    std::string rules;
    for (int block = 0; block < 2000; ++block) {
        rules += "[科目" + std::to_string(block % 50) + "=";
        for (int i = 0; i < 50; ++i) rules += "店" + std::to_string((block * 50 + i) % 30000) + ":";
        rules += "最後]\n";
    }
    dir.write("kamoku.txt", rules);
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    EXPECT_EQ(h.app.state().kamoku_data.size(), 50u);
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), rules);
    EXPECT_EQ(h.app.status().text, "kamoku.txt を整理・上書きしました");
}

TEST_F(TidyFixture, RuleFileNotUtf8LeavesBothFilesAlone) {
    const std::string bad = "[食費=\x82\xA0]\n";
    dir.write("kamoku.txt", bad);
    dir.write("kamoku.txt.backup", "前のバックアップ\n");
    h.app.set_status("前");
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    expect_failure_box();
    EXPECT_EQ(rule_text(), bad);
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), "前のバックアップ\n");
    EXPECT_EQ(h.app.status().text, "前");
}

TEST_F(TidyFixture, RuleFileThatCannotBeReplacedStaysAsItWas) {
    dir.write("kamoku.txt", RULES);
    h.app.set_status("前");
    {
        RenameHook hook(failing_rename);
        h.dialogs.yes_no_answers = {true};
        h.commands.cleanup_kamoku_file();
    }
    expect_failure_box();
    EXPECT_EQ(rule_text(), RULES);
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
    EXPECT_NE(h.out.str().find("警告: バックアップファイルの作成に失敗: "), std::string::npos);
    EXPECT_NE(h.err.str().find("error in cleanup_kamoku_file: "), std::string::npos);
    EXPECT_EQ(h.app.status().text, "前");
    // No temporary file is left behind; the lock file stays.
    Names files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Names{"kamoku.txt", "kamoku.txt.lock"}));
}

TEST_F(TidyFixture, ReadOnlyRuleFileStaysAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    auto path = dir.write("kamoku.txt", RULES);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    expect_failure_box();
    EXPECT_EQ(rule_text(), RULES);
    EXPECT_EQ(h.app.status().text.find("整理・上書き"), std::string::npos);
}

TEST_F(TidyFixture, BackupThatCannotBeWrittenIsOnlyAConsoleLine) {
    dir.write("kamoku.txt", RULES);
    std::filesystem::create_directory(dir / "kamoku.txt.backup");
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    EXPECT_NE(h.out.str().find("警告: バックアップファイルの作成に失敗: "), std::string::npos);
    EXPECT_EQ(body_without_time_line(), TIDIED_BODY);
    EXPECT_EQ(h.app.status().text, "kamoku.txt を整理・上書きしました");
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].title, "成功");
}

TEST_F(TidyFixture, RuleFileThatIsAFolderCannotBeRead) {
    std::filesystem::create_directory(dir / "kamoku.txt");
    h.dialogs.yes_no_answers = {true};
    h.commands.cleanup_kamoku_file();
    expect_failure_box();
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
}

}  // namespace
}  // namespace moricca::app
