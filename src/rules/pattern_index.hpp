#pragma once
// An index of many patterns that answers, for a name, the first pattern (in the order
// they were added) that the name contains or that contains the name, comparing texts
// as the classification does (U+0020, U+3000, "{" and TAB dropped from both). It
// costs memory in proportion to the patterns' length, a few bytes a character, so it
// serves rule books far larger than the classifier's automata can hold.
//
// Candidates come from pairs of adjacent characters: a pattern inside the name
// begins with one of the name's pairs, and a name inside a pattern holds every pair
// of the name, so only the patterns listed under the name's rarest pair are checked.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moricca::rules {

class PatternIndex {
public:
    /// The answer when no pattern matches.
    static constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

    /// Indexes `patterns`, each known by its position. Returns nothing when a pattern
    /// is not valid UTF-8 (the index compares characters); callers then scan.
    static std::optional<PatternIndex> build(const std::vector<std::string_view>& patterns);

    /// The position of the first pattern that is not empty once normalised and
    /// contains or is contained in the normalised `name`; NONE when there is none or
    /// the name is empty once normalised. `name` must be valid UTF-8.
    std::uint32_t first_match(std::string_view name) const;

private:
    using Pair = std::uint64_t;
    struct Postings {
        std::vector<std::uint32_t> starts;  // per key id, into `positions`; one more at the end
        std::vector<std::uint32_t> positions;
        std::unordered_map<Pair, std::uint32_t> ids;
        /// The positions listed under `key`, ascending; empty when it has none.
        std::pair<const std::uint32_t*, const std::uint32_t*> of(Pair key) const;
    };

    std::string_view pattern(std::uint32_t position) const {
        return std::string_view(text_).substr(starts_[position],
                                              starts_[position + 1] - starts_[position]);
    }

    /// The normalised patterns one after another; pattern i is [starts_[i], starts_[i+1]).
    std::string text_;
    std::vector<std::uint64_t> starts_;
    /// Patterns of two or more characters, under their first pair.
    Postings leading_;
    /// Patterns of two or more characters, under every pair they hold.
    Postings holding_;
    /// The first one-character pattern of each character.
    std::unordered_map<char32_t, std::uint32_t> single_;
    /// The first pattern holding each character.
    std::unordered_map<char32_t, std::uint32_t> containing_;
};

}  // namespace moricca::rules
