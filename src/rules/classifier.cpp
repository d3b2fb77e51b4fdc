// The fast classifier. A shop name matches a pattern when either contains the other,
// so the index has two halves over the normalised patterns, each answering with the
// smallest rank (position in rule-set order) that matches:
//  - an Aho–Corasick automaton finds the patterns that occur inside the name;
//  - a suffix automaton of all patterns finds the patterns the name occurs inside.
// Both read code points when every pattern is valid UTF-8 (a code-point match is
// then exactly the byte match of the plain scan), and bytes otherwise.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "rules/classify.hpp"
#include "rules/normalise.hpp"
#include "rules/pattern_index.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

// A code point, or a byte when the index reads bytes.
using Symbol = std::uint32_t;

// Calls `use(symbol)` for each symbol of `s` that survives normalisation.
template <class Use>
void for_each_symbol(std::string_view s, bool code_points, Use&& use) {
    if (!code_points) {
        detail::for_each_kept_byte(s, use);
        return;
    }
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t c = text::next_code_point(s, pos);
        if (!detail::is_dropped(c)) use(static_cast<Symbol>(c));
    }
}

// Labelled transitions in one open-addressing hash table keyed by (state, symbol);
// each state's edges are also chained in a list so that they can be enumerated.
class Transitions {
public:
    Transitions() : slots_(1024, NONE) {}

    /// Room for about `states` states and `edges` edges without regrowing.
    void reserve(std::size_t states, std::size_t edges) {
        head_.reserve(states);
        edges_.reserve(edges);
        std::size_t slots = slots_.size();
        while (slots < edges * 2) slots *= 2;
        if (slots != slots_.size()) slots_.assign(slots, NONE);
    }

    void add_state() { head_.push_back(NONE); }

    std::uint32_t get(std::uint32_t state, Symbol symbol) const {
        for (std::size_t slot = slot_of(state, symbol);; slot = (slot + 1) & mask()) {
            std::uint32_t e = slots_[slot];
            if (e == NONE) return NONE;
            if (edges_[e].state == state && edges_[e].symbol == symbol) return edges_[e].target;
        }
    }

    /// Adds the transition, or redirects it when present.
    void put(std::uint32_t state, Symbol symbol, std::uint32_t target) {
        std::size_t slot = slot_of(state, symbol);
        for (; slots_[slot] != NONE; slot = (slot + 1) & mask()) {
            Edge& edge = edges_[slots_[slot]];
            if (edge.state == state && edge.symbol == symbol) {
                edge.target = target;
                return;
            }
        }
        auto e = static_cast<std::uint32_t>(edges_.size());
        edges_.push_back({state, symbol, target, head_[state]});
        head_[state] = e;
        slots_[slot] = e;
        if (edges_.size() * 2 > slots_.size()) grow();
    }

    /// Gives `to` (a state without transitions) those of `from`.
    void copy(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t e = head_[from]; e != NONE; e = edges_[e].next)
            put(to, edges_[e].symbol, edges_[e].target);
    }

    template <class Visit>
    void for_each(std::uint32_t state, Visit&& visit) const {
        for (std::uint32_t e = head_[state]; e != NONE; e = edges_[e].next)
            visit(edges_[e].symbol, edges_[e].target);
    }

private:
    struct Edge {
        std::uint32_t state;
        Symbol symbol;
        std::uint32_t target;
        std::uint32_t next;
    };

    std::size_t mask() const { return slots_.size() - 1; }

    std::size_t slot_of(std::uint32_t state, Symbol symbol) const {
        std::uint64_t key =
            (static_cast<std::uint64_t>(state) << 32 | symbol) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(key >> 32) & mask();
    }

    void grow() {
        slots_.assign(slots_.size() * 2, NONE);
        for (std::uint32_t e = 0; e < edges_.size(); ++e) {
            std::size_t slot = slot_of(edges_[e].state, edges_[e].symbol);
            while (slots_[slot] != NONE) slot = (slot + 1) & mask();
            slots_[slot] = e;
        }
    }

    std::vector<std::uint32_t> head_;
    std::vector<Edge> edges_;
    std::vector<std::uint32_t> slots_;
};

// Patterns that occur inside a text.
class PatternsInside {
public:
    PatternsInside() { new_state(); }

    /// Room for patterns of `symbols` symbols in all.
    void reserve(std::size_t symbols) {
        go_.reserve(symbols + 1, symbols);
        fail_.reserve(symbols + 1);
        best_.reserve(symbols + 1);
    }

    void add(const std::vector<Symbol>& pattern, std::uint32_t rank) {
        std::uint32_t s = 0;
        for (Symbol c : pattern) {
            std::uint32_t next = go_.get(s, c);
            if (next == NONE) {
                next = new_state();
                go_.put(s, c, next);
            }
            s = next;
        }
        best_[s] = std::min(best_[s], rank);
    }

    /// Links every state to its longest proper suffix in the trie and makes each
    /// state's rank the smallest over the patterns that end there.
    void finish() {
        std::vector<std::uint32_t> queue;
        queue.reserve(fail_.size());
        go_.for_each(0, [&](Symbol, std::uint32_t child) {
            fail_[child] = 0;
            queue.push_back(child);
        });
        for (std::size_t i = 0; i < queue.size(); ++i) {
            std::uint32_t u = queue[i];
            go_.for_each(u, [&](Symbol c, std::uint32_t v) {
                std::uint32_t f = fail_[u];
                std::uint32_t target;
                while ((target = go_.get(f, c)) == NONE && f != 0) f = fail_[f];
                fail_[v] = target == NONE ? 0 : target;
                best_[v] = std::min(best_[v], best_[fail_[v]]);
                queue.push_back(v);
            });
        }
    }

    /// Follows one symbol of the text from state `s`.
    std::uint32_t step(std::uint32_t s, Symbol c) const {
        for (;;) {
            std::uint32_t next = go_.get(s, c);
            if (next != NONE) return next;
            if (s == 0) return 0;
            s = fail_[s];
        }
    }
    std::uint32_t best(std::uint32_t s) const { return best_[s]; }

private:
    std::uint32_t new_state() {
        go_.add_state();
        fail_.push_back(0);
        best_.push_back(NONE);
        return static_cast<std::uint32_t>(best_.size() - 1);
    }

    Transitions go_;
    std::vector<std::uint32_t> fail_;
    std::vector<std::uint32_t> best_;
};

// Patterns a text occurs inside: a suffix automaton over all patterns, where each
// state knows the smallest rank among the patterns its substrings occur in.
class PatternsAround {
public:
    PatternsAround() { new_state(0); }

    /// Room for patterns of `symbols` symbols in all (at most two states and three
    /// edges per symbol).
    void reserve(std::size_t symbols) {
        go_.reserve(2 * symbols + 1, 3 * symbols);
        len_.reserve(2 * symbols + 1);
        link_.reserve(2 * symbols + 1);
        best_.reserve(2 * symbols + 1);
    }

    void add(const std::vector<Symbol>& pattern, std::uint32_t rank) {
        std::uint32_t last = 0;
        for (Symbol c : pattern) {
            last = extend(last, c);
            // `last` now holds this prefix as its longest text; its suffixes are
            // its ancestors along the suffix links.
            best_[last] = std::min(best_[last], rank);
        }
    }

    /// Passes each state's rank up the suffix links, longest states first.
    void finish() {
        std::uint32_t longest = 0;
        for (std::uint32_t len : len_) longest = std::max(longest, len);
        std::vector<std::uint32_t> count(static_cast<std::size_t>(longest) + 2, 0);
        for (std::uint32_t len : len_) ++count[len + 1];
        for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
        std::vector<std::uint32_t> by_length(len_.size());
        for (std::uint32_t s = 0; s < len_.size(); ++s) by_length[count[len_[s]]++] = s;
        for (std::size_t i = by_length.size(); i-- > 1;) {
            std::uint32_t s = by_length[i];
            best_[link_[s]] = std::min(best_[link_[s]], best_[s]);
        }
    }

    std::uint32_t step(std::uint32_t s, Symbol c) const { return go_.get(s, c); }
    std::uint32_t best(std::uint32_t s) const { return best_[s]; }

private:
    std::uint32_t new_state(std::uint32_t len) {
        go_.add_state();
        len_.push_back(len);
        link_.push_back(NONE);
        best_.push_back(NONE);
        return static_cast<std::uint32_t>(len_.size() - 1);
    }

    // Adds symbol `c` after the prefix held by `last`; returns the state holding
    // the longer prefix. A prefix some earlier pattern already has is reused.
    std::uint32_t extend(std::uint32_t last, Symbol c) {
        std::uint32_t q = go_.get(last, c);
        if (q != NONE) return len_[last] + 1 == len_[q] ? q : split(last, c, q);
        std::uint32_t cur = new_state(len_[last] + 1);
        std::uint32_t p = last;
        while (p != NONE && go_.get(p, c) == NONE) {
            go_.put(p, c, cur);
            p = link_[p];
        }
        if (p == NONE) {
            link_[cur] = 0;
        } else {
            q = go_.get(p, c);
            link_[cur] = len_[p] + 1 == len_[q] ? q : split(p, c, q);
        }
        return cur;
    }

    // Splits off the part of `q` no longer than len(p) + 1 as a new state.
    std::uint32_t split(std::uint32_t p, Symbol c, std::uint32_t q) {
        std::uint32_t clone = new_state(len_[p] + 1);
        go_.copy(q, clone);
        link_[clone] = link_[q];
        link_[q] = clone;
        while (p != NONE && go_.get(p, c) == q) {
            go_.put(p, c, clone);
            p = link_[p];
        }
        return clone;
    }

    Transitions go_;
    std::vector<std::uint32_t> len_;
    std::vector<std::uint32_t> link_;
    std::vector<std::uint32_t> best_;
};

}  // namespace

struct Classifier::Index {
    const RuleSet* rules = nullptr;
    /// False when the patterns are too long in all for the automata: classify then
    /// asks the pattern index, or scans them when they are not all UTF-8.
    bool indexed = true;
    std::optional<PatternIndex> large;
    std::vector<std::string_view> account_of_pattern;
    bool code_points = true;
    std::vector<std::string_view> account_of_rank;
    PatternsInside inside;
    PatternsAround around;
};

Classifier::Classifier(const RuleSet& rules, std::size_t max_indexed_symbols)
    : index_(std::make_unique<Index>()) {
    Index& index = *index_;
    index.rules = &rules;
    for (const auto& [account, patterns] : rules)
        for (const auto& pattern : patterns)
            if (!text::is_valid_utf8(pattern)) index.code_points = false;
    std::size_t total = 0;
    for (const auto& [account, patterns] : rules)
        for (const auto& pattern : patterns)
            for_each_symbol(pattern, index.code_points, [&](Symbol) { ++total; });
    // The automata take some 100 bytes a symbol; past the limit the plain scan
    // is slow but cannot exhaust memory.
    if (total > max_indexed_symbols) {
        index.indexed = false;
        std::vector<std::string_view> patterns;
        for (const auto& [account, list] : rules)
            for (const auto& pattern : list) {
                patterns.push_back(pattern);
                index.account_of_pattern.push_back(account);
            }
        index.large = PatternIndex::build(patterns);
        return;
    }
    index.inside.reserve(total);
    index.around.reserve(total);

    std::vector<Symbol> symbols;
    for (const auto& [account, patterns] : rules) {
        for (const auto& pattern : patterns) {
            symbols.clear();
            for_each_symbol(pattern, index.code_points, [&](Symbol c) { symbols.push_back(c); });
            if (symbols.empty()) continue;
            auto rank = static_cast<std::uint32_t>(index.account_of_rank.size());
            index.account_of_rank.push_back(account);
            index.inside.add(symbols, rank);
            index.around.add(symbols, rank);
        }
    }
    index.inside.finish();
    index.around.finish();
}

Classifier::~Classifier() = default;

std::string_view Classifier::classify(std::string_view shop_name) const {
    const Index& index = *index_;
    // Code points of a text that is not UTF-8 would not line up with bytes.
    if (!index.indexed && index.large && text::is_valid_utf8(shop_name)) {
        const std::uint32_t first = index.large->first_match(shop_name);
        return first == PatternIndex::NONE ? UNCLASSIFIED : index.account_of_pattern[first];
    }
    if (!index.indexed || (index.code_points && !text::is_valid_utf8(shop_name)))
        return classify_shop(*index.rules, shop_name);
    std::uint32_t best = NONE;
    std::uint32_t inside = 0;
    std::uint32_t around = 0;
    bool empty = true;
    for_each_symbol(shop_name, index.code_points, [&](Symbol c) {
        empty = false;
        inside = index.inside.step(inside, c);
        best = std::min(best, index.inside.best(inside));
        if (around != NONE) around = index.around.step(around, c);
    });
    if (empty) return UNCLASSIFIED;
    if (around != NONE) best = std::min(best, index.around.best(around));
    return best == NONE ? UNCLASSIFIED : index.account_of_rank[best];
}

}  // namespace moricca::rules
