#include "ai/rule_append.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "rules/rule_file.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {
namespace {

// Failures the append survives, written with their technical text.
text::Warn warn_to(std::ostream& console) {
    return [&console](std::string_view opening, const std::exception& failure) {
        console << opening << failure.what() << std::endl;
    };
}

using testing::slurp;
using testing::TempDir;

constexpr const char* STAMP = "2025-04-01 09:05";
const std::string COMMENT = "\n# --- AIによる自動追加 (2025-04-01 09:05) ---\n";

ApprovedMap approved(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    ApprovedMap map;
    for (const auto& [shop, account] : pairs) map.set(shop, account);
    return map;
}

struct Append {
    TempDir dir;
    std::ostringstream console;

    std::filesystem::path rule_file() const { return dir / "kamoku.txt"; }
    std::filesystem::path backup() const { return dir / "kamoku.txt.backup"; }
    ApprovedMap run(const ApprovedMap& pairs) {
        return append_to_rule_file(dir.path(), pairs, STAMP, console, warn_to(console));
    }
};

TEST(RuleAppend, GroupsByAccountInFirstOccurrenceOrder) {
    Append a;
    a.dir.write("kamoku.txt", "# Moricca 科目定義ファイル\n[通信費=光回線]\n");
    a.run(approved({{"s1", "A"}, {"s2", "B"}, {"s3", "A"}}));
    EXPECT_EQ(slurp(a.rule_file()),
              "# Moricca 科目定義ファイル\n[通信費=光回線]\n" + COMMENT + "[A=s1:s3]\n[B=s2]\n");
    EXPECT_EQ(slurp(a.backup()), "# Moricca 科目定義ファイル\n[通信費=光回線]\n");
    EXPECT_EQ(a.console.str(), "✓ kamoku.txtを更新しました（バックアップ: " +
                                   std::filesystem::absolute(a.backup()).string() + "）\n");
}

TEST(RuleAppend, ManualRulesGetTheirOwnCommentLineAndTheSameBlocks) {
    Append a;
    a.dir.write("kamoku.txt", "[通信費=光回線]\n");
    append_to_rule_file(a.dir.path(), approved({{"ATM", "支払手数料"}, {"ｶﾌｪ", "会議費"}}), STAMP,
                        a.console, warn_to(a.console), AppendOrigin::manual);
    EXPECT_EQ(slurp(a.rule_file()),
              "[通信費=光回線]\n\n# --- 手動追加 (2025-04-01 09:05) ---\n"
              "[支払手数料=ATM]\n[会議費=ｶﾌｪ]\n");
    EXPECT_EQ(slurp(a.backup()), "[通信費=光回線]\n");
    // A fragment inside a pattern reaches more shops than the pattern: it is written;
    // one that holds a pattern adds nothing and is skipped.
    a.dir.write("kamoku.txt", "[食費=ドトール 新宿店]\n");
    const ApprovedMap added = append_to_rule_file(
        a.dir.path(), approved({{"ドトール", "食費"}, {"ドトール新宿店 西口", "食費"}}), STAMP,
        a.console, warn_to(a.console), AppendOrigin::manual);
    EXPECT_EQ(slurp(a.rule_file()),
              "[食費=ドトール 新宿店]\n\n# --- 手動追加 (2025-04-01 09:05) ---\n"
              "[食費=ドトール]\n");
    EXPECT_EQ(added, approved({{"ドトール", "食費"}}));
    EXPECT_EQ(append_comment_line(AppendOrigin::ai, STAMP), COMMENT.substr(1, COMMENT.size() - 2));
}

TEST(RuleAppend, MissingLineFeedIsAddedFirst) {
    Append a;
    a.dir.write("kamoku.txt", "[通信費=光回線]");
    a.run(approved({{"山田商店", "食費"}}));
    EXPECT_EQ(slurp(a.rule_file()), "[通信費=光回線]\n" + COMMENT + "[食費=山田商店]\n");
    EXPECT_EQ(slurp(a.backup()), "[通信費=光回線]");
}

TEST(RuleAppend, EmptyFileGetsNoExtraLineFeed) {
    Append a;
    a.dir.write("kamoku.txt", "");
    a.run(approved({{"x", "A"}}));
    EXPECT_EQ(slurp(a.rule_file()), COMMENT + "[A=x]\n");
}

TEST(RuleAppend, MissingFileIsCreatedWithTheTitleLine) {
    Append a;
    a.run(approved({{"山田商店", "食費"}, {"光回線", "通信費"}}));
    EXPECT_EQ(slurp(a.rule_file()),
              "# Moricca 科目定義ファイル\n" + COMMENT + "[食費=山田商店]\n[通信費=光回線]\n");
    EXPECT_FALSE(std::filesystem::exists(a.backup()));
    EXPECT_EQ(a.console.str(), "✓ kamoku.txtを更新しました（バックアップ: なし）\n");
}

TEST(RuleAppend, NothingNewLeavesTheRuleFileButWritesTheBackup) {
    Append a;
    const std::string content = "[食費=ABC商店]\r\n";
    a.dir.write("kamoku.txt", content);
    a.dir.write("kamoku.txt.backup", "old backup");
    EXPECT_TRUE(a.run(approved({{"ABC", "食費"}})).empty());
    EXPECT_EQ(slurp(a.rule_file()), content);
    EXPECT_EQ(slurp(a.backup()), content);
    EXPECT_EQ(slurp(a.dir / "kamoku.txt.backup.1"), "old backup");
    EXPECT_EQ(
        a.console.str(),
        "kamoku."
        "txtへの新規追加はありません（既存のルールでカバー済み、または承認されませんでした）\n");
}

TEST(RuleAppend, NothingNewAfterCreatingLeavesOnlyTheTitle) {
    Append a;
    a.run(approved({{"改行\n店", "食費"}}));
    EXPECT_EQ(slurp(a.rule_file()), "# Moricca 科目定義ファイル\n");
}

TEST(RuleAppend, SkipTestLooksOnlyAtTheSameAccount) {
    struct Case {
        std::string shop;
        std::string account;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {"ABC", "食費", true},           // inside a pattern
        {"ABC商店 本店", "食費", true},  // contains a pattern
        {"ABC", "雑費", false},          // another account, although 食費 would match it
        {"ABC", "通信費", false},       {"A B", "食費", true},  // ASCII spaces removed
        {"A{B", "食費", true},                                  // "{" removed
        {"A\u3000B", "食費", false},                            // the ideographic space stays
        {"A\tB", "食費", false},                                // so does TAB
        {"{", "食費", false},           // empty after the removals: never skipped
        {"新しい店", "新科目", false},  // an account the rule set does not know
    };
    for (const Case& c : cases) {
        Append a;
        a.dir.write("kamoku.txt", "[食費=ABC商店:AB:{ {:Z]\n[通信費=光回線]\n");
        a.run(approved({{c.shop, c.account}}));
        bool appended =
            slurp(a.rule_file()).find("[" + c.account + "=" + c.shop + "]") != std::string::npos;
        EXPECT_EQ(appended, !c.skipped) << c.shop << " → " << c.account;
    }
    EXPECT_TRUE(covered_by_patterns("x", {"", "x"}));
    EXPECT_FALSE(covered_by_patterns("x", {"{ ", " "}));
}

// A shop with ":" would read back as two patterns: it is left out, never split.
TEST(RuleAppend, NamesAreWrittenUnchangedAndReadBack) {
    Append a;
    a.dir.write("kamoku.txt", "# title\n");
    a.run(approved({{"山田:青空", "食費"}, {"新しい店", "新科目"}, {"[山田=青空", "食費"}}));
    EXPECT_EQ(slurp(a.rule_file()),
              "# title\n" + COMMENT + "[新科目=新しい店]\n[食費=[山田=青空]\n");
    rules::RuleSet read = rules::parse_rule_file(slurp(a.rule_file()));
    EXPECT_EQ(*read.find("食費"), (std::vector<std::string>{"[山田=青空"}));
    EXPECT_EQ(*read.find("新科目"), (std::vector<std::string>{"新しい店"}));
    EXPECT_NE(a.console.str().find("山田:青空 → 食費 (店名に「:」が含まれています)"),
              std::string::npos);
}

TEST(RuleAppend, TwoAppendsInOneMinuteGiveTwoCommentLines) {
    Append a;
    a.dir.write("kamoku.txt", "[A=a]\n");
    a.run(approved({{"x", "B"}}));
    a.run(approved({{"y", "C"}}));
    EXPECT_EQ(slurp(a.rule_file()), "[A=a]\n" + COMMENT + "[B=x]\n" + COMMENT + "[C=y]\n");
    EXPECT_EQ(slurp(a.backup()), "[A=a]\n" + COMMENT + "[B=x]\n");
    EXPECT_EQ(slurp(a.dir / "kamoku.txt.backup.1"), "[A=a]\n");
}

// The file's bytes stay as they are; the appended lines take its first line end,
// and a last line without one gets it in that style. The backup is the file byte for byte.
TEST(RuleAppend, LineEndsAndByteOrderMarkAreKept) {
    struct Case {
        std::string file;
        std::string written;
    };
    const std::string crlf_comment = text::replace_all(COMMENT, "\n", "\r\n");
    const Case cases[] = {
        {"\xEF\xBB\xBF# title\r\n[A=a]\r[B=b]\r\n",
         "\xEF\xBB\xBF# title\r\n[A=a]\r[B=b]\r\n" + crlf_comment + "[C=x]\r\n"},
        {"[A=a]\r\n[B=b]", "[A=a]\r\n[B=b]\r\n" + crlf_comment + "[C=x]\r\n"},
        {"[A=a]\r[B=b]", "[A=a]\r[B=b]\r" + text::replace_all(COMMENT, "\n", "\r") + "[C=x]\r"},
        {"[A=\r\na\r\n", "[A=\r\na\r\n]\r\n" + crlf_comment + "[C=x]\r\n"},
        {"[A=a]\n[B=b]\r\n", "[A=a]\n[B=b]\r\n" + COMMENT + "[C=x]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Append a;
        a.dir.write("kamoku.txt", c.file);
        a.run(approved({{"x", "C"}}));
        EXPECT_EQ(slurp(a.rule_file()), c.written);
        EXPECT_EQ(slurp(a.backup()), c.file);
    }
}

// An open block at the end of the file would read the comment line as one of its
// patterns, and that pattern would then match shops such as "AI" or "2025".
TEST(RuleAppend, BlockLeftOpenIsClosedBeforeTheComment) {
    for (std::string content : {"[食費=\n山田商店", "[食費]\n山田商店\n", "[食費=山田商店:\n"}) {
        Append a;
        a.dir.write("kamoku.txt", content);
        a.run(approved({{"x", "雑費"}}));
        std::string written = slurp(a.rule_file());
        EXPECT_TRUE(written.ends_with("\n]\n" + COMMENT + "[雑費=x]\n")) << written;
        rules::RuleSet read = rules::parse_rule_file(written);
        EXPECT_EQ(*read.find("食費"), (std::vector<std::string>{"山田商店"})) << written;
        EXPECT_EQ(*read.find("雑費"), (std::vector<std::string>{"x"}));
    }
    EXPECT_FALSE(ends_inside_block("[食費=\n山田商店\n]\n"));
    EXPECT_FALSE(ends_inside_block("[食費=山田商店]\n"));
    EXPECT_FALSE(ends_inside_block("# comment\n"));
    EXPECT_TRUE(ends_inside_block("[食費=山田商店]\n[通信費]\n"));
}

// The reader skips a byte-order mark, so a block opened on the first line is open.
TEST(RuleAppend, BlockLeftOpenOnTheFirstLineAfterAByteOrderMarkIsClosed) {
    Append a;
    a.dir.write("kamoku.txt", "\xEF\xBB\xBF[食費=\n山田商店\n");
    a.run(approved({{"x", "雑費"}}));
    std::string written = slurp(a.rule_file());
    EXPECT_EQ(written, "\xEF\xBB\xBF[食費=\n山田商店\n]\n" + COMMENT + "[雑費=x]\n");
    rules::RuleSet read = rules::read_rule_file(a.rule_file());
    EXPECT_EQ(*read.find("食費"), (std::vector<std::string>{"山田商店"})) << written;
    EXPECT_TRUE(ends_inside_block("\xEF\xBB\xBF[通信費]\n"));
}

TEST(RuleAppend, PairsTheFileCannotHoldAreLeftOut) {
    Append a;
    a.dir.write("kamoku.txt", "");
    a.run(approved({{"改行\n店", "食費"}, {"店", "食費=雑費"}, {"良い店", "食費"}}));
    EXPECT_EQ(slurp(a.rule_file()), COMMENT + "[食費=良い店]\n");
    EXPECT_NE(a.console.str().find("警告: kamoku.txtに書けない組を除外しました"),
              std::string::npos);
}

TEST(RuleAppend, BackupFailureIsOnlyAConsoleWarning) {
    Append a;
    a.dir.write("kamoku.txt", "[A=a]\n");
    std::filesystem::create_directory(a.backup());
    a.dir.write("kamoku.txt.backup/keep", "x");
    a.run(approved({{"x", "B"}}));
    EXPECT_EQ(slurp(a.rule_file()), "[A=a]\n" + COMMENT + "[B=x]\n");
    std::string console = a.console.str();
    EXPECT_TRUE(console.starts_with("警告: バックアップファイルの作成に失敗: ")) << console;
    EXPECT_TRUE(console.ends_with("✓ kamoku.txtを更新しました（バックアップ: なし）\n")) << console;
}

TEST(RuleAppend, RuleFileNotUtf8FailsAndWritesNothing) {
    Append a;
    const std::string content = "[食費=\xff\xfe]\n";
    a.dir.write("kamoku.txt", content);
    EXPECT_THROW(a.run(approved({{"x", "B"}})), text::FileError);
    EXPECT_EQ(slurp(a.rule_file()), content);
    EXPECT_FALSE(std::filesystem::exists(a.backup()));
}

TEST(RuleAppend, RuleFileThatIsAFolderFails) {
    Append a;
    std::filesystem::create_directory(a.rule_file());
    EXPECT_THROW(a.run(approved({{"x", "B"}})), text::FileError);
}

TEST(RuleAppend, RuleFileThatCannotBeCreatedFails) {
    Append a;
    auto missing = a.dir / "missing";
    EXPECT_THROW(
        append_to_rule_file(missing, approved({{"x", "B"}}), STAMP, a.console, warn_to(a.console)),
        text::FileError);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(RuleAppend, FolderThatCannotBeWrittenFailsAndLeavesTheFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    Append a;
    a.dir.write("kamoku.txt", "[A=a]\n");
    std::filesystem::permissions(
        a.dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(a.run(approved({{"x", "B"}})), text::FileError);
    EXPECT_EQ(slurp(a.rule_file()), "[A=a]\n");
}

}  // namespace
}  // namespace moricca::ai
