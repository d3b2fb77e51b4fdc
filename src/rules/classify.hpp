#pragma once
// Turning a statement row into an account.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_set.hpp"
#include "statements/table.hpp"

namespace moricca::rules {

/// Built-in header keywords that locate the shop-name column, in priority order.
extern const std::vector<std::string> SHOP_KEYWORDS_DEFAULT;
/// Built-in account symbols (37 entries, in their stored order).
const SymbolTable& kamoku_symbols_default();

/// The shop-name cell of row `row` of `data` (a view into the table), or empty.
std::string_view get_shop_name_from_row(const statements::Table& data, std::size_t row,
                                        const std::vector<std::string>& headers,
                                        const std::vector<std::string>& shop_keywords);

/// The same choice as get_shop_name_from_row, with the header/keyword work done once
/// for a whole table. A row costs time in proportion to its own length, however many
/// columns the header names with a keyword.
class ShopColumns {
public:
    ShopColumns(const std::vector<std::string>& headers,
                const std::vector<std::string>& shop_keywords);
    std::string_view shop_name(const statements::Table& data, std::size_t row) const;

private:
    /// The columns whose heading holds a keyword, each once, in the order they are tried.
    std::vector<std::size_t> candidates_;
    /// Column → its place in `candidates_`, or NOT_TRIED.
    std::vector<std::size_t> rank_;
    static constexpr std::size_t NOT_TRIED = static_cast<std::size_t>(-1);
};

/// The shop name as it is compared: without U+0020, U+3000, "{" and TAB.
std::string normalise_shop_name(std::string_view text);

/// The plain linear scan: the first account (in rule-set order) one of whose
/// patterns contains or is contained in the normalised shop name; UNCLASSIFIED
/// when none does. The reference the fast Classifier must agree with.
std::string_view classify_shop(const RuleSet& rules, std::string_view shop_name);

/// The text shown for an account: "{symbol} {account}", or the bare account.
std::string format_kamoku_with_symbol(const SymbolTable& symbols, std::string_view kamoku);

/// An index over a rule set that answers exactly what classify_shop answers, fast.
/// Holds views into `rules`, which must outlive it unchanged.
class Classifier {
public:
    /// Patterns longer in all than this many characters are not put in the automata
    /// (they would take gigabytes); classify then asks a leaner index of character
    /// pairs, or runs the plain scan when a pattern is not UTF-8.
    static constexpr std::size_t MAX_INDEXED_SYMBOLS = 2'000'000;

    explicit Classifier(const RuleSet& rules,
                        std::size_t max_indexed_symbols = MAX_INDEXED_SYMBOLS);
    ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;
    std::string_view classify(std::string_view shop_name) const;

private:
    struct Index;
    std::unique_ptr<Index> index_;
};

}  // namespace moricca::rules
