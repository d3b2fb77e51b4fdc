#pragma once
// Turning a statement row into an account.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/table.hpp"
#include "rules/rule_set.hpp"

namespace moricca::rules {

/// Built-in header keywords that locate the shop-name column, in priority order.
extern const std::vector<std::string> SHOP_KEYWORDS_DEFAULT;
/// Built-in account symbols (37 entries, in their stored order).
const SymbolTable& kamoku_symbols_default();

/// The shop-name cell of row `row` of `data` (a view into the table), or empty.
std::string_view get_shop_name_from_row(const datasets::Table& data, std::size_t row,
                                        const std::vector<std::string>& headers,
                                        const std::vector<std::string>& shop_keywords);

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
    explicit Classifier(const RuleSet& rules);
    ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;
    std::string_view classify(std::string_view shop_name) const;

private:
    struct Index;
    std::unique_ptr<Index> index_;
};

}  // namespace moricca::rules
