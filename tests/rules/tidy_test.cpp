#include "rules/tidy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "rules/rule_file.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

using namespace moricca::rules;
using moricca::testing::slurp;
using moricca::testing::TempDir;
using Accounts = std::vector<std::pair<std::string, std::vector<std::string>>>;

namespace {

Accounts accounts_of(const RuleSet& rules) { return Accounts(rules.begin(), rules.end()); }

TEST(JapaneseSortKey, GroupFromTheFirstCharacter) {
    const std::pair<const char*, int> cases[] = {
        {"山田商店", 0}, {"一", 0},     {"\u9FFF", 0}, {"\u4DFF", 3},   {"\u3400", 3},
        {"\uF900", 3},   {"𠀋", 3},     {"々", 3},     {"〆", 3},       {"\u3040", 1},
        {"あおぞら", 1}, {"\u309F", 1}, {"\u30A0", 2}, {"アオゾラ", 2}, {"ー", 2},
        {"・", 2},       {"\u30FF", 2}, {"\u31F0", 3}, {"ｱｵｿﾞﾗ", 3},    {"ＡＢＣ", 3},
        {"ABC", 3},      {"1", 3},      {" 山", 3},    {"", 4},
    };
    for (auto [text, group] : cases) {
        EXPECT_EQ(get_japanese_sort_key(text), std::make_pair(group, std::string(text))) << text;
    }
}

TEST(JapaneseSortKey, ScriptThenCodePoint) {
    RuleSet rules;
    rules.set("a", {"ABC", "アオゾラ", "あおぞら", "山田商店", "ｱｵｿﾞﾗ", "中央", "Abc", "ア"});
    EXPECT_EQ(*tidy_rules(rules).find("a"),
              (std::vector<std::string>{"中央", "山田商店", "あおぞら", "ア", "アオゾラ", "ABC",
                                        "Abc", "ｱｵｿﾞﾗ"}));
}

TEST(TidyMap, DropsCloserAndDuplicatesPerAccount) {
    RuleSet rules;
    rules.set("食費", {"山田商店", "]", "青空書店", "山田商店", " ] ", ""});
    rules.set("閉じ", {"]"});
    rules.set("通信費", {"山田商店"});
    rules.set("空", {});
    EXPECT_EQ(accounts_of(tidy_rules(rules)), (Accounts{
                                                  {"食費", {"山田商店", "青空書店"}},
                                                  {"閉じ", {}},
                                                  {"通信費", {"山田商店"}},
                                                  {"空", {}},
                                              }));
}

// A rule file with everything the tidy-up meets: comments, repeated blocks, an
// open block with a "#" pattern and a "]" pattern, empty accounts, an empty name,
// full-width colons, and a block left open at the end.
constexpr std::string_view FIXTURE =
    "# Moricca 科目定義ファイル\n"
    "# コメント\n"
    "[食費=山田商店:青空書店]\n"
    "[通信費=光回線]\n"
    "[人件費]\n"
    "]\n"
    "[システム利用料=\n"
    "ｸﾗｳﾄﾞ:\n"
    "  アマゾン\u3000ウェブ  :\n"
    "# メモ\n"
    "山田商店:]\n"
    "[食費=山田商店:みどり薬局]\n"
    "# --- AIによる自動追加 (2025-04-01 09:05) ---\n"
    "[交際費=中央商店:山田商店：]\n"
    "[雑費=山田商店：:あおぞら]\n"
    "[空=]\n"
    "[=名無し]\n"
    "[食費=青空書店\n";

constexpr std::string_view TIDIED =
    "# Moricca 科目定義ファイル\n"
    "# (整理日時: 2024-05-01 12:34:56)\n"
    "\n"
    "[=名無し]\n"
    "\n"
    "[システム利用料=\n"
    "山田商店:\n"
    "アマゾン\u3000ウェブ:\n"
    "# メモ:\n"
    "ｸﾗｳﾄﾞ\n"
    "]\n"
    "\n"
    "[交際費=\n"
    "中央商店:\n"
    "山田商店：\n"
    "\n"
    "]\n"
    "\n"
    "[通信費=光回線]\n"
    "\n"
    "[雑費=\n"
    "山田商店：\n"
    "あおぞら\n"
    "]\n"
    "\n"
    "[食費=\n"
    "山田商店:\n"
    "青空書店:\n"
    "みどり薬局\n"
    "]\n"
    "\n";

TEST(TidyRuleFile, RewritesTheWholeFile) {
    EXPECT_EQ(tidy_rule_file_text(parse_rule_file(FIXTURE), "2024-05-01 12:34:56"), TIDIED);
}

TEST(TidyRuleFile, ReadsBackInCanonicalForm) {
    EXPECT_EQ(accounts_of(parse_rule_file(TIDIED)),
              (Accounts{
                  {"", {"名無し"}},
                  {"システム利用料", {"山田商店", "アマゾン\u3000ウェブ", "# メモ", "ｸﾗｳﾄﾞ"}},
                  {"交際費", {"中央商店", "山田商店："}},
                  {"通信費", {"光回線"}},
                  {"雑費", {"山田商店：", "あおぞら"}},
                  {"食費", {"山田商店", "青空書店", "みどり薬局"}},
              }));
    // A second tidy-up of a tidy file with the same time changes nothing.
    EXPECT_EQ(tidy_rule_file_text(parse_rule_file(TIDIED), "2024-05-01 12:34:56"), TIDIED);
}

TEST(TidyRuleFile, NothingButCommentsLeavesTheHead) {
    const char* files[] = {"", "# a\n# b\n", "[人件費]\n]\n", "[閉じ=\n:]\n]\n", "みどり薬局\n"};
    for (const char* file : files) {
        EXPECT_EQ(tidy_rule_file_text(parse_rule_file(file), "T"),
                  "# Moricca 科目定義ファイル\n# (整理日時: T)\n\n")
            << file;
    }
}

TEST(FinalReplacement, FullWidthColonBeforeAsciiColonOrCloser) {
    const std::pair<const char*, const char*> cases[] = {
        {"a：:\nb\n]\n", "a：\nb\n]\n"},
        {"a\nb：\n]\n", "a\nb\n]\n"},
        {"a\nb：\r\n]\r\n", "a\nb\r\n]\r\n"},
        {"a\nb：\r]", "a\nb\r]"},
        {"a：：:\nb：：\n]\n", "a：：\nb：\n]\n"},
        {"a：:\n]\n", "a\n]\n"},
        {"[x=a：]\n", "[x=a：]\n"},
        {"a：\nb\n", "a：\nb\n"},
        {"a：\n\n]\n", "a：\n\n]\n"},
        {"a：\n ]\n", "a：\n ]\n"},
        {"[a：:b=c]\n", "[a：b=c]\n"},
        {"：", "："},
    };
    for (auto [in, out] : cases) EXPECT_EQ(final_replacement(in), out) << in;
}

TEST(TidyTexts, ExactWording) {
    EXPECT_EQ(tidy_failure_text("boom"), "kamoku.txt の整理に失敗: boom");
    EXPECT_EQ(std::count(TIDY_QUESTION.begin(), TIDY_QUESTION.end(), '\n'), 7);
    EXPECT_TRUE(TIDY_QUESTION.starts_with("kamoku.txt を整理しますか？\n\n- AI"));
    EXPECT_TRUE(TIDY_QUESTION.ends_with(
        "上書きされます。\n\n（バックアップは kamoku.txt.backup として保存されます）"));
}

struct TidyFolder {
    TempDir dir;
    std::ostringstream console;
    RuleSet rules;
    bool reloaded = false;

    std::filesystem::path rule_file() const { return dir / "kamoku.txt"; }
    std::filesystem::path backup() const { return dir / "kamoku.txt.backup"; }
    void run() {
        tidy_rule_file(
            dir.path(), "2024-05-01 12:34:56",
            [&]() -> const RuleSet& {
                reloaded = true;
                rules = read_rule_file(rule_file());
                return rules;
            },
            [&](std::string_view opening, const std::exception&) { console << opening; });
    }
};

// The backup is the file byte for byte; the rewrite keeps the byte-order mark and
// the line end the file uses first.
TEST(TidyRuleFileOnDisk, BacksUpThenRewritesInTheFilesOwnStyle) {
    struct Case {
        std::string file;
        std::string head;  // what the rewrite starts with
        std::string line_end;
    };
    const std::string rules = "[雑費=山田商店：:あおぞら]\r[通信費=光回線]";
    const Case cases[] = {
        {"\xEF\xBB\xBF# c\r\n" + rules, "\xEF\xBB\xBF", "\r\n"},
        {"# c\n" + rules, "", "\n"},
        {"# c\r" + rules + "\r\n", "", "\r"},
        {"[通信費=光回線]", "", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TidyFolder t;
        t.dir.write("kamoku.txt", c.file);
        t.run();
        EXPECT_EQ(slurp(t.backup()), c.file);
        const std::string lf_text = c.file == "[通信費=光回線]"
                                        ? "# Moricca 科目定義ファイル\n# (整理日時: 2024-05-01 "
                                          "12:34:56)\n\n[通信費=光回線]\n\n"
                                        : "# Moricca 科目定義ファイル\n# (整理日時: 2024-05-01 "
                                          "12:34:56)\n\n[通信費=光回線]\n\n[雑費=\n山田商店：\n"
                                          "あおぞら\n]\n\n";
        EXPECT_EQ(slurp(t.rule_file()),
                  c.head + moricca::text::replace_all(lf_text, "\n", c.line_end));
        EXPECT_EQ(t.console.str(), "");
    }
}

TEST(TidyRuleFileOnDisk, UnreadableFileWritesNothing) {
    TidyFolder t;
    t.dir.write("kamoku.txt", "[食費=\xFF]\n");
    t.dir.write("kamoku.txt.backup", "old");
    EXPECT_THROW(t.run(), moricca::text::FileError);
    EXPECT_FALSE(t.reloaded);
    EXPECT_EQ(slurp(t.rule_file()), "[食費=\xFF]\n");
    EXPECT_EQ(slurp(t.backup()), "old");

    TidyFolder missing;
    EXPECT_THROW(missing.run(), moricca::text::FileError);
    EXPECT_FALSE(std::filesystem::exists(missing.rule_file()));
    EXPECT_FALSE(std::filesystem::exists(missing.backup()));
}

TEST(TidyRuleFileOnDisk, BackupFailureIsOnlyAConsoleLine) {
    TidyFolder t;
    t.dir.write("kamoku.txt", "[通信費=光回線]\n");
    std::filesystem::create_directory(t.backup());
    t.run();
    EXPECT_TRUE(t.console.str().starts_with("警告: バックアップファイルの作成に失敗: "))
        << t.console.str();
    EXPECT_EQ(
        slurp(t.rule_file()),
        "# Moricca 科目定義ファイル\n# (整理日時: 2024-05-01 12:34:56)\n\n[通信費=光回線]\n\n");
}

}  // namespace
