// What every writer of the rule file shares: line ends, backups, the read-back check.
#include "rules/rule_writes.hpp"

#include <gtest/gtest.h>

#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

using namespace moricca::rules;
using moricca::testing::slurp;
using moricca::testing::TempDir;

namespace {

TEST(TextStyle, FirstLineEndAndByteOrderMark) {
    struct Case {
        const char* bytes;
        const char* line_end;
        bool byte_order_mark;
    };
    const Case cases[] = {
        {"a\r\nb\nc", "\r\n", false}, {"a\nb\r\n", "\n", false},
        {"a\rb\r\n", "\r", false},    {"a\r", "\r", false},
        {"abc", "\n", false},         {"", "\n", false},
        {"\xEF\xBB\xBF", "\n", true}, {"\xEF\xBB\xBFx\r\n", "\r\n", true},
    };
    for (const Case& c : cases) {
        const TextStyle style = text_style(c.bytes);
        EXPECT_EQ(style.line_end, c.line_end) << c.bytes;
        EXPECT_EQ(style.byte_order_mark, c.byte_order_mark) << c.bytes;
    }
    EXPECT_EQ(with_line_ends("a\n\nb\n", text_style("x\r\n")), "a\r\n\r\nb\r\n");
    EXPECT_EQ(with_line_ends("a\nb", text_style("x\r")), "a\rb");
}

TEST(KeepBackup, FiveGenerationsNewestUnderTheBackupName) {
    TempDir dir;
    for (int version = 1; version <= 7; ++version) {
        const auto newest = keep_backup(dir.path(), "v" + std::to_string(version) + "\r\n");
        EXPECT_EQ(newest, dir / "kamoku.txt.backup");
    }
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), "v7\r\n");
    for (int generation = 1; generation < BACKUP_GENERATIONS; ++generation) {
        EXPECT_EQ(slurp(backup_path(dir.path(), generation)),
                  "v" + std::to_string(7 - generation) + "\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(backup_path(dir.path(), BACKUP_GENERATIONS)));

    // The same bytes again move nothing: a change that wrote nothing keeps history.
    keep_backup(dir.path(), "v7\r\n");
    EXPECT_EQ(slurp(backup_path(dir.path(), 1)), "v6\r\n");
    EXPECT_EQ(slurp(backup_path(dir.path(), 4)), "v3\r\n");
}

TEST(KeepBackup, AFolderInTheWayIsAFailureThatMovesNothing) {
    TempDir dir;
    dir.write("kamoku.txt.backup.1", "older");
    std::filesystem::create_directory(dir / "kamoku.txt.backup");
    EXPECT_THROW(keep_backup(dir.path(), "new"), moricca::text::FileError);
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup.1"), "older");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "kamoku.txt.backup"));
}

RuleSet rule_set(std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries) {
    RuleSet rules;
    for (const auto& [account, patterns] : entries) rules.set(account, patterns);
    return rules;
}

TEST(RuleDifferences, NamesWhatIsLostGainedOrMoved) {
    struct Case {
        const char* what;
        RuleSet read;
        std::vector<RulePattern> differences;
    };
    const RuleSet expected = rule_set({{"食費", {"a", "b", "c"}}, {"通信費", {"d"}}});
    const Case cases[] = {
        {"equal", expected, {}},
        {"a pattern split in two",
         rule_set({{"食費", {"a", "b1", "b2", "c"}}, {"通信費", {"d"}}}),
         {{"食費", "b"}, {"食費", "b1"}, {"食費", "b2"}}},
        {"patterns taken by a new account",
         rule_set({{"食費", {"a"}}, {"x", {"b", "c"}}, {"通信費", {"d"}}}),
         {{"食費", "b"}, {"食費", "c"}, {"x", "b"}, {"x", "c"}}},
        {"patterns in another order",
         rule_set({{"食費", {"a", "c", "b"}}, {"通信費", {"d"}}}),
         {{"食費", "b"}, {"食費", "c"}}},
        {"accounts in another order",
         rule_set({{"通信費", {"d"}}, {"食費", {"a", "b", "c"}}}),
         {{"食費", ""}, {"通信費", ""}}},
        {"an account lost", rule_set({{"食費", {"a", "b", "c"}}}), {{"通信費", "d"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rule_differences(expected, c.read), c.differences) << c.what;
    }
}

TEST(CheckReadBack, ThrowsWithTheDifferences) {
    const RuleSet expected = rule_set({{"会議費", {"スター:バックス"}}});
    EXPECT_NO_THROW(
        check_read_back("\xEF\xBB\xBF[会議費=スター]\r\n", rule_set({{"会議費", {"スター"}}})));
    try {
        check_read_back("[会議費=スター:バックス]\n", expected);
        FAIL() << "no ReadBackError";
    } catch (const ReadBackError& e) {
        EXPECT_EQ(e.differences(), (std::vector<RulePattern>{{"会議費", "スター:バックス"},
                                                             {"会議費", "スター"},
                                                             {"会議費", "バックス"}}));
    }
}

}  // namespace
