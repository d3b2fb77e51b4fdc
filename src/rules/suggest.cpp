// Proposals by folded spelling and by similar names, and the fragment check.
//
// Similar names are found through an inverted index from character pairs to the
// known names holding them: a shop's candidates are the names that hold its leading
// pair, each scored by merging the two sorted pair lists.
#include "rules/suggest.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "rules/classify.hpp"
#include "rules/fold.hpp"
#include "rules/pattern_index.hpp"
#include "rules/rule_file.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

using Gram = std::uint64_t;

// The distinct character pairs of a folded name, sorted; a one-character name is
// its own gram (marked by the top bit, so it never equals a pair).
std::vector<Gram> grams_of(std::string_view folded) {
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < folded.size();)
        chars.push_back(text::next_code_point(folded, pos));
    std::vector<Gram> grams;
    if (chars.size() == 1) grams.push_back((Gram{1} << 63) | chars[0]);
    for (std::size_t i = 1; i < chars.size(); ++i)
        grams.push_back((Gram(chars[i - 1]) << 21) | chars[i]);
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

// The gram of a folded name's first two characters (its only gram when it has one).
Gram leading_gram(std::string_view folded) {
    std::size_t pos = 0;
    const char32_t first = text::next_code_point(folded, pos);
    if (pos >= folded.size()) return (Gram{1} << 63) | first;
    return (Gram(first) << 21) | text::next_code_point(folded, pos);
}

double dice(std::size_t common, std::size_t a, std::size_t b) {
    return a + b == 0 ? 0.0 : 2.0 * static_cast<double>(common) / static_cast<double>(a + b);
}

bool usable_account(std::string_view account) {
    return !account.empty() && account != UNCLASSIFIED;
}

// Either text contains the other; both non-empty.
bool overlaps(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

}  // namespace

std::string Suggestion::reason() const {
    if (kind == Kind::spelling) return "表記ゆれ: " + source;
    return "類似: " + source + " → " + account;
}

double name_similarity(std::string_view folded_a, std::string_view folded_b) {
    const std::vector<Gram> a = grams_of(folded_a);
    const std::vector<Gram> b = grams_of(folded_b);
    std::vector<Gram> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return dice(common.size(), a.size(), b.size());
}

struct Suggester::Index {
    double cutoff;
    RuleSet rules;
    // The rule book read with folded names: every pattern folded, in rule-book order,
    // with its account, and the index that finds the first one a folded shop name
    // contains or lies inside (the pattern the plain classification of folded names
    // would stop at).
    struct FoldedPattern {
        const std::string* account;
        const std::string* pattern;
    };
    std::vector<FoldedPattern> folded_patterns;
    std::optional<PatternIndex> folded_index;

    /// Indexes `rules`; returns the folded patterns.
    std::vector<std::string> index_rules() {
        folded_patterns.clear();
        std::vector<std::string> folded;
        folded.reserve(pattern_count(rules));
        for (const auto& [account, patterns] : rules)
            for (const auto& pattern : patterns) {
                folded_patterns.push_back({&account, &pattern});
                folded.push_back(fold_name(pattern));
            }
        folded_index = PatternIndex::build({folded.begin(), folded.end()});
        // Folded names are always UTF-8.
        if (!folded_index) throw std::logic_error("folded patterns are not UTF-8");
        return folded;
    }

    struct Ref {
        const KnownName* known;
        std::size_t first_gram;  // into ref_grams
        std::uint32_t grams;
    };
    std::vector<KnownName> names;
    std::vector<Ref> refs;
    std::unordered_map<Gram, std::uint32_t> gram_ids;
    std::vector<std::vector<std::uint32_t>> postings;
    // Every ref's sorted grams, one after the other.
    std::vector<Gram> ref_grams;

    void add(const KnownName& known, std::string_view folded,
             std::unordered_set<std::string>& seen) {
        if (folded.empty() || !usable_account(known.account)) return;
        if (!seen.emplace(folded).second) return;
        names.push_back(known);
        const auto id = static_cast<std::uint32_t>(refs.size());
        const std::vector<Gram> grams = grams_of(folded);
        refs.push_back({nullptr, ref_grams.size(), static_cast<std::uint32_t>(grams.size())});
        ref_grams.insert(ref_grams.end(), grams.begin(), grams.end());
        for (Gram gram : grams) {
            auto [it, added] = gram_ids.emplace(gram, static_cast<std::uint32_t>(postings.size()));
            if (added) postings.emplace_back();
            postings[it->second].push_back(id);
        }
    }
};

Suggester::Suggester(const RuleSet& rules, const std::vector<KnownName>& known, double cutoff)
    : index_(std::make_unique<Index>()) {
    Index& x = *index_;
    x.cutoff = cutoff;
    x.rules = rules;
    std::unordered_set<std::string> seen;
    x.names.reserve(known.size() + pattern_count(rules));
    const std::vector<std::string> folded = x.index_rules();
    for (std::size_t i = 0; i < x.folded_patterns.size(); ++i) {
        const Index::FoldedPattern& p = x.folded_patterns[i];
        x.add({*p.pattern, *p.account}, folded[i], seen);
    }
    for (const KnownName& name : known) x.add(name, fold_name(name.name), seen);
    // The names vector no longer grows: point the refs at their names.
    for (std::size_t i = 0; i < x.refs.size(); ++i) x.refs[i].known = &x.names[i];
}

Suggester::~Suggester() = default;

void Suggester::set_rules(const RuleSet& rules) {
    Index& x = *index_;
    x.rules = rules;
    x.index_rules();
}

std::optional<Suggestion> Suggester::suggest(std::string_view shop) const {
    const Index& x = *index_;
    const std::string folded = fold_name(shop);
    if (folded.empty()) return std::nullopt;

    // Folded names hold none of the characters the classification drops, so the first
    // pattern that matches is the first one of the first account that does.
    if (const std::uint32_t first = x.folded_index->first_match(folded);
        first != PatternIndex::NONE) {
        const Index::FoldedPattern& match = x.folded_patterns[first];
        if (usable_account(*match.account))
            return Suggestion{Suggestion::Kind::spelling, *match.account, *match.pattern, 1};
    }

    // Only names holding the shop's leading pair compete: a statement names the shop
    // first and the branch after it, so two chains that share a word and a branch
    // (タリーズコーヒー 新宿店, スターバックスコーヒー 新宿店) never stand for each other.
    const std::vector<Gram> grams = grams_of(folded);
    auto lead = x.gram_ids.find(leading_gram(folded));
    if (lead == x.gram_ids.end()) return std::nullopt;
    std::uint32_t best = 0;
    double best_score = -1;
    for (std::uint32_t ref : x.postings[lead->second]) {
        const Index::Ref& r = x.refs[ref];
        const Gram* begin = x.ref_grams.data() + r.first_gram;
        std::size_t common = 0;
        for (const Gram *a = grams.data(), *a_end = a + grams.size(), *b = begin,
                        *b_end = begin + r.grams;
             a != a_end && b != b_end;) {
            if (*a < *b)
                ++a;
            else if (*b < *a)
                ++b;
            else
                ++common, ++a, ++b;
        }
        const double score = dice(common, grams.size(), r.grams);
        // Postings are in name order, so a tie keeps the earlier name: patterns
        // before shops, each in their order.
        if (score > best_score) {
            best_score = score;
            best = ref;
        }
    }
    if (best_score < x.cutoff) return std::nullopt;
    const KnownName& name = *x.refs[best].known;
    return Suggestion{Suggestion::Kind::similar, name.account, name.name, best_score};
}

std::vector<std::string> FragmentReport::warnings() const {
    std::vector<std::string> out;
    if (too_short) out.push_back("断片が2文字未満です。関係のない店舗まで分類するおそれがあります");
    if (other_account_count > 0) {
        std::string text = "この断片は他の科目の店舗にも一致します: ";
        for (std::size_t i = 0; i < other_accounts.size(); ++i) {
            if (i > 0) text += "、";
            text += other_accounts[i].name + " (" + other_accounts[i].account + ")";
        }
        if (other_account_count > other_accounts.size())
            text += " ほか" + std::to_string(other_account_count - other_accounts.size()) + "件";
        out.push_back(std::move(text));
    }
    return out;
}

FragmentReport check_fragment(std::string_view fragment, std::string_view account,
                              const std::vector<ShopRows>& unclassified, const RuleSet& rules,
                              const std::vector<KnownName>& known) {
    FragmentReport report;
    const std::string key = normalise_shop_name(fragment);
    report.too_short = text::code_point_count(key) < 2;
    if (key.empty()) return report;
    for (const ShopRows& shop : unclassified) {
        if (!overlaps(key, normalise_shop_name(shop.shop))) continue;
        report.rows += shop.rows;
        ++report.shops;
    }
    // Another account's names are compared folded as well, as the proposals compare
    // them: ﾀﾞｲｿｰ against a pattern ダイソー is the same shop.
    const std::string folded_key = fold_name(fragment);
    std::unordered_set<std::string_view> listed;
    auto consider = [&](std::string_view name, std::string_view owner) {
        if (owner == account || owner == UNCLASSIFIED) return;
        if (!overlaps(key, normalise_shop_name(name)) && !overlaps(folded_key, fold_name(name)))
            return;
        if (!listed.insert(name).second) return;
        ++report.other_account_count;
        if (report.other_accounts.size() < LISTED_OTHER_ACCOUNTS)
            report.other_accounts.push_back({std::string(name), std::string(owner)});
    };
    for (const auto& [owner, patterns] : rules)
        for (const auto& pattern : patterns) consider(pattern, owner);
    for (const KnownName& name : known) consider(name.name, name.account);
    return report;
}

}  // namespace moricca::rules
