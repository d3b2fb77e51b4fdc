// Column sorting, column selection and in-place cell editing of the sheet.
#include <algorithm>
#include <exception>
#include <string_view>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "datasets/row_order.hpp"
#include "rules/classify_rows.hpp"

namespace moricca::app {

namespace {

constexpr std::string_view ACCOUNT_HEADING = "科目";
constexpr const char* SORT_ERROR_TITLE = "ソートエラー";

// Row order by each row's computed account, as the account column shows it. Each
// distinct shop name is classified once.
std::vector<std::size_t> account_order(const datasets::Dataset& record, const State& state,
                                       datasets::SortDirection direction) {
    rules::Classifier classifier(state.kamoku_data);
    rules::ShopColumns shop_columns(record.headers, state.shop_keywords);
    rules::RowClassification classified =
        rules::classify_rows(record.data, shop_columns, classifier);
    return datasets::account_sort_order(classified.row_account, classified.accounts, direction);
}

// Sets a cell of a stored row, first lengthening the row with empty cells when it
// ends before `column`. A table keeps its rows' cells side by side, so a longer row
// means building the table anew.
void put_cell(statements::Table& table, std::size_t row, std::size_t column,
              std::string_view text) {
    if (column < table.cell_count(row)) {
        table.set_cell(row, column, text);
        return;
    }
    statements::Table rebuilt;
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        cells.clear();
        for (std::size_t c = 0; c < table.cell_count(r); ++c) cells.push_back(table.cell(r, c));
        if (r == row) {
            cells.resize(column, std::string_view{});
            cells.push_back(text);
        }
        rebuilt.append_row(cells);
    }
    table = std::move(rebuilt);
}

}  // namespace

Outcome Moricca::sort_rows(int col_index) {
    std::shared_ptr<datasets::Dataset> record = current_record();
    if (!record) return Outcome::success();
    StoreSnapshot before = snapshot_of(state_);
    const std::vector<std::string> columns = display_columns(record->headers);
    select_column(col_index);

    if (state_.sort_column_index == col_index) {
        state_.sort_order = state_.sort_order == "asc" ? "desc" : "asc";
    } else {
        state_.sort_column_index = col_index;
        state_.sort_order = "asc";
    }
    const auto direction = state_.sort_order == "asc" ? datasets::SortDirection::ascending
                                                      : datasets::SortDirection::descending;
    auto sort_error = [this](const std::string& error) {
        state_.sort_column_index = -1;
        return Outcome::failure(
            {MessageKind::error, SORT_ERROR_TITLE, "ソート中にエラーが発生しました: " + error});
    };
    if (col_index < 0 || static_cast<std::size_t>(col_index) >= columns.size())
        return sort_error("列 " + std::to_string(col_index) + " はありません");
    try {
        const std::string& name = columns[static_cast<std::size_t>(col_index)];
        std::vector<std::size_t> order;
        if (name == ACCOUNT_HEADING) {
            order = account_order(*record, state_, direction);
        } else {
            const auto& headers = record->headers;
            auto position = static_cast<std::size_t>(
                std::find(headers.begin(), headers.end(), name) - headers.begin());
            order = datasets::cell_sort_order(record->data, position, direction);
        }
        // The rows change only once the whole order is known, and in a copy: the
        // record as it was stays with the undo step.
        detach_record(state_.datasets, *state_.current_dataset)->data.reorder_rows(order);
        record_step(STEP_SORT, std::move(before));
    } catch (const std::exception& e) {
        return sort_error(reason(e));
    }
    mark_changed();
    render_table();
    return Outcome::success();
}

void Moricca::select_column(int col_index) {
    std::shared_ptr<datasets::Dataset> record = current_record();
    if (!record) return;
    state_.selected_column = col_index;
    const std::vector<std::string> columns = display_columns(record->headers);
    if (col_index >= 0 && static_cast<std::size_t>(col_index) < columns.size())
        set_status("列「" + columns[static_cast<std::size_t>(col_index)] + "」を選択しました");
}

void Moricca::set_cell(std::size_t row, std::size_t column, std::string_view text) {
    std::shared_ptr<datasets::Dataset> record = current_record();
    if (!record) return;
    const std::vector<std::string> columns = display_columns(record->headers);
    if (column >= columns.size() || columns[column] == ACCOUNT_HEADING) return;
    // With a computed account column in front, display column C shows dataset column C - 1.
    const bool own_account_column = columns.size() == record->headers.size();
    const std::size_t data_column = own_account_column ? column : column - 1;
    // Committing a cell as it was is no change and no step to undo.
    const bool unchanged = row < record->data.row_count() &&
                           data_column < record->data.cell_count(row) &&
                           record->data.cell(row, data_column) == text;
    if (row < record->data.row_count() && !unchanged) {
        record_step(STEP_EDIT, snapshot_of(state_));
        put_cell(detach_record(state_.datasets, *state_.current_dataset)->data, row, data_column,
                 text);
        mark_changed();
    }
    render_table();
}

void Commands::sort_column(int col_index) { dialogs_.report(app_.sort_rows(col_index)); }

void Commands::select_column(int col_index) { app_.select_column(col_index); }

void Commands::on_column_click(int heading) {
    if (heading >= 1) app_.select_column(heading - 1);
}

std::optional<std::string> Commands::edit_cell(int row, int column) {
    const State& state = app_.state();
    if (!state.current_dataset || !state.datasets.contains(*state.current_dataset))
        return std::nullopt;
    const Sheet& sheet = app_.sheet();
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= sheet.row_count() ||
        static_cast<std::size_t>(column) >= sheet.column_count())
        return std::nullopt;
    return std::string(sheet.cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
}

void Commands::commit_cell_edit(int row, int column, const std::string& text) {
    if (row < 0 || column < 0) return;
    app_.set_cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column), text);
}

}  // namespace moricca::app
