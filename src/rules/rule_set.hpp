#pragma once
// The tables the rule book is made of.

#include <string>
#include <vector>

#include "text/ordered_map.hpp"

namespace moricca::rules {

/// The fixed account of a row no rule covers.
inline constexpr std::string_view UNCLASSIFIED = "未分類";

/// Account name → patterns, accounts in order of first appearance in the rule file.
using RuleSet = text::OrderedMap<std::vector<std::string>>;
/// Account name → display symbol.
using SymbolTable = text::OrderedMap<std::string>;
/// Account name → group: "expense", "income", "excluded" or "unclassified".
using TypeTable = text::OrderedMap<std::string>;

/// The two service keys; empty until the key file sets them.
struct ApiKeys {
    std::string openai;
    std::string gemini;
};

}  // namespace moricca::rules
