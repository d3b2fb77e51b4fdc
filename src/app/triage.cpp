// The triage of unclassified shops: the panel's lines, proposals, the rule dialog's
// checks, and appending rules made by hand or approved from the proposals.
#include "app/triage.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "ai/reply.hpp"
#include "ai/rule_append.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "export/amount.hpp"
#include "export/totals.hpp"
#include "rules/classify.hpp"
#include "text/unicode.hpp"

namespace moricca::app {

std::string TriageView::counter() const {
    return "残り " + std::to_string(lines.size()) + "件 / " + std::to_string(rows) + "行";
}

// The entries refer to the names held in lines, so the view must stay alive and unchanged while
// the result is in use.
std::vector<rules::ShopRows> TriageView::shop_rows() const {
    std::vector<rules::ShopRows> out;
    out.reserve(lines.size());
    for (const TriageLine& line : lines) out.push_back({line.shop, line.rows});
    return out;
}

std::string FragmentCheck::count_text() const {
    return std::to_string(report.rows) + "行 (" + std::to_string(report.shops) +
           "店舗) が分類されます (全データセットで " + std::to_string(all_rows) + "行)";
}

// Keeps its own copy of the rule book, against which follow_rules later detects a change. The
// suggester is not built here, so a session used just for checks doesn't pay for the index.
TriageSession::TriageSession(const rules::RuleSet& rules, std::vector<rules::KnownName> known,
                             std::vector<StoreShop> shops)
    : rules_(rules), known_(std::move(known)), shops_(std::move(shops)) {
    sort_out_unclassified();
}

// Starts again from all of shops_ because a changed rule book can move names either way, into an
// account or back to unclassified. The entries refer to the names in shops_, which stays unchanged
// after construction.
void TriageSession::sort_out_unclassified() {
    unclassified_everywhere_.clear();
    const rules::Classifier classifier(rules_);
    for (const StoreShop& shop : shops_)
        if (classifier.classify(shop.shop) == rules::UNCLASSIFIED)
            unclassified_everywhere_.push_back({shop.shop, shop.rows});
}

void TriageSession::follow_rules(const rules::RuleSet& rules) {
    // Comes before the comparison so that the index exists after the first call even when the
    // rules are the same.
    if (!suggester_) suggester_ = std::make_unique<rules::Suggester>(rules_, known_);
    if (rules == rules_) return;
    rules_ = rules;
    suggester_->set_rules(rules_);
    // A proposal made under the old rule book may no longer hold, so all are dropped and made
    // again on demand. When the rules are equal the early return keeps them.
    proposals_.clear();
    sort_out_unclassified();
}

// An answer of no proposal is stored as well, so the search runs once per name. The reference
// points into proposals_: adding other names leaves it valid, but follow_rules with a changed rule
// book clears the map and ends it.
const std::optional<rules::Suggestion>& TriageSession::suggest(const std::string& shop) {
    if (!suggester_) suggester_ = std::make_unique<rules::Suggester>(rules_, known_);
    auto it = proposals_.find(shop);
    if (it == proposals_.end()) it = proposals_.emplace(shop, suggester_->suggest(shop)).first;
    return it->second;
}

// Gathers two lists in one pass: the names the rule book classifies, taken from every dataset, and
// row counts per name, taken from the datasets whose names don't start with "_".
std::shared_ptr<TriageSession> Moricca::start_triage() const {
    // Each distinct shop name of the store once, classified by the rule book.
    const rules::Classifier classifier(state_.kamoku_data);
    std::vector<rules::KnownName> known;
    std::unordered_set<std::string_view> seen;
    // Rows per shop name; the views the program builds ("_" names) repeat other
    // datasets' rows and are not counted.
    std::vector<StoreShop> shops;
    std::unordered_map<std::string_view, std::size_t> shop_index;
    for (const auto& [name, record] : state_.datasets) {
        const bool counted = !name.starts_with('_');
        const rules::ShopColumns columns(record->headers, state_.shop_keywords);
        for (std::size_t row = 0; row < record->data.row_count(); ++row) {
            const std::string_view shop = columns.shop_name(record->data, row);
            if (shop.empty()) continue;
            if (counted) {
                // try_emplace stores the next free position in shops for a new name and finds the
                // old one for a known name. A shop with 3 rows in one dataset and 2 in another
                // ends with 5; its rows in a "_" view add nothing.
                auto [it, added] = shop_index.try_emplace(shop, shops.size());
                if (added) shops.push_back({std::string(shop), 0});
                ++shops[it->second].rows;
            }
            // Stands after the counting, since a repeated name must still add its row but needs
            // classifying just once.
            if (!seen.insert(shop).second) continue;
            const std::string_view account = classifier.classify(shop);
            if (account != rules::UNCLASSIFIED)
                known.push_back({std::string(shop), std::string(account)});
        }
    }
    return std::make_shared<TriageSession>(state_.kamoku_data, std::move(known), std::move(shops));
}

// Groups the current dataset's rows by shop name in one pass, sorts the groups, and then attaches
// a proposal to each. Rows without a shop name are left out, so the total of rows can be lower
// than the dataset's.
TriageView Moricca::triage_view(TriageSession& session) const {
    TriageView view;
    const std::shared_ptr<const datasets::Dataset> record = current_record();
    if (!record) return view;
    view.dataset = *state_.current_dataset;

    const statements::Table& data = record->data;
    const rules::ShopColumns columns(record->headers, state_.shop_keywords);
    const rules::Classifier classifier(state_.kamoku_data);
    const auto kinds =
        exports::amount_columns(*record, state_.payment_keywords, state_.income_keywords);

    // Per distinct shop name: its line, or NONE when the rule book classifies it.
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> line_of;
    for (std::size_t row = 0; row < data.row_count(); ++row) {
        const std::string_view shop = columns.shop_name(data, row);
        if (shop.empty()) continue;
        auto [it, added] = line_of.try_emplace(shop, NONE);
        // The new entry starts as NONE and gets a line number if the name is unclassified. Later
        // rows of the same name reuse that answer, so each distinct name is classified once.
        if (added && classifier.classify(shop) == rules::UNCLASSIFIED) {
            it->second = view.lines.size();
            view.lines.push_back({std::string(shop), 0, 0, std::nullopt});
        }
        if (it->second == NONE) continue;
        TriageLine& line = view.lines[it->second];
        ++line.rows;
        // Read as the totals and the journal read it.
        line.payment_total += exports::read_row_amounts(kinds, data, row).payment;
    }
    // Sorting moves the lines, so the positions in line_of no longer apply from here on.
    std::stable_sort(view.lines.begin(), view.lines.end(),
                     [](const TriageLine& a, const TriageLine& b) { return a.rows > b.rows; });
    // Must come before the proposals are asked for: after a rule has been added, the session would
    // otherwise answer from the rule book it read before.
    session.follow_rules(state_.kamoku_data);
    for (TriageLine& line : view.lines) {
        view.rows += line.rows;
        line.suggestion = session.suggest(line.shop);
    }
    return view;
}

// Uses the same shop name lookup and an exact comparison, so the rows found are the ones
// triage_view counted for that name.
std::vector<std::size_t> Moricca::rows_of_shop(std::string_view shop) const {
    std::vector<std::size_t> rows;
    const std::shared_ptr<const datasets::Dataset> record = current_record();
    if (!record || shop.empty()) return rows;
    const rules::ShopColumns columns(record->headers, state_.shop_keywords);
    for (std::size_t row = 0; row < record->data.row_count(); ++row)
        if (columns.shop_name(record->data, row) == shop) rows.push_back(row);
    return rows;
}

void Moricca::select_shop_rows(std::string_view shop) {
    // The selection is stored before the listeners are told. A name that no row has leaves an
    // empty selection.
    sheet_selection_ = rows_of_shop(shop);
    notify(&ViewListener::sheet_selection_changed);
}

std::optional<std::string> Moricca::shop_of_row(std::size_t row) const {
    const std::shared_ptr<const datasets::Dataset> record = current_record();
    if (!record || row >= record->data.row_count()) return std::nullopt;
    std::string shop(
        rules::get_shop_name_from_row(record->data, row, record->headers, state_.shop_keywords));
    if (shop.empty()) return std::nullopt;
    return shop;
}

// Accounts of the rule book come first, then those that have just a symbol. An account in both is
// offered once, and the unclassified one is left out because it can't be the target of a rule.
std::vector<AccountChoice> Moricca::account_choices() const {
    std::vector<AccountChoice> choices;
    std::unordered_set<std::string_view> listed;
    auto offer = [&](const std::string& name) {
        if (name.empty() || name == rules::UNCLASSIFIED || !listed.insert(name).second) return;
        choices.push_back({name, _format_kamoku_with_symbol(name)});
    };
    for (const auto& [account, patterns] : state_.kamoku_data) offer(account);
    for (const auto& [account, symbol] : state_.KAMOKU_SYMBOLS) offer(account);
    return choices;
}

// The report is made even when the pair is refused, so the dialog can show both. The first count
// covers the lines of the view and weighs the fragment against the rule book and the known names.
FragmentCheck Moricca::check_fragment(const TriageSession& session, const TriageView& view,
                                      std::string_view account, std::string_view fragment) const {
    FragmentCheck check;
    check.refusal = ai::pair_problem(fragment, account);
    check.report = rules::check_fragment(text::strip(fragment), text::strip(account),
                                         view.shop_rows(), state_.kamoku_data, session.known());
    // Just the number of rows is wanted from this second run, so it gets an empty rule book and no
    // known names.
    check.all_rows = rules::check_fragment(text::strip(fragment), text::strip(account),
                                           session.unclassified_everywhere(), {}, {})
                         .rows;
    return check;
}

Outcome Moricca::append_rules(const ai::ApprovedMap& approved, const std::string& done_status) {
    if (approved.empty()) return Outcome::failure(warning_message("承認された項目がありません"));
    try {
        // The order matters: the file is written, loading it brings the new rules into the state,
        // and the redraw then shows the accounts they give. An exception in any of the three steps
        // sets the error status and returns a failure.
        add_shops_to_kamoku_file(approved, ai::AppendOrigin::manual);
        load_kamoku_file();
        render_table();
    } catch (const std::exception& e) {
        std::string error = reason(e);
        set_status("科目の追加後の更新エラー: " + error, StatusKind::error);
        return Outcome::failure("kamoku.txtの更新に失敗: " + error);
    }
    set_status(done_status, StatusKind::success);
    return Outcome::success();
}

Outcome Moricca::add_manual_rule(const std::string& account, const std::string& fragment) {
    const std::string refusal = ai::pair_problem(fragment, account);
    if (!refusal.empty()) return Outcome::failure(warning_message(refusal));
    const std::string name(text::strip(account));
    const std::string pattern(text::strip(fragment));
    // The fragment is the key and the account its value, both stripped of surrounding space.
    ai::ApprovedMap approved;
    approved.set(pattern, name);
    return append_rules(approved, "✓ 「" + pattern + "」を" + name + "に追加しました");
}

ai::ReviewRows Moricca::suggestion_rows(const TriageView& view) const {
    ai::ReviewRows rows;
    for (const TriageLine& line : view.lines) {
        if (!line.suggestion) continue;
        ai::ReviewRow row;
        row.shop = line.shop;
        row.account = line.suggestion->account;
        // The whole shop name serves as the fragment. A pair that can't be written stays in the
        // list with its reason, but unticked and disabled.
        row.reason = ai::pair_problem(row.shop, row.account);
        if (!row.reason.empty()) row.ticked = row.enabled = false;
        rows.push_back(std::move(row));
    }
    return rows;
}

Outcome Moricca::approve_suggestions(const ai::ApprovedMap& approved) {
    Outcome outcome = append_rules(
        approved, "✓ " + std::to_string(approved.size()) + "件の候補をkamoku.txtに追加しました");
    if (!outcome.ok) return outcome;
    return Outcome::success(info_message(
        TITLE_SUCCESS, "承認された店名をkamoku.txtに追加しました (既存の店名はスキップ)"));
}

// All or nothing: every fragment is checked first, and one refusal stops the whole call. With two
// good fragments and one refused, nothing is written and the message lists the refused one with
// its reasons.
Outcome Moricca::learn_rules(const std::string& account, const std::vector<std::string>& fragments,
                             bool force) {
    // No known names and no dataset lines are given, so the warnings rest on the fragment, the
    // account and the rule book alone.
    const TriageSession session(state_.kamoku_data, {});
    const TriageView no_dataset;
    std::string refused;
    ai::ApprovedMap approved;
    for (const std::string& fragment : fragments) {
        FragmentCheck check = check_fragment(session, no_dataset, account, fragment);
        std::vector<std::string> problems;
        if (!check.refusal.empty()) problems.push_back(check.refusal);
        // force drops the warnings, while a pair that can't be written is still refused.
        if (!force)
            for (std::string& warning : check.report.warnings()) problems.push_back(warning);
        for (const std::string& problem : problems)
            refused += (refused.empty() ? "" : "\n") + fragment + ": " + problem;
        if (problems.empty())
            approved.set(std::string(text::strip(fragment)), std::string(text::strip(account)));
    }
    if (!refused.empty())
        return Outcome::failure(warning_message("kamoku.txtに追加しませんでした:\n" + refused));

    // A fragment a pattern of the account already covers is named as such, once, and
    // never counted among the added ones.
    const std::string name(text::strip(account));
    static const std::vector<std::string> no_patterns;
    // Null when the rule book doesn't have the account yet, in which case an empty pattern list is
    // used.
    const std::vector<std::string>* found = state_.kamoku_data.find(name);
    ai::ApprovedMap added;
    std::string covered;
    for (const auto& [fragment, owner] : approved) {
        if (ai::covered_by_patterns(fragment, found ? *found : no_patterns, false))
            covered += (covered.empty() ? "" : "、") + fragment;
        else
            added.set(fragment, owner);
    }
    const std::string covered_note =
        covered.empty() ? "" : " (既存のルールでカバー済み: " + covered + ")";
    // All fragments being covered counts as success, and the rule file is not touched. With 3
    // fragments of which 1 is covered, the other 2 go on to be written and the covered one is
    // named in the status.
    if (added.empty()) {
        set_status("新規追加はありません" + covered_note, StatusKind::notice);
        return Outcome::success();
    }
    return append_rules(added, "✓ " + std::to_string(added.size()) + "件の断片を" + name +
                                   "に追加しました" + covered_note);
}

}  // namespace moricca::app
