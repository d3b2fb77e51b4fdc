// Folding, proposals for unclassified shops and the fragment check.
#include "rules/suggest.hpp"

#include <gtest/gtest.h>

#include "rules/classify.hpp"
#include "rules/fold.hpp"
#include "rules/rule_file.hpp"

using moricca::rules::check_fragment;
using moricca::rules::classify_shop;
using moricca::rules::fold_name;
using moricca::rules::KnownName;
using moricca::rules::parse_rule_file;
using moricca::rules::ShopRows;
using moricca::rules::Suggester;
using moricca::rules::Suggestion;

namespace {

// --- folding ------------------------------------------------------------------------

struct FoldCase {
    const char* what;
    std::string a;
    std::string b;
    bool alike;
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, FoldsAlikeOrNot) {
    const FoldCase& c = GetParam();
    if (c.alike)
        EXPECT_EQ(fold_name(c.a), fold_name(c.b)) << c.what;
    else
        EXPECT_NE(fold_name(c.a), fold_name(c.b)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Folding,
    ::testing::Values(
        FoldCase{"full-width Latin", "ＡＴＭ手数料", "ATM手数料", true},
        FoldCase{"full-width digits", "ＥＴＣ２０２４", "ETC2024", true},
        FoldCase{"ASCII case", "Amazon Prime", "AMAZONPRIME", true},
        FoldCase{"full-width lower case", "ａｍａｚｏｎ", "AMAZON", true},
        FoldCase{"half-width katakana with voiced marks", "ｸﾗｳﾄﾞｽﾄﾚｰｼﾞｿﾗ", "クラウドストレージソラ",
                 true},
        FoldCase{"half-width semi-voiced mark", "ﾊﾟﾝﾔ", "パンヤ", true},
        FoldCase{"half-width vu", "ｳﾞｨﾚｯｼﾞ", "ヴィレッジ", true},
        FoldCase{"hiragana and katakana", "やまだしょうてん", "ヤマダショウテン", true},
        FoldCase{"hiragana vu and iteration mark", "ゔゝ", "ヴヽ", true},
        FoldCase{"half-width long vowel mark", "ｺｰﾋｰ", "コーヒー", true},
        FoldCase{"dash for the long vowel mark", "セブン－イレブン", "セブンーイレブン", true},
        FoldCase{"minus sign for the long vowel mark", "コ−ヒ−", "コーヒー", true},
        FoldCase{"ideographic and ASCII spaces", "ヤマダ　ショウテン ", "ヤマダショウテン", true},
        FoldCase{"voiced and plain kana differ", "カ", "ガ", false},
        FoldCase{"small and large kana differ", "ャ", "ヤ", false},
        FoldCase{"different kanji stay different", "新宿", "新橋", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Folding, GivesTheFoldedText) {
    EXPECT_EQ(fold_name("ＡＴＭ手数料"), "atm手数料");
    EXPECT_EQ(fold_name("ｶﾞｽ"), "ガス");
    EXPECT_EQ(fold_name(""), "");
    EXPECT_EQ(fold_name(" \t{"), "");
}

TEST(Folding, KeepsInvalidBytesAsReplacementCharacters) {
    EXPECT_EQ(fold_name("Ａ\xff"), "a\xEF\xBF\xBD");
}

// --- proposals ----------------------------------------------------------------------

TEST(Suggestions, SpellingVariantsMatchTheRuleBook) {
    const auto rules = parse_rule_file(
        "[支払手数料=ATM手数料]\n[システム利用料=クラウドストレージソラ]\n[食費=やまや]\n");
    // The rule book itself stays exact: these shops are unclassified.
    for (const char* shop : {"ＡＴＭ手数料", "ｸﾗｳﾄﾞｽﾄﾚｰｼﾞｿﾗ", "ヤマヤ 駅前店"})
        EXPECT_EQ(classify_shop(rules, shop), moricca::rules::UNCLASSIFIED) << shop;

    Suggester suggester(rules, {});
    struct Expected {
        const char* shop;
        const char* account;
        const char* reason;
    };
    for (const Expected& e :
         {Expected{"ＡＴＭ手数料", "支払手数料", "表記ゆれ: ATM手数料"},
          Expected{"ｸﾗｳﾄﾞｽﾄﾚｰｼﾞｿﾗ", "システム利用料", "表記ゆれ: クラウドストレージソラ"},
          Expected{"ヤマヤ 駅前店", "食費", "表記ゆれ: やまや"}}) {
        std::optional<Suggestion> s = suggester.suggest(e.shop);
        ASSERT_TRUE(s) << e.shop;
        EXPECT_EQ(s->account, e.account);
        EXPECT_EQ(s->kind, Suggestion::Kind::spelling);
        EXPECT_EQ(s->reason(), e.reason);
        EXPECT_EQ(s->score, 1.0);
    }
}

TEST(Suggestions, FollowsANewRuleBookForTheFoldedMatch) {
    Suggester suggester(parse_rule_file("[食費=ヤマヤ]\n"), {});
    ASSERT_TRUE(suggester.suggest("やまや"));
    suggester.set_rules(parse_rule_file("[雑費=ｺﾝﾋﾞﾆ]\n"));
    // The old pattern is still a known name for the similarity, not a rule.
    std::optional<Suggestion> old = suggester.suggest("やまや");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->kind, Suggestion::Kind::similar);
    std::optional<Suggestion> s = suggester.suggest("コンビニ");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->reason(), "表記ゆれ: ｺﾝﾋﾞﾆ");
}

TEST(Suggestions, FoldedMatchTakesTheFirstAccountAsTheRuleBookWould) {
    const auto rules = parse_rule_file("[交際費=ＣＡＦＥ]\n[食費=cafe]\n");
    Suggester suggester(rules, {});
    std::optional<Suggestion> s = suggester.suggest("Cafe Mori");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->account, "交際費");
    EXPECT_EQ(s->source, "ＣＡＦＥ");
}

// Two chains share the word コーヒー (and 新宿店): a branch of one chain must not be
// proposed the other chain's account, and a third chain gets no proposal at all.
TEST(Suggestions, SimilarityCutOffWithTwoChainsSharingAWord) {
    const auto rules = parse_rule_file("[会議費=ドトールコーヒー 渋谷店]\n");
    const std::vector<KnownName> known = {{"スターバックスコーヒー 新宿店", "食費"},
                                          {"ドトールコーヒー 池袋店", "会議費"}};
    Suggester suggester(rules, known);

    std::optional<Suggestion> branch = suggester.suggest("ドトールコーヒー 新宿店");
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->kind, Suggestion::Kind::similar);
    EXPECT_EQ(branch->account, "会議費");
    EXPECT_GE(branch->score, Suggester::DEFAULT_CUTOFF);
    EXPECT_EQ(branch->reason(), "類似: ドトールコーヒー 渋谷店 → 会議費");

    std::optional<Suggestion> other = suggester.suggest("スターバックス コーヒー 渋谷店");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->account, "食費");

    // By pairs alone the third chain's branch is as close as the cut-off to the
    // other chain's branch in the same street; it does not begin alike, though.
    EXPECT_GE(moricca::rules::name_similarity(fold_name("タリーズコーヒー 新宿店"),
                                              fold_name("スターバックスコーヒー 新宿店")),
              Suggester::DEFAULT_CUTOFF);
    EXPECT_FALSE(suggester.suggest("タリーズコーヒー 新宿店"));
    EXPECT_FALSE(suggester.suggest("コーヒー豆"));
    EXPECT_FALSE(suggester.suggest("新宿店"));
}

TEST(Suggestions, SimilarityFoldsBeforeComparing) {
    Suggester suggester({}, {{"セブン－イレブン 新宿店", "食費"}});
    std::optional<Suggestion> s = suggester.suggest("ｾﾌﾞﾝｲﾚﾌﾞﾝ 新宿西口店");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->reason(), "類似: セブン－イレブン 新宿店 → 食費");
    EXPECT_GT(s->score, 0.5);
    EXPECT_LT(s->score, 1.0);
}

TEST(Suggestions, NothingForEmptyNamesOrUnusableAccounts) {
    Suggester suggester(parse_rule_file("[未分類=ヤマダ]\n[=ヤマダ電機]\n"),
                        {{"ヤマダ電機 本店", "未分類"}, {"", "食費"}});
    EXPECT_FALSE(suggester.suggest("ヤマダ電機 本店"));
    EXPECT_FALSE(suggester.suggest("  "));
    EXPECT_FALSE(suggester.suggest(""));
}

TEST(Suggestions, TiesGoToTheEarlierNameAndFoldedTwinsAreIndexedOnce) {
    Suggester suggester({}, {{"abcd", "雑費"}, {"ＡＢＣＤ", "食費"}, {"ABCE", "通信費"}});
    std::optional<Suggestion> s = suggester.suggest("ABC");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->account, "雑費");
    EXPECT_EQ(s->source, "abcd");
    EXPECT_DOUBLE_EQ(s->score, 0.8);
}

TEST(Suggestions, NameSimilarityIsTheDiceCoefficientOfPairs) {
    using moricca::rules::name_similarity;
    EXPECT_DOUBLE_EQ(name_similarity("abc", "abc"), 1.0);
    EXPECT_DOUBLE_EQ(name_similarity("abc", "abd"), 0.5);  // ab shared of {ab,bc} and {ab,bd}
    EXPECT_DOUBLE_EQ(name_similarity("a", "a"), 1.0);
    EXPECT_DOUBLE_EQ(name_similarity("a", "ab"), 0.0);
    EXPECT_DOUBLE_EQ(name_similarity("", ""), 0.0);
}

// --- fragment check -----------------------------------------------------------------

TEST(FragmentCheck, CountsTheUnclassifiedRowsItWouldClassify) {
    const std::vector<ShopRows> unclassified = {
        {"ヤマダ電機 新宿店", 3}, {"ヤマダ 電機 池袋", 2}, {"ヨドバシ", 5}};
    auto report = check_fragment("ヤマダ電機", "消耗品費", unclassified, {}, {});
    EXPECT_EQ(report.rows, 5u);
    EXPECT_EQ(report.shops, 2u);
    EXPECT_TRUE(report.warnings().empty());
    // A shop name inside the fragment matches too, as in the classification.
    EXPECT_EQ(check_fragment("ヨドバシカメラ", "消耗品費", unclassified, {}, {}).rows, 5u);
}

TEST(FragmentCheck, WarnsWhenItStealsNamesOfAnotherAccount) {
    const auto rules = parse_rule_file("[支払手数料=ATM手数料:振込手数料]\n[食費=マツヤ]\n");
    const std::vector<KnownName> known = {{"セブン銀行ATM手数料", "支払手数料"},
                                          {"ATMコーナー", "消耗品費"}};
    auto report = check_fragment("ATM", "雑費", {{"ATM引出", 1}}, rules, known);
    EXPECT_EQ(report.rows, 1u);
    EXPECT_EQ(report.other_account_count, 3u);
    ASSERT_EQ(report.warnings().size(), 1u);
    EXPECT_EQ(report.warnings()[0],
              "この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)、"
              "セブン銀行ATM手数料 (支払手数料)、ATMコーナー (消耗品費)");

    // Names under the chosen account itself are no warning.
    auto own = check_fragment("手数料", "支払手数料", {}, rules, {known[0]});
    EXPECT_TRUE(own.warnings().empty());
}

// The names of another account are compared folded, as the proposals compare them.
TEST(FragmentCheck, FoldedNamesOfAnotherAccountAreWarnedAbout) {
    const auto rules = parse_rule_file("[消耗品費=ダイソー]\n[通販=ＡＭＡＺＯＮ]\n");
    struct Case {
        const char* fragment;
        const char* account;
        std::vector<KnownName> others;
    };
    const Case cases[] = {
        {"ﾀﾞｲｿｰ", "雑費", {{"ダイソー", "消耗品費"}}},
        {"だいそー 新宿店", "雑費", {{"ダイソー", "消耗品費"}}},
        {"amazon", "雑費", {{"ＡＭＡＺＯＮ", "通販"}}},
        {"Amazon Prime", "雑費", {{"ＡＭＡＺＯＮ", "通販"}}},
        {"ﾀﾞｲｿｰ", "消耗品費", {}},
        {"セリア", "雑費", {}},
    };
    for (const Case& c : cases) {
        const auto report = check_fragment(c.fragment, c.account, {}, rules, {});
        EXPECT_EQ(report.other_accounts, c.others) << c.fragment;
    }
}

TEST(FragmentCheck, ListsAFewNamesAndCountsTheRest) {
    std::vector<KnownName> known;
    for (int i = 0; i < 5; ++i) known.push_back({"店" + std::to_string(i) + "ABC", "食費"});
    auto report = check_fragment("ABC", "雑費", {}, {}, known);
    EXPECT_EQ(report.other_account_count, 5u);
    EXPECT_EQ(report.other_accounts.size(), moricca::rules::LISTED_OTHER_ACCOUNTS);
    ASSERT_EQ(report.warnings().size(), 1u);
    EXPECT_TRUE(report.warnings()[0].ends_with(" ほか2件")) << report.warnings()[0];
}

TEST(FragmentCheck, WarnsAboutFragmentsShorterThanTwoCharacters) {
    struct Case {
        const char* fragment;
        bool too_short;
    };
    for (const Case& c : {Case{"ア", true}, Case{" ア　", true}, Case{"{", true},
                          Case{"アイ", false}, Case{"AB", false}}) {
        auto report = check_fragment(c.fragment, "雑費", {}, {}, {});
        EXPECT_EQ(report.too_short, c.too_short) << c.fragment;
        EXPECT_EQ(!report.warnings().empty(), c.too_short) << c.fragment;
    }
}

}  // namespace
