#include "rules/rule_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

using moricca::rules::parse_rule_file;
using moricca::rules::RuleSet;
using Accounts = std::vector<std::pair<std::string, std::vector<std::string>>>;

namespace {

Accounts accounts_of(const RuleSet& rules) { return Accounts(rules.begin(), rules.end()); }

struct Case {
    const char* name;
    std::string text;
    Accounts expected;
};

class RuleFileGrammar : public ::testing::TestWithParam<Case> {};

TEST_P(RuleFileGrammar, ReadsTheRuleSet) {
    EXPECT_EQ(accounts_of(parse_rule_file(GetParam().text)), GetParam().expected);
}

const Accounts FOOD_TWO = {{"食費", {"山田商店", "青空書店"}}};

INSTANTIATE_TEST_SUITE_P(
    Lines, RuleFileGrammar,
    ::testing::Values(
        Case{"single_line_block_then_ignored_line", "[食費=山田商店:青空書店]\nみどり薬局\n",
             FOOD_TWO},
        Case{"open_block", "[食費=\n山田商店:\n青空書店\n]\n", FOOD_TWO},
        Case{"open_block_with_patterns_on_first_line", "[食費=山田商店:\n青空書店\n]", FOOD_TWO},
        Case{"bracket_header_block", "[食費]\n山田商店:青空書店\n]\n", FOOD_TWO},
        Case{"blanks_and_ideographic_spaces_everywhere",
             " \u3000[ 食費\u3000= 山田商店 :\u3000青空書店 ]\u3000\t\n", FOOD_TWO},
        Case{"no_break_space_is_stripped",
             "\u00a0[食費=\u00a0山田商店\u00a0]\u00a0",
             {{"食費", {"山田商店"}}}},
        Case{"later_block_appends_at_first_place",
             "[食費=山田商店]\n[通信費=光回線]\n[食費=山田商店:みどり薬局]\n",
             {{"食費", {"山田商店", "山田商店", "みどり薬局"}}, {"通信費", {"光回線"}}}},
        Case{"hash_line_inside_block_is_a_pattern",
             "# title\n[食費]\n# メモ\n]\n# after\n",
             {{"食費", {"# メモ"}}}},
        Case{"full_width_colon_is_ordinary",
             "[食費=山田商店：青空書店]",
             {{"食費", {"山田商店：青空書店"}}}},
        Case{"second_equals_belongs_to_pattern",
             "[支払手数料=振込手数料=ATM]",
             {{"支払手数料", {"振込手数料=ATM"}}}},
        Case{"closing_bracket_inside_pattern_line_keeps_block_open",
             "[食費=\n山田商店]\n青空書店\n]\n",
             {{"食費", {"山田商店]", "青空書店"}}}},
        Case{"colon_then_bracket_gives_bracket_pattern",
             "[食費=\n山田商店:]\n青空書店\n]",
             {{"食費", {"山田商店", "]", "青空書店"}}}},
        Case{"header_switches_open_account",
             "[食費=\n山田商店\n[通信費=\n光回線\n]\nみどり薬局\n",
             {{"食費", {"山田商店"}}, {"通信費", {"光回線"}}}},
        Case{"empty_single_line_block", "[食費=]\nみどり薬局\n", {{"食費", {}}}},
        Case{"open_block_closed_at_once", "[食費=\n]\nみどり薬局\n", {{"食費", {}}}},
        Case{"empty_account_name_from_header", "[=山田商店]", {{"", {"山田商店"}}}},
        Case{"empty_bracket_header", "[]\n山田商店\n]", {{"", {"山田商店"}}}},
        Case{"unclosed_last_block_keeps_patterns", "[食費=\n山田商店\n青空書店", FOOD_TWO},
        Case{"colons_only_give_nothing", "[食費=::\n:\n : \n]", {{"食費", {}}}},
        Case{"trailing_colons_give_nothing", "[食費=山田商店::]", {{"食費", {"山田商店"}}}},
        Case{"brackets_around_name_removed",
             "[[食費]]\n山田商店\n]\n[[ 通信費 =光回線]]",
             {{"食費", {"山田商店"}}, {"通信費", {"光回線"}}}},
        Case{"repeated_closing_brackets_removed_from_pattern_text",
             "[食費=山田商店 ]]]",
             {{"食費", {"山田商店"}}}},
        Case{"crlf_lf_and_lone_cr", "[食費=\r\n山田商店\r青空書店\n]\r\nみどり薬局", FOOD_TWO},
        Case{"empty_lines_inside_block", "[食費=\n\n山田商店\n\u3000\n青空書店\n]", FOOD_TWO},
        Case{"odd_lone_open_bracket_is_pattern_or_ignored", "[\n[食費=\n[\n]", {{"食費", {"["}}}},
        Case{"odd_triple_closing_bracket_is_a_pattern", "]]]\n[食費=\n]]]\n]", {{"食費", {"]]]"}}}},
        Case{"odd_lone_equals", "=\n[食費=\n=\n]", {{"食費", {"="}}}},
        Case{"odd_bracketed_equals", "[=]\n山田商店", {{"", {}}}}, Case{"empty_text", "", {}},
        Case{"only_comments", "# Moricca 科目定義ファイル\n\n# note\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

using moricca::testing::TempDir;

TEST(ReadRuleFile, FailuresThrowAndNeverGiveAPartialRuleSet) {
    TempDir dir;
    EXPECT_THROW(moricca::rules::read_rule_file(dir / "missing.txt"), moricca::text::FileError);
    EXPECT_THROW(moricca::rules::read_rule_file(dir.path()), moricca::text::FileError);
    auto bad = dir.write("bad.txt", "[食費=山田商店]\n[通信費=\x82\xA0]\n");
    EXPECT_THROW(moricca::rules::read_rule_file(bad), moricca::text::FileError);
}

TEST(ReadRuleFile, SkipsAByteOrderMark) {
    TempDir dir;
    auto file = dir.write("kamoku.txt", "\xEF\xBB\xBF[食費=山田商店]\n");
    EXPECT_EQ(accounts_of(moricca::rules::read_rule_file(file)),
              (Accounts{{"食費", {"山田商店"}}}));
}

// A 100 MB file: mostly comments and long patterns, one very long line without a
// colon and one made of colons. Reading it must stay linear.
TEST(ReadRuleFile, HundredMegabyteFileIsReadInOnePass) {
    std::string text;
    text.reserve(105u << 20);
    const std::string comment = "# " + std::string(200, 'x') + "\n";
    const std::string pattern(190, 'p');
    std::size_t blocks = 0;
    std::size_t patterns = 0;
    while (text.size() < (100u << 20)) {
        for (int i = 0; i < 200; ++i) text += comment;
        text += "[科目" + std::to_string(blocks % 50) + "=\n";
        for (int i = 0; i < 200; ++i, ++patterns) text += pattern + std::to_string(i) + ":\n";
        text += "]\n";
        ++blocks;
    }
    text += "[長い行=" + std::string(5u << 20, 'L') + "]\n";
    text += "[コロン=" + std::string(1u << 20, ':') + "a]\n";
    TempDir dir;
    auto file = dir.write("kamoku.txt", text);

    auto rules = moricca::rules::read_rule_file(file);
    ASSERT_EQ(rules.size(), 52u);
    EXPECT_EQ(moricca::rules::pattern_count(rules), patterns + 2);
    EXPECT_EQ(rules.find("長い行")->front().size(), 5u << 20);
    EXPECT_EQ(*rules.find("コロン"), std::vector<std::string>{"a"});
}

TEST(PatternCount, CountsDuplicatesAndEmptyAccounts) {
    auto rules = parse_rule_file("[a=x:x]\n[b=]\n[a=y]");
    EXPECT_EQ(rules.size(), 2u);
    EXPECT_EQ(moricca::rules::pattern_count(rules), 3u);
}

}  // namespace
