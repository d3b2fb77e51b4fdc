// The proposals against a plain reference over generated rule books, known names and
// shops: the indexes they are found through must never change what is proposed.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rules/classify.hpp"
#include "rules/fold.hpp"
#include "rules/suggest.hpp"

using moricca::rules::classify_shop;
using moricca::rules::fold_name;
using moricca::rules::KnownName;
using moricca::rules::name_similarity;
using moricca::rules::RuleSet;
using moricca::rules::Suggester;
using moricca::rules::Suggestion;
using moricca::rules::UNCLASSIFIED;

namespace {

bool usable(const std::string& account) { return !account.empty() && account != UNCLASSIFIED; }

bool overlaps(std::string_view a, std::string_view b) {
    return !a.empty() && !b.empty() &&
           (a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos);
}

// Whether `name` holds the leading pair of `shop` (both folded; a one-character shop
// is held only by the same one-character name), compared as code points.
bool holds_leading_pair(const std::u32string& shop, const std::u32string& name) {
    if (shop.size() == 1) return name == shop;
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i - 1] == shop[0] && name[i] == shop[1]) return true;
    return false;
}

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

// The proposal as first written: the plain classification of folded names and the
// first pattern of its account that matches, else the most similar known name by a
// scan of all of them (patterns of `similar_rules` first), earliest on a tie.
std::optional<Suggestion> reference(const RuleSet& spelling_rules, const RuleSet& similar_rules,
                                    const std::vector<KnownName>& known, const std::string& shop) {
    const std::string folded = fold_name(shop);
    if (folded.empty()) return std::nullopt;
    RuleSet folded_rules;
    for (const auto& [account, patterns] : spelling_rules)
        for (const auto& pattern : patterns) folded_rules[account].push_back(fold_name(pattern));
    const std::string account(classify_shop(folded_rules, folded));
    if (usable(account)) {
        const auto& patterns = *spelling_rules.find(account);
        const auto& folded_patterns = *folded_rules.find(account);
        for (std::size_t i = 0; i < patterns.size(); ++i)
            if (overlaps(folded_patterns[i], folded))
                return Suggestion{Suggestion::Kind::spelling, account, patterns[i], 1};
    }
    std::vector<KnownName> names;
    for (const auto& [owner, patterns] : similar_rules)
        for (const auto& pattern : patterns) names.push_back({pattern, owner});
    names.insert(names.end(), known.begin(), known.end());
    std::set<std::string> seen;
    std::optional<Suggestion> best;
    const std::u32string shop_points = code_points(folded);
    for (const KnownName& name : names) {
        const std::string folded_name = fold_name(name.name);
        if (folded_name.empty() || !usable(name.account) || !seen.insert(folded_name).second)
            continue;
        if (!holds_leading_pair(shop_points, code_points(folded_name))) continue;
        const double score = name_similarity(folded, folded_name);
        if (!best || score > best->score)
            best = Suggestion{Suggestion::Kind::similar, name.account, name.name, score};
    }
    if (!best || best->score < Suggester::DEFAULT_CUTOFF) return std::nullopt;
    return best;
}

// Pieces that fold into each other (width, case, kana, dashes) or vanish (spaces, "{").
const std::vector<std::string> PIECES = {"ア", "あ", "ｱ",  "イ", "A",  "a", "Ａ", "ー", "-",
                                         " ",  "{",  "店", "新", "宿", "ﾞ", "カ", "ｶ"};

std::string random_name(std::mt19937& random, std::size_t max_pieces) {
    std::uniform_int_distribution<std::size_t> length(0, max_pieces);
    std::uniform_int_distribution<std::size_t> piece(0, PIECES.size() - 1);
    std::string name;
    for (std::size_t n = length(random); n > 0; --n) name += PIECES[piece(random)];
    return name;
}

std::string random_account(std::mt19937& random) {
    const int pick = std::uniform_int_distribution<int>(0, 99)(random);
    return pick < 5    ? ""
           : pick < 10 ? std::string(UNCLASSIFIED)
                       : "科目" + std::to_string(pick % 5);
}

RuleSet random_rules(std::mt19937& random) {
    RuleSet rules;
    for (int a = std::uniform_int_distribution<int>(0, 6)(random); a > 0; --a) {
        auto& list = rules[random_account(random)];
        for (int p = std::uniform_int_distribution<int>(0, 5)(random); p > 0; --p)
            list.push_back(random_name(random, 5));
    }
    return rules;
}

void expect_same(const std::optional<Suggestion>& got, const std::optional<Suggestion>& expected) {
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (!got) return;
    EXPECT_EQ(got->kind, expected->kind);
    EXPECT_EQ(got->account, expected->account);
    EXPECT_EQ(got->source, expected->source);
    EXPECT_EQ(got->score, expected->score);
}

TEST(SuggesterRandomised, ProposesWhatThePlainReferenceProposes) {
    std::mt19937 random(1217);
    std::size_t spelling = 0;
    std::size_t similar = 0;
    std::size_t none = 0;
    for (int round = 0; round < 400; ++round) {
        const RuleSet rules = random_rules(random);
        std::vector<KnownName> known;
        for (int k = std::uniform_int_distribution<int>(0, 6)(random); k > 0; --k)
            known.push_back({random_name(random, 6), random_account(random)});
        Suggester suggester(rules, known);
        // Half the rounds then read another rule book, as the panel does after a change.
        const RuleSet later = round % 2 ? random_rules(random) : rules;
        if (round % 2) suggester.set_rules(later);
        for (int n = 0; n < 40; ++n) {
            const std::string shop = random_name(random, 7);
            SCOPED_TRACE("round " + std::to_string(round) + ", shop '" + shop + "'");
            const auto expected = reference(later, rules, known, shop);
            expect_same(suggester.suggest(shop), expected);
            if (!expected)
                ++none;
            else if (expected->kind == Suggestion::Kind::spelling)
                ++spelling;
            else
                ++similar;
        }
    }
    // Every outcome must come up often, or the comparison proves little.
    const std::size_t all = spelling + similar + none;
    EXPECT_GT(spelling, all / 20);
    EXPECT_GT(similar, all / 50);
    EXPECT_GT(none, all / 20);
}

}  // namespace
