// The model's answer checked against the request before the review.
#include "ai/answer_check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/reply.hpp"

namespace moricca::ai {
namespace {

using Json = nlohmann::ordered_json;

struct Checked {
    std::string shop;
    bool ticked;
    bool enabled;
    std::string reason;
};

// Rows for `answer` checked against a request for two shops, a rule book that knows
// 食費, a symbol table that knows 雑費 and 未分類, and one shop declined before.
ReviewRows checked_rows(const std::string& answer, const std::vector<std::string>& secrets = {}) {
    static const std::vector<std::string> asked = {"スーパーあおば", "レストラン 風月庵",
                                                   "喫茶 ひまわり"};
    rules::RuleSet rules;
    rules.set("食費", {"スーパー"});
    rules::SymbolTable symbols;
    symbols.set("雑費", "x");
    symbols.set("未分類", "");
    DeclinedShops declined;
    declined.set("喫茶 ひまわり", {"2026-01-02", "gpt-5-nano", "雑費"});
    ReviewRows rows = build_review_rows(Json::parse(answer), secrets);
    check_answers(rows, {asked, rules, symbols, declined});
    return rows;
}

TEST(CheckAnswers, RowsThatDoNotFitTheRequestStartUnticked) {
    const std::string key = "sk-secret-key-000111";
    const ReviewRows rows = checked_rows(R"({
        "スーパーあおば": "食費",
        " レストラン 風月庵 ": " 雑費 ",
        "注入店舗": "雑費",
        "喫茶 ひまわり": "食費",
        "スーパーあおば": "架空科目",
        "未分類の店": "未分類",
        "レストラン 風月庵": "",
        ")" + key + R"(": "雑費",
        "喫茶 ひまわり ": "未分類",
        "新しい店": "新科目"
    })",
                                         {key});
    // A repeated shop keeps its first place with the later answer.
    const std::vector<Checked> expected = {
        {"スーパーあおば", false, true, "新しい科目"},
        {" レストラン 風月庵 ", true, true, ""},
        {"注入店舗", false, true, "依頼していない店舗"},
        {"喫茶 ひまわり", false, true, "前回見送り"},
        {"未分類の店", false, true, "依頼していない店舗、未分類のまま"},
        {"レストラン 風月庵", false, false, "追加されません: 未分類のまま"},
        {"***", false, false, "追加されません: APIキーが含まれています"},
        {"喫茶 ひまわり ", false, true, "未分類のまま、前回見送り"},
        {"新しい店", false, true, "依頼していない店舗、新しい科目"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].shop);
        EXPECT_EQ(rows[i].shop, expected[i].shop);
        EXPECT_EQ(rows[i].ticked, expected[i].ticked);
        EXPECT_EQ(rows[i].enabled, expected[i].enabled);
        EXPECT_EQ(rows[i].reason, expected[i].reason);
    }
    EXPECT_EQ(rows[0].flags, answer_flag::new_account);
    EXPECT_EQ(rows[4].flags, answer_flag::unasked | answer_flag::unclassified);
}

TEST(ApprovablePairs, OnlyUnflaggedAndWithTheOptionNewAccounts) {
    const ReviewRows rows = checked_rows(R"({
        "スーパーあおば": "架空科目", "レストラン 風月庵": "雑費", "注入店舗": "新科目",
        "喫茶 ひまわり": "食費"})");
    ApprovedMap plain;
    plain.set("レストラン 風月庵", "雑費");
    EXPECT_EQ(approvable_pairs(rows, false), plain);
    ApprovedMap with_new;
    with_new.set("スーパーあおば", "架空科目");
    with_new.set("レストラン 風月庵", "雑費");
    // An unasked shop stays out even when its account is new.
    EXPECT_EQ(approvable_pairs(rows, true), with_new);
}

TEST(DeclinedRows, ShopsSeenAndNotApprovedThatWereRealOffers) {
    const ReviewRows rows = checked_rows(R"({
        "スーパーあおば": "食費", "レストラン 風月庵": "架空科目", "注入店舗": "雑費",
        "喫茶 ひまわり": "未分類", "数": 5})");
    ApprovedMap approved;
    approved.set("スーパーあおば", "食費");
    DeclinedShops declined = declined_rows(rows, approved, "2026-12-18", "gemini-2.5-flash");
    DeclinedShops expected;
    expected.set("レストラン 風月庵", {"2026-12-18", "gemini-2.5-flash", "架空科目"});
    EXPECT_EQ(declined, expected);
}

}  // namespace
}  // namespace moricca::ai
