#pragma once
// The classification prompt sent to the AI services.

#include <string>
#include <vector>

#include "rules/rule_set.hpp"

namespace moricca::ai {

/// Every account of the rule set or the symbol table, once each, in code-point
/// order, joined with ", ".
std::string account_list(const rules::RuleSet& rules, const rules::SymbolTable& symbols);

/// One line "  - {account} (例: {first five patterns})" per account of the rule set
/// that has patterns (未分類 left out), or "（分類例なし）" when there is none.
std::string examples_block(const rules::RuleSet& rules);

/// One line "- {shop}" per shop, in the given order.
std::string shop_block(const std::vector<std::string>& shops);

/// The whole prompt; it ends with four spaces and no line feed.
std::string build_prompt(const rules::RuleSet& rules, const rules::SymbolTable& symbols,
                         const std::vector<std::string>& shops);

}  // namespace moricca::ai
