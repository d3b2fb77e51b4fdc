// The tidy-up never changes what the rule file means: its output reads back as the
// tidy map, for the patterns the block form cannot hold as plain lines and for
// generated rule files.
#include <gtest/gtest.h>

#include <random>

#include "rules/rule_file.hpp"
#include "rules/rule_writes.hpp"
#include "rules/tidy.hpp"

using namespace moricca::rules;
using Accounts = std::vector<std::pair<std::string, std::vector<std::string>>>;

namespace {

Accounts accounts_of(const RuleSet& rules) { return Accounts(rules.begin(), rules.end()); }

// What the tidy-up of `file` writes, read back.
RuleSet tidied_and_read(std::string_view file) {
    return parse_rule_file(tidy_rule_file_text(parse_rule_file(file), "T"));
}

TEST(TidyRoundTrip, PatternsThatLookLikeGrammarReadBackAsThemselves) {
    struct Case {
        const char* what;
        std::string file;
        Accounts read;
    };
    const Case cases[] = {
        {"a header-like pattern inside a block keeps the block's later patterns",
         "[食費=\n山田商店:\n:[x=y:\nみどり薬局\n]\n",
         {{"食費", {"山田商店", "みどり薬局", "[x=y"}}}},
        {"a bracketed pattern last in its block",
         "[食費=\nあおぞら:\n:[abc]\n]\n",
         {{"食費", {"あおぞら", "[abc]"}}}},
        {"a single pattern ending with a closing bracket",
         "[食費=\n山田商店]\n]\n",
         {{"食費", {"山田商店]"}}}},
        {"a full-width colon alone, last in its block",
         "[雑費=\nあおぞら:\n：\n]\n",
         {{"雑費", {"あおぞら", "："}}}},
        {"a full-width colon ending the last pattern",
         "[交際費=中央商店:山田商店：]\n",
         {{"交際費", {"中央商店", "山田商店："}}}},
        {"a full-width colon before a pattern that begins with a bracket",
         "[食費=山：:]x]\n",
         {{"食費", {"山：", "]x"}}}},
        {"account names that begin or end with a bracket",
         "[ [食費=a:b]\n[通信費[ =c]\n[ ]雑費]\nd\n]\n",
         {{"[食費", {"a", "b"}}, {"]雑費", {"d"}}, {"通信費[", {"c"}}}},
        {"a pattern that is only brackets", "[食費=\n:[]\n:][\n]\n", {{"食費", {"[]", "]["}}}},
        {"an account whose name holds a full-width colon before a colon: no last pass",
         "[a：:b=x:y]\n",
         {{"a：:b", {"x", "y"}}}},
        {"a comment-like pattern and an equals sign",
         "[食費=\n# メモ:\na=b\n]\n",
         {{"食費", {"# メモ", "a=b"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RuleSet read = parse_rule_file(c.file);
        ASSERT_EQ(accounts_of(tidy_written_rules(tidy_rules(read))), c.read);
        EXPECT_EQ(accounts_of(tidied_and_read(c.file)), c.read) << tidy_rule_file_text(read, "T");
    }
}

// The forms the rewrite chooses, as the file shows them.
TEST(TidyRoundTrip, TheFormsWritten) {
    RuleSet rules;
    rules.set("食費", {"[x=y", "山田商店", "]x", "[abc]"});
    rules.set("雑費", {"山田商店]"});
    rules.set("交際費", {"中央商店", "："});
    rules.set("[通信費", {"光回線"});
    EXPECT_EQ(tidy_rule_file_text(rules, "T"),
              "# Moricca 科目定義ファイル\n# (整理日時: T)\n\n"
              "[ [通信費=光回線]\n\n"
              "[交際費=\n中央商店:\n：\n\n]\n\n"
              "[雑費=山田商店]:]\n\n"
              "[食費=\n山田商店:\n:[abc]:\n:[x=y:\n:]x\n]\n\n");
}

// Grammar characters and white space in small random rule files.
const std::vector<std::string> PIECES = {"[",  "]",  "=",  ":",  "：", " ",   "\u3000", "#", "a",
                                         "山", "ア", "あ", "\t", "]]", "[x=", "\n",     "\r"};

std::string random_file(std::mt19937& random) {
    std::uniform_int_distribution<int> lines(0, 12);
    std::uniform_int_distribution<int> length(0, 7);
    std::uniform_int_distribution<std::size_t> piece(0, PIECES.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string file;
    for (int n = lines(random); n > 0; --n) {
        // Most lines start like the grammar's forms, so blocks open and close often.
        const int start = percent(random);
        file += start < 30 ? "[" : start < 40 ? "]" : start < 45 ? "[" + std::string("a=") : "";
        for (int k = length(random); k > 0; --k) file += PIECES[piece(random)];
        file += percent(random) < 30 ? "]\n" : "\n";
    }
    return file;
}

TEST(TidyRoundTrip, RandomRuleFilesReadBackAsTheTidyMap) {
    std::mt19937 random(20261218);
    std::size_t with_patterns = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string file = random_file(random);
        const RuleSet read = parse_rule_file(file);
        const RuleSet expected = tidy_written_rules(tidy_rules(read));
        const std::string written = tidy_rule_file_text(read, "T");
        ASSERT_EQ(accounts_of(parse_rule_file(written)), accounts_of(expected))
            << "file:\n"
            << file << "\nwritten:\n"
            << written;
        EXPECT_NO_THROW(check_read_back(written, expected));
        // Tidying a tidy file changes nothing.
        ASSERT_EQ(tidy_rule_file_text(parse_rule_file(written), "T"), written) << file;
        if (!expected.empty()) ++with_patterns;
    }
    // The generator must give rules, not only comments.
    EXPECT_GT(with_patterns, 2500u);
}

}  // namespace
