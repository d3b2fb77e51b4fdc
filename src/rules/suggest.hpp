#pragma once
// Offline proposals for shops the rule book leaves unclassified, and the checks a
// fragment gets before it is written as a rule. Nothing here classifies a row or
// writes a file: a proposal is only ever shown for approval.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_set.hpp"

namespace moricca::rules {

/// A name the rule book already puts under an account: a pattern, or a shop name
/// that classifies.
struct KnownName {
    std::string name;
    std::string account;

    bool operator==(const KnownName&) const = default;
};

/// A proposed account for an unclassified shop.
struct Suggestion {
    enum class Kind {
        spelling,  ///< a pattern matches once width, case and kana are folded
        similar,   ///< a known name shares enough character pairs
    };
    Kind kind = Kind::spelling;
    std::string account;
    /// The pattern that matched (spelling) or the similar known name.
    std::string source;
    /// 1 for a spelling match; the similarity (0 to 1) otherwise.
    double score = 1;

    /// "表記ゆれ: {pattern}" or "類似: {name} → {account}".
    std::string reason() const;
};

/// Similarity of two folded names: the Dice coefficient of their sets of adjacent
/// character pairs (a name of one character counts as that character), 0 to 1.
double name_similarity(std::string_view folded_a, std::string_view folded_b);

/// Proposes accounts for unclassified shops, first by the rule book read with folded
/// names, then by the most similar known name among those that hold the shop's
/// leading pair of characters, when its similarity reaches the cut-off. The index is
/// built once, so one instance serves many shops; it copies what it needs.
class Suggester {
public:
    /// Below this similarity nothing is proposed.
    static constexpr double DEFAULT_CUTOFF = 0.5;

    /// `known` are the classified shop names of the store (with their accounts); the
    /// patterns of `rules` are known names too and come first. Names that fold alike
    /// are indexed once, under the first of them.
    Suggester(const RuleSet& rules, const std::vector<KnownName>& known,
              double cutoff = DEFAULT_CUTOFF);
    ~Suggester();
    Suggester(const Suggester&) = delete;
    Suggester& operator=(const Suggester&) = delete;

    /// Reads `rules` in place of the rule book given before, for the folded matching;
    /// the similar names stay those indexed at construction.
    void set_rules(const RuleSet& rules);

    /// The proposal for `shop`, or nothing when neither way finds one good enough.
    std::optional<Suggestion> suggest(std::string_view shop) const;

private:
    struct Index;
    std::unique_ptr<Index> index_;
};

/// An unclassified shop of a dataset with its number of rows.
struct ShopRows {
    std::string_view shop;
    std::size_t rows = 0;
};

/// What writing `fragment` as a pattern of an account would do.
struct FragmentReport {
    /// Unclassified rows (and distinct shops) whose shop name the fragment matches.
    std::size_t rows = 0;
    std::size_t shops = 0;
    /// Fewer than two characters once normalised as the classification compares.
    bool too_short = false;
    /// Known names under another account that the fragment matches too, the first
    /// few of them, and how many there are in all.
    std::vector<KnownName> other_accounts;
    std::size_t other_account_count = 0;

    /// The warnings to show before the fragment is written, in order; empty when none.
    std::vector<std::string> warnings() const;
};

/// How many known names under another account a report lists by name.
inline constexpr std::size_t LISTED_OTHER_ACCOUNTS = 3;

/// Checks `fragment` for `account` against the unclassified shops of a dataset and
/// the names the rule book puts under accounts: the patterns of `rules` and `known`.
/// A fragment matches a name as a pattern does (either contains the other, after the
/// classification's normalisation); for the names of another account it also matches
/// when either contains the other once both are folded (fold_name), as the proposals
/// compare.
FragmentReport check_fragment(std::string_view fragment, std::string_view account,
                              const std::vector<ShopRows>& unclassified, const RuleSet& rules,
                              const std::vector<KnownName>& known);

}  // namespace moricca::rules
