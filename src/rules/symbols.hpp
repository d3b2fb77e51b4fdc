#pragma once
// The symbol and group file kamokuset.txt.

#include <string_view>

#include "rules/rule_set.hpp"

namespace moricca::rules {

/// Name of the symbol file in the program's folder.
inline constexpr std::string_view SYMBOL_FILE_NAME = "kamokuset.txt";

/// The groups of KAMOKU_TYPES.
inline constexpr std::string_view KAMOKU_TYPE_EXPENSE = "expense";
inline constexpr std::string_view KAMOKU_TYPE_INCOME = "income";
inline constexpr std::string_view KAMOKU_TYPE_EXCLUDED = "excluded";
inline constexpr std::string_view KAMOKU_TYPE_UNCLASSIFIED = "unclassified";

/// What a symbol file defines: symbols in order of first appearance, and the group
/// of every name listed after a section line.
struct SymbolFile {
    SymbolTable symbols;
    TypeTable types;
};

/// Reads the text of a symbol file (UTF-8, byte-order mark already removed).
SymbolFile parse_symbol_file(std::string_view text);

/// True when `types` puts `kamoku_name` in the income group.
bool is_income_kamoku(const TypeTable& types, std::string_view kamoku_name);

/// Number of names of `types` in `group`.
std::size_t count_of_type(const TypeTable& types, std::string_view group);

}  // namespace moricca::rules
