// The definition files shipped in examples/ read as intended.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "rules/classify.hpp"
#include "rules/key_file.hpp"
#include "rules/keywords.hpp"
#include "rules/rule_file.hpp"
#include "rules/symbols.hpp"
#include "support/source_tree.hpp"
#include "text/files.hpp"

using namespace moricca;

namespace {

std::filesystem::path example(const char* name) {
    return moricca::testing::source_dir() / "examples" / name;
}

TEST(ExampleRuleFile, ClassifiesTheExampleShops) {
    auto rules = rules::read_rule_file(example("kamoku.txt"));
    const std::vector<std::pair<const char*, const char*>> shops = {
        {"スーパーあおば 北口店", "食費"},
        {"カフェ・ミモザ", "会議費"},
        {"みどり薬局", "医療費"},
        {"ひかり通信 月額料金", "通信費"},
        {"東西電力", "水道光熱費"},
        {"さくら交通 ICチャージ", "旅費交通費"},
        {"文具のたなか", "事務用品費"},
        {"ブックス青空", "図書費"},
        {"山波石油 セルフSS", "燃料費"},
        {"クラウドストレージ ソラ", "システム利用料"},
        {"やまびこ保険", "保険料"},
        {"宅配便ハヤテ", "荷造費"},
        {"レストラン 風月庵", "未分類"},
        {"ホームセンター こだま", "未分類"},
        {"ネットショップ ルピナス", "未分類"},
        {"居酒屋 たぬき亭", "未分類"},
        {"コワーキング ハナミズキ", "未分類"},
        {"ABC ONLINE SERVICE", "未分類"},
    };
    for (const auto& [shop, account] : shops)
        EXPECT_EQ(rules::classify_shop(rules, shop), account) << shop;
}

TEST(ExampleRuleFile, UsesEveryBlockFormAndOnlyKnownAccounts) {
    const std::string text = text::read_utf8_file(example("kamoku.txt"));
    EXPECT_TRUE(text.starts_with("# Moricca 科目定義ファイル\n"));
    auto rules = rules::parse_rule_file(text);
    auto symbols = rules::parse_symbol_file(text::read_utf8_file(example("kamokuset.txt")));
    EXPECT_GE(rules.size(), 20u);
    for (const auto& [account, patterns] : rules) {
        EXPECT_FALSE(patterns.empty()) << account;
        EXPECT_TRUE(symbols.symbols.contains(account)) << account;
    }
}

TEST(ExampleSymbolFile, MatchesTheBuiltInTableAndGroupsEveryAccount) {
    auto file = rules::parse_symbol_file(text::read_utf8_file(example("kamokuset.txt")));
    const auto& builtin = rules::kamoku_symbols_default();
    EXPECT_EQ(file.symbols.size(), builtin.size());
    for (const auto& [account, symbol] : builtin) {
        ASSERT_TRUE(file.symbols.contains(account)) << account;
        EXPECT_EQ(*file.symbols.find(account), symbol) << account;
        EXPECT_TRUE(file.types.contains(account)) << account;
    }
    EXPECT_TRUE(rules::is_income_kamoku(file.types, "売上高"));
    EXPECT_FALSE(rules::is_income_kamoku(file.types, "支払利息"));
    EXPECT_EQ(*file.types.find("カード引落"), "excluded");
    EXPECT_EQ(*file.types.find("未分類"), "unclassified");
}

TEST(ExampleKeywordFiles, ReadAsDocumented) {
    EXPECT_EQ(rules::parse_shop_keywords(text::read_utf8_file(example("shop_keywords.txt"))),
              (std::vector<std::string>{"摘要", "適用", "入出金内容", "店名", "利用先", "取引先",
                                        "内容", "ご利用店名", "利用店名", "利用店", "利用箇所"}));
    auto totalling =
        rules::parse_totalling_keywords(text::read_utf8_file(example("totalling.txt")));
    EXPECT_EQ(totalling.payment,
              (std::vector<std::string>{"支払", "支出", "出金", "引出", "引き出し", "利用額"}));
    EXPECT_EQ(totalling.income,
              (std::vector<std::string>{"入金", "収入", "お預り", "預かり", "預入", "預け入れ"}));
}

// The file beside the program must know at least what the program knows without it:
// a shipped keyword file starts with the built-in list, in its order.
TEST(ExampleKeywordFiles, StartWithTheBuiltInKeywordsInOrder) {
    auto starts_with = [](const std::vector<std::string>& list,
                          const std::vector<std::string>& builtin) {
        return list.size() >= builtin.size() &&
               std::equal(builtin.begin(), builtin.end(), list.begin());
    };
    auto totalling =
        rules::parse_totalling_keywords(text::read_utf8_file(example("totalling.txt")));
    const std::vector<std::tuple<const char*, std::vector<std::string>, std::vector<std::string>>>
        files = {
            {"shop_keywords.txt",
             rules::parse_shop_keywords(text::read_utf8_file(example("shop_keywords.txt"))),
             rules::SHOP_KEYWORDS_DEFAULT},
            {"totalling.txt [支出]", totalling.payment, rules::PAYMENT_KEYWORDS_DEFAULT},
            {"totalling.txt [収入]", totalling.income, rules::INCOME_KEYWORDS_DEFAULT},
        };
    for (const auto& [name, list, builtin] : files)
        EXPECT_TRUE(starts_with(list, builtin))
            << name << ": " << rules::format_keyword_list(list) << " does not start with "
            << rules::format_keyword_list(builtin);
}

TEST(ExampleKeyFile, HoldsNoKey) {
    rules::ApiKeys keys{"unchanged", "unchanged"};
    rules::apply_key_file(text::read_utf8_file(example("key.txt.example")), keys);
    EXPECT_EQ(keys.openai, "");
    EXPECT_EQ(keys.gemini, "");
}

}  // namespace
