#include <deque>
#include <string_view>
#include <unordered_map>

#include "app/moricca.hpp"
#include "app/sheet_filter.hpp"
#include "rules/classify_rows.hpp"

namespace moricca::app {

namespace {
constexpr std::string_view ACCOUNT_HEADING = "科目";

// Collects distinct shown account texts so a million rows share a handful of strings.
class AccountTexts {
public:
    explicit AccountTexts(Sheet& sheet) : sheet_(sheet) {}
    std::uint32_t index_of(std::string_view account, const Moricca& app) {
        auto it = by_account_.find(account);
        if (it != by_account_.end()) return it->second;
        auto index = static_cast<std::uint32_t>(sheet_.account_texts.size());
        sheet_.account_texts.push_back(app._format_kamoku_with_symbol(account));
        sheet_.account_names.emplace_back(account);
        sheet_.unclassified_accounts.push_back(account == rules::UNCLASSIFIED);
        // Key by a copy owned by the map: `account` may point into a temporary.
        keys_.emplace_back(account);
        by_account_.emplace(keys_.back(), index);
        return index;
    }

    bool is_unclassified(std::uint32_t index) const { return sheet_.unclassified_accounts[index]; }

private:
    Sheet& sheet_;
    std::deque<std::string> keys_;
    std::unordered_map<std::string_view, std::uint32_t> by_account_;
};
}  // namespace

std::vector<std::string> Moricca::display_columns(const std::vector<std::string>& headers) {
    for (const auto& h : headers)
        if (h == ACCOUNT_HEADING) return headers;
    std::vector<std::string> columns{std::string(ACCOUNT_HEADING)};
    columns.insert(columns.end(), headers.begin(), headers.end());
    return columns;
}

void Moricca::render_table() {
    const auto& current = state_.current_dataset;
    if (!current || current->empty()) return;
    std::shared_ptr<datasets::Dataset> record = state_.datasets.find_shared(*current);
    if (!record) return;
    const auto& headers = record->headers;
    const auto& data = record->data;

    Sheet sheet;
    sheet.dataset = record;
    sheet.columns = display_columns(headers);
    state_.column_checkboxes.assign(sheet.columns.size(), true);
    for (std::size_t i = 0; i < sheet.columns.size(); ++i) {
        std::string heading = sheet.columns[i];
        if (static_cast<int>(i) == state_.sort_column_index)
            heading += state_.sort_order == "asc" ? " ▲" : " ▼";
        sheet.headings.push_back(std::move(heading));
    }

    AccountTexts texts(sheet);
    sheet.own_account_column = sheet.columns.size() == headers.size();
    if (sheet.own_account_column) {
        sheet.row_account.resize(data.row_count());
        std::size_t k = 0;
        while (headers[k] != ACCOUNT_HEADING) ++k;
        sheet.account_column = k;
        for (std::size_t p = 0; p < data.row_count(); ++p)
            sheet.row_account[p] = texts.index_of(data.cell_or_empty(p, k), *this);
    } else {
        sheet.account_column = 0;
        // Every redraw classifies afresh, but each distinct shop name only once.
        rules::Classifier classifier(state_.kamoku_data);
        rules::ShopColumns shop_columns(headers, state_.shop_keywords);
        rules::RowClassification classified = rules::classify_rows(data, shop_columns, classifier);
        std::vector<std::uint32_t> text_of;
        for (std::string_view account : classified.accounts)
            text_of.push_back(texts.index_of(account, *this));
        sheet.row_account = std::move(classified.row_account);
        for (std::uint32_t& account : sheet.row_account) account = text_of[account];
        for (std::size_t p = 0; p < data.row_count(); ++p)
            if (!texts.is_unclassified(sheet.row_account[p])) ++sheet.classified;
    }
    filter_unclassified(sheet, state_.unclassified_only);
    sheet_ = std::move(sheet);
    notify(&ViewListener::sheet_changed);
    set_status(sheet_status(*current, sheet_));
}

void Moricca::set_unclassified_only(bool on) {
    state_.unclassified_only = on;
    if (!sheet_.dataset || !state_.current_dataset) return;
    filter_unclassified(sheet_, on);
    notify(&ViewListener::sheet_changed);
    set_status(sheet_status(*state_.current_dataset, sheet_));
}

void Moricca::clear_table() {
    sheet_ = Sheet{};
    state_.column_checkboxes.clear();
    notify(&ViewListener::sheet_changed);
}

}  // namespace moricca::app
