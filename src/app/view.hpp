#pragma once
// What the window shows besides dialogs, as plain data, and how the application
// object tells the window that something changed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/status.hpp"
#include "datasets/dataset.hpp"

namespace moricca::app {

/// The drawing of the current dataset made by a redraw: display columns, headings
/// and the account text of every row. Data cells are read from the record itself,
/// so only the cells the window asks for are ever turned into text.
struct Sheet {
    std::shared_ptr<const datasets::Dataset> dataset;  ///< null: the sheet is empty
    std::vector<std::string> columns;                  ///< display columns
    std::vector<std::string> headings;                 ///< column names with the sort marker
    std::size_t account_column = 0;                    ///< display index of the account column
    bool own_account_column = false;                   ///< the dataset has its own 科目 column
    std::vector<std::string> account_texts;            ///< distinct account texts as shown
    std::vector<std::string> account_names;            ///< the same accounts without symbols
    std::vector<bool> unclassified_accounts;           ///< per account text: it is 未分類
    std::vector<std::uint32_t> row_account;            ///< per row: index into account_texts
    std::size_t classified = 0;                        ///< rows whose account is not 未分類
    /// Only some rows are shown: those in `shown`, in stored order. The stored rows
    /// stay as they are; the filter only chooses what the window lists.
    bool filtered = false;
    std::vector<std::size_t> shown;

    std::size_t row_count() const { return dataset ? dataset->data.row_count() : 0; }
    /// How many rows the window lists.
    std::size_t shown_count() const { return filtered ? shown.size() : row_count(); }
    /// The stored position of the `index`-th listed row.
    std::size_t stored_row(std::size_t index) const { return filtered ? shown[index] : index; }
    /// The account of stored row `row` is 未分類.
    bool row_unclassified(std::size_t row) const { return unclassified_accounts[row_account[row]]; }
    std::size_t column_count() const { return columns.size(); }
    /// The plain account name of row `row`, as the exports write it.
    std::string_view account_name(std::size_t row) const { return account_names[row_account[row]]; }
    /// The text shown in row `row` (position in data), display column `column`.
    std::string_view cell(std::size_t row, std::size_t column) const {
        if (column == account_column) return account_texts[row_account[row]];
        std::size_t data_column = own_account_column ? column : column - 1;
        return dataset->data.cell_or_empty(row, data_column);
    }
};

/// Told by the application object whenever something the window shows changed.
/// Every method has an empty default, so a test listens only to what it checks.
class ViewListener {
public:
    virtual ~ViewListener() = default;
    virtual void status_changed() {}
    /// The status line must be painted now, before a long blocking step.
    virtual void repaint_now() {}
    virtual void title_changed() {}
    /// The selector's list of names or its shown text changed.
    virtual void dataset_selector_changed() {}
    /// A redraw or clear replaced the sheet and the column check boxes.
    virtual void sheet_changed() {}
    /// The list of recent project files changed.
    virtual void recent_projects_changed() {}
    /// The names the AI selector offers changed.
    virtual void ai_models_changed() {}
    /// The rows the sheet should select changed (Moricca::sheet_selection).
    virtual void sheet_selection_changed() {}
    /// What can be undone or redone changed (Moricca::history).
    virtual void history_changed() {}
};

}  // namespace moricca::app
