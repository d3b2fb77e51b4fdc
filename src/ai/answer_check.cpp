#include "ai/answer_check.hpp"

#include <unordered_set>

#include "ai/reply.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {

void add_reason(ReviewRow& row, unsigned flag, std::string_view reason) {
    row.flags |= flag;
    if (!row.reason.empty()) row.reason += "、";
    row.reason += reason;
}

}  // namespace

void check_answers(ReviewRows& rows, const AnswerContext& context) {
    std::unordered_set<std::string_view> asked;
    for (const std::string& shop : context.asked) asked.insert(text::strip(shop));
    for (ReviewRow& row : rows) {
        if (!row.account_is_text) continue;
        const std::string_view shop = text::strip(row.shop);
        const std::string_view account = text::strip(row.account);
        if (!row.enabled) {
            // A pair that fails only for its empty account is an answer that left the
            // shop unclassified.
            if (account.empty() && pair_problem(row.shop, "x").empty()) {
                row.flags |= answer_flag::unclassified;
                row.reason = std::string(NEVER_APPENDED) + std::string(UNCLASSIFIED_REASON);
            }
            continue;
        }
        if (!asked.contains(shop)) add_reason(row, answer_flag::unasked, UNASKED_REASON);
        if (account == rules::UNCLASSIFIED)
            add_reason(row, answer_flag::unclassified, UNCLASSIFIED_REASON);
        else if (!context.rules.contains(account) && !context.symbols.contains(account))
            add_reason(row, answer_flag::new_account, NEW_ACCOUNT_REASON);
        if (context.declined.contains(shop))
            add_reason(row, answer_flag::declined, DECLINED_REASON);
        if (row.flags != 0) row.ticked = false;
    }
}

ApprovedMap approvable_pairs(const ReviewRows& rows, bool new_accounts) {
    ApprovedMap approved;
    for (const ReviewRow& row : rows) {
        if (!row.enabled) continue;
        const bool taken =
            row.flags == 0 || (new_accounts && row.flags == answer_flag::new_account);
        if (taken) approved.set(row.shop, row.account);
    }
    return approved;
}

DeclinedShops declined_rows(const ReviewRows& rows, const ApprovedMap& approved,
                            const std::string& date, const std::string& model) {
    DeclinedShops declined;
    constexpr unsigned not_an_offer = answer_flag::unasked | answer_flag::unclassified;
    for (const ReviewRow& row : rows) {
        if (!row.enabled || (row.flags & not_an_offer) || approved.contains(row.shop)) continue;
        declined.set(text::strip(row.shop), {date, model, std::string(text::strip(row.account))});
    }
    return declined;
}

}  // namespace moricca::ai
