#pragma once
// What the triage of unclassified shops shows and keeps: one line per unclassified
// shop of the current dataset with its rows, payment total and proposed account, and
// the index of proposals built once while the panel is open.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/rule_set.hpp"
#include "rules/suggest.hpp"

namespace moricca::app {

/// One distinct unclassified shop name of the current dataset.
struct TriageLine {
    std::string shop;
    std::size_t rows = 0;
    /// Sum of the rows' payment cells (columns the totalling keywords name payment).
    double payment_total = 0;
    std::optional<rules::Suggestion> suggestion;
};

/// The triage panel's content for the current dataset.
struct TriageView {
    /// The dataset the lines are of; empty when none is current.
    std::string dataset;
    /// Most rows first; lines with as many rows keep the order of first appearance.
    std::vector<TriageLine> lines;
    /// Rows over all lines.
    std::size_t rows = 0;

    /// "残り {shops}件 / {rows}行".
    std::string counter() const;
    /// The lines as the fragment check counts them (views into the lines).
    std::vector<rules::ShopRows> shop_rows() const;
};

/// An account the picker offers: its name and the text shown for it.
struct AccountChoice {
    std::string name;
    std::string label;  ///< with the account's symbol, as the sheet shows it

    bool operator==(const AccountChoice&) const = default;
};

/// A distinct shop name of the store with its rows in every dataset.
struct StoreShop {
    std::string shop;
    std::size_t rows = 0;
};

/// What a fragment typed for an account would do, for the rule dialog.
struct FragmentCheck {
    rules::FragmentReport report;
    /// Unclassified rows the fragment matches in every dataset of the store.
    std::size_t all_rows = 0;
    /// Why the pair cannot be written to the rule file; empty when it can.
    std::string refusal;

    /// "{rows}行 ({shops}店舗) が分類されます (全データセットで {all_rows}行)".
    std::string count_text() const;
};

/// The known names of the store and the proposal index over them, built once for a
/// panel opening (or one rule dialog), with the proposals made so far.
class TriageSession {
public:
    TriageSession(const rules::RuleSet& rules, std::vector<rules::KnownName> known,
                  std::vector<StoreShop> shops = {});

    /// Shop names of the store the rule book classifies, with their accounts.
    const std::vector<rules::KnownName>& known() const { return known_; }
    /// The store's shop names the rule book followed last leaves unclassified, with
    /// their rows in every dataset.
    const std::vector<rules::ShopRows>& unclassified_everywhere() const {
        return unclassified_everywhere_;
    }
    /// Reads `rules` from now on when they differ from the rule book read so far
    /// (the proposals made so far are then forgotten); builds the index at first.
    void follow_rules(const rules::RuleSet& rules);
    /// The proposal for `shop` under the rule book followed last.
    const std::optional<rules::Suggestion>& suggest(const std::string& shop);

private:
    void sort_out_unclassified();

    rules::RuleSet rules_;
    std::vector<rules::KnownName> known_;
    std::vector<StoreShop> shops_;
    std::vector<rules::ShopRows> unclassified_everywhere_;
    std::unique_ptr<rules::Suggester> suggester_;
    std::unordered_map<std::string, std::optional<rules::Suggestion>> proposals_;
};

}  // namespace moricca::app
