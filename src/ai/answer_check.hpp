#pragma once
// Checking the model's answer against the request before the review: a pair that
// does not fit what was asked starts unticked, with its reason, and is never written
// unless the user ticks it.

#include <string>
#include <string_view>
#include <vector>

#include "ai/declined.hpp"
#include "ai/review.hpp"
#include "rules/rule_set.hpp"

namespace moricca::ai {

inline constexpr std::string_view UNASKED_REASON = "依頼していない店舗";
inline constexpr std::string_view UNCLASSIFIED_REASON = "未分類のまま";
inline constexpr std::string_view NEW_ACCOUNT_REASON = "新しい科目";
inline constexpr std::string_view DECLINED_REASON = "前回見送り";

/// What the answer is checked against.
struct AnswerContext {
    /// The shops the request named.
    const std::vector<std::string>& asked;
    /// The rule book and the symbol table: the accounts the program knows.
    const rules::RuleSet& rules;
    const rules::SymbolTable& symbols;
    /// The shops the user turned down before.
    const DeclinedShops& declined;
};

/// Flags the rows that can be written but do not fit the request: a shop the request
/// did not name, an answer of "未分類", an account neither the rule book nor the
/// symbol table knows, a shop declined before. Such rows stay enabled but start
/// unticked, their reasons joined with "、". A row whose account is empty cannot be
/// written: it is flagged as left unclassified and keeps no other reason. Names
/// compare with white space stripped at both ends.
void check_answers(ReviewRows& rows, const AnswerContext& context);

/// The rows the command line approves: enabled, and either without flags or, with
/// `new_accounts`, flagged only as a new account.
ApprovedMap approvable_pairs(const ReviewRows& rows, bool new_accounts);

/// The shops of the rows the user saw and did not approve, as refusals dated `date`
/// by `model`: enabled rows the request named with a real account. Rows of `approved`
/// are left out.
DeclinedShops declined_rows(const ReviewRows& rows, const ApprovedMap& approved,
                            const std::string& date, const std::string& model);

}  // namespace moricca::ai
