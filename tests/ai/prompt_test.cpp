#include "ai/prompt.hpp"

#include <gtest/gtest.h>

namespace moricca::ai {
namespace {

rules::RuleSet rule_set(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries) {
    rules::RuleSet rules;
    for (const auto& [account, patterns] : entries) rules.set(account, patterns);
    return rules;
}

rules::SymbolTable symbols(std::initializer_list<std::pair<std::string, std::string>> entries) {
    rules::SymbolTable table;
    for (const auto& [account, symbol] : entries) table.set(account, symbol);
    return table;
}

// The prompt assembled line by line: (leading spaces, text), joined with line feeds.
std::string expected_prompt(const std::string& accounts, const std::string& examples,
                            const std::string& shops) {
    const std::vector<std::pair<int, std::string>> lines = {
        {0,
         "あなたは会計の専門家です。以下の店名・取引先を、指定された科目リストに基づいて分類してく"
         "ださい。"},
        {0, ""},
        {4, "# 指示"},
        {4, "- 以下の「分類する店名」を、「利用可能な科目」のいずれかに分類してください。"},
        {4, "- 分類が困難な場合は、以下の基準で判断してください\uFF1A"},
        {8, "- お預かり金額や収入系の列に数字がある場合は「雑収入」を選択。"},
        {8, "- お支払い金額や支出系の列に数字がある場合は「雑費」を選択。"},
        {4, "- 「分類例」を参考に、各科目の意味を推測してください。"},
        {4, "- 回答はJSON形式のみで出力してください。説明文や前置きは不要です。"},
        {0, ""},
        {4, "# 利用可能な科目"},
        {4, accounts},
        {0, ""},
        {4, "# 分類例 (既存のルール)"},
        {4, examples},
        {0, ""},
        {4, "# 分類する店名"},
        {4, shops},
        {0, ""},
        {4, "# 出力形式 (JSONのみ)"},
        {4, "{"},
        {6, "\"店名1\": \"科目名\","},
        {6, "\"店名2\": \"科目名\","},
        {6, "..."},
        {4, "}"},
        {4, ""},
    };
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += std::string(static_cast<std::size_t>(lines[i].first), ' ') + lines[i].second;
    }
    return out;
}

TEST(Prompt, WholeTextByteForByte) {
    auto rules = rule_set({{"食費", {"山田商店", "青空書店"}}, {"通信費", {"光回線"}}});
    auto table = symbols({{"食費", "🍴"}, {"未分類", "❓"}, {"雑費", "🧾"}});
    std::string prompt = build_prompt(rules, table, {"レストラン 風月庵", "ABC ONLINE"});
    EXPECT_EQ(prompt, expected_prompt("未分類, 通信費, 雑費, 食費",
                                      "  - 食費 (例: 山田商店, 青空書店)\n  - 通信費 (例: 光回線)",
                                      "- レストラン 風月庵\n- ABC ONLINE"));
    EXPECT_TRUE(prompt.ends_with("}\n    "));
}

TEST(Prompt, AccountListSortedByCodePointOnce) {
    auto rules = rule_set({{"食費", {}}, {"Z", {}}, {"ア", {}}});
    auto table = symbols({{"食", ""}, {"a", ""}, {"あ", ""}, {"😀", ""}, {"～", ""}, {"食費", "🍴"}});
    EXPECT_EQ(account_list(rules, table), "Z, a, あ, ア, 食, 食費, ～, 😀");
    EXPECT_EQ(account_list({}, {}), "");
}

TEST(Prompt, ExamplesBlock) {
    struct Case {
        rules::RuleSet rules;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "（分類例なし）"},
        {rule_set({{"未分類", {"x", "y"}}}), "（分類例なし）"},
        {rule_set({{"食費", {}}, {"通信費", {}}}), "（分類例なし）"},
        {rule_set({{"食費", {"1", "2", "3", "4", "5", "6", "7"}}}), "  - 食費 (例: 1, 2, 3, 4, 5)"},
        {rule_set({{"未分類", {"x"}}, {"雑費", {"a", "b"}}, {"食費", {}}, {"通信費", {"c"}}}),
         "  - 雑費 (例: a, b)\n  - 通信費 (例: c)"},
    };
    for (const Case& c : cases) EXPECT_EQ(examples_block(c.rules), c.expected);
}

TEST(Prompt, EmptyTablesLeaveTheFourSpaces) {
    std::string prompt = build_prompt({}, {}, {"店"});
    EXPECT_EQ(prompt, expected_prompt("", "（分類例なし）", "- 店"));
    EXPECT_NE(prompt.find("# 利用可能な科目\n    \n\n"), std::string::npos);
    EXPECT_NE(prompt.find("    （分類例なし）\n"), std::string::npos);
}

TEST(Prompt, AccountOnlyInSymbolsIsListedNotExemplified) {
    auto rules = rule_set({{"食費", {"山田"}}});
    auto table = symbols({{"接待交際費", "🍺"}, {"未分類", "❓"}});
    std::string prompt = build_prompt(rules, table, {"a"});
    EXPECT_EQ(prompt, expected_prompt("接待交際費, 未分類, 食費", "  - 食費 (例: 山田)", "- a"));
}

TEST(Prompt, ShopBlock) {
    EXPECT_EQ(shop_block({}), "");
    EXPECT_EQ(shop_block({"a"}), "- a");
    EXPECT_EQ(shop_block({"a", " b ", "c"}), "- a\n-  b \n- c");
}

}  // namespace
}  // namespace moricca::ai
