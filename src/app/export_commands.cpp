// The three CSV exports and the totals by account.
#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "export/amount.hpp"
#include "export/sheet_export.hpp"
#include "rules/symbols.hpp"
#include "text/files.hpp"

namespace moricca::app {

namespace {

// Turns the sheet on screen into CSV bytes or into totals by account, and runs the menu commands
// that save or show them. An export goes from export_csv, which checks and asks for a path, to
// export_to, which has export_file build the bytes and then writes them. The summary CSV and the
// totals dialog both get their figures from kamoku_totals, so they agree. Rows and accounts are
// read from sheet_, so shown_record must run first to make the sheet match the current dataset.
constexpr const char* NO_DATASET = "データセットが選択されていません";

Outcome no_dataset() { return Outcome::failure(warning_message(NO_DATASET)); }

// The warning is built from the same keyword lists that has_amount_column searches with.
Outcome no_amount_column(const State& state) {
    return Outcome::failure(warning_message(
        exports::no_amount_column_warning({state.payment_keywords, state.income_keywords})));
}

bool has_amount_column(const State& state, const datasets::Dataset& record) {
    return exports::has_amount_column(
        exports::amount_columns(record, state.payment_keywords, state.income_keywords));
}

// A dataset name may hold anything a project file holds; a file name may not hold
// a slash or a NUL.
std::string file_name_part(std::string name) {
    // The name came in by value, so the dataset keeps its own. "2024/05" becomes "2024_05"; an
    // empty name stays empty.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return name;
}

}  // namespace

// Null when no dataset is current or its name is empty; callers test for that before using the
// record. The shared pointer keeps the record alive while an export works on it.
std::shared_ptr<datasets::Dataset> Moricca::current_record() const {
    const auto& current = state_.current_dataset;
    if (!current || current->empty()) return nullptr;
    return state_.datasets.find_shared(*current);
}

std::shared_ptr<const datasets::Dataset> Moricca::shown_record() {
    std::shared_ptr<const datasets::Dataset> record = current_record();
    // Every command that changes the current dataset redraws; should one not have,
    // the export still writes what the sheet would show.
    if (record && sheet_.dataset != record) render_table();
    return record;
}

// Entry i belongs to row i of the sheet as last drawn, so the result fits a record only after
// shown_record has returned that record.
exports::RowAccounts Moricca::row_accounts() const {
    exports::RowAccounts accounts;
    accounts.reserve(sheet_.row_count());
    for (std::size_t row = 0; row < sheet_.row_count(); ++row)
        accounts.push_back(sheet_.account_name(row));
    return accounts;
}

// Reads state_ without redrawing, so export_csv can call it before asking for a file. Every kind
// needs a current dataset; the selected columns also need a ticked column, and the summary an
// amount column.
Outcome Moricca::check_export(ExportKind kind) const {
    std::shared_ptr<const datasets::Dataset> record = current_record();
    if (!record) return no_dataset();
    switch (kind) {
        case ExportKind::selected_columns:
            if (exports::chosen_columns(state_.column_checkboxes).empty())
                return Outcome::failure(warning_message(exports::NO_COLUMN_CHOSEN_WARNING));
            break;
        case ExportKind::kamoku_summary:
            if (!has_amount_column(state_, *record)) return no_amount_column(state_);
            break;
        case ExportKind::current_sheet:
            break;
    }
    return Outcome::success();
}

// For the dataset "2024/05" the summary is offered as "2024_05_科目別集計.csv" and the current sheet as
// "2024_05.csv".
std::string Moricca::export_file_name(ExportKind kind) const {
    std::string name = file_name_part(state_.current_dataset.value_or(""));
    switch (kind) {
        case ExportKind::selected_columns:
            return name + "_選択列.csv";
        case ExportKind::kamoku_summary:
            return name + "_科目別集計.csv";
        case ExportKind::current_sheet:
            break;
    }
    return name + ".csv";
}

Result<exports::Totals> Moricca::kamoku_totals() {
    // Has to come before row_accounts below, which reads whatever the sheet holds at that moment.
    std::shared_ptr<const datasets::Dataset> record = shown_record();
    if (!record) return no_dataset();
    auto totals = exports::compute_totals(record->headers, record->data, row_accounts(),
                                          state_.payment_keywords, state_.income_keywords,
                                          state_.KAMOKU_TYPES, exports::dataset_roles(*record));
    // compute_totals reports a lack of amount columns as a variant alternative. It is turned into
    // a warning here because show_kamoku_totals comes straight to this method without
    // check_export.
    if (std::holds_alternative<exports::NoAmountColumn>(totals)) return no_amount_column(state_);
    return std::get<exports::Totals>(std::move(totals));
}

Result<ExportFile> Moricca::export_file(ExportKind kind) {
    // Checked again for callers that did not go through export_csv. Passing also means a dataset
    // is current, which is why the record is used below without a null test.
    if (Outcome checked = check_export(kind); !checked) return checked;
    if (kind == ExportKind::kamoku_summary) {
        Result<exports::Totals> totals = kamoku_totals();
        if (!totals) return totals.outcome;
        return ExportFile{exports::totals_csv(*totals), totals->left_out};
    }
    std::shared_ptr<const datasets::Dataset> record = shown_record();
    // Kept in a named local, like the record, so that both outlive the cell accessor built from
    // them.
    const exports::RowAccounts accounts = row_accounts();
    const exports::CellAccessor cells =
        exports::sheet_cells(record->headers, record->data, accounts);
    // Both sheet exports use the same columns, row count and cells; the selected one only adds the
    // list of chosen columns.
    if (kind == ExportKind::current_sheet)
        return ExportFile{exports::sheet_csv(sheet_.columns, sheet_.row_count(), cells)};
    const std::vector<std::size_t> chosen = exports::chosen_columns(state_.column_checkboxes);
    return ExportFile{exports::sheet_csv(sheet_.columns, sheet_.row_count(), cells, chosen)};
}

Outcome Moricca::export_to(const std::filesystem::path& path, ExportKind kind) {
    // All bytes are built in memory before the path is touched, so a refused export leaves an
    // existing file as it was.
    Result<ExportFile> file = export_file(kind);
    if (!file) return file.outcome;
    try {
        text::write_file_atomic(path, file->bytes);
    } catch (const std::exception& e) {
        // Only a failed write becomes this message; an exception thrown while the bytes are built
        // passes through to the caller.
        return Outcome::failure("エクスポートに失敗: " + reason(e));
    }
    report_export(path.filename().string(), *file);
    return Outcome::success();
}

void Moricca::report_export(const std::string& destination, const ExportFile& file) {
    set_status(
        destination + " にエクスポートしました" + exports::left_out_status_suffix(file.left_out),
        StatusKind::success);
}

TotalsView Moricca::totals_view(const exports::Totals& totals) const {
    TotalsView view;
    view.title = "科目別集計 - " + state_.current_dataset.value_or("");
    view.headings.assign(std::begin(exports::TOTALS_HEADINGS), std::end(exports::TOTALS_HEADINGS));
    // Shared by the account lines and the grand total so that their cells line up. The account
    // text is passed separately because lines show it with a symbol and the total does not.
    const auto row_of = [](std::string account, const exports::TotalsLine& line) {
        return std::vector<std::string>{std::move(account),
                                        std::string(line.group),
                                        std::to_string(line.count),
                                        exports::display_amount(line.payment),
                                        exports::display_amount(line.income),
                                        exports::display_amount(line.difference)};
    };
    for (const auto& line : totals.lines) {
        std::string label = _format_kamoku_with_symbol(line.account);
        // The label is copied here because the bar below may move it away; the order of the two
        // matters.
        view.rows.push_back(row_of(label, line));
        const std::string* group = state_.KAMOKU_TYPES.find(line.account);
        // An account without a known type gives a null pointer and counts as not excluded.
        const bool excluded = group && *group == rules::KAMOKU_TYPE_EXCLUDED;
        // NaN already fails the test for more than zero, but infinity would pass it, so isfinite
        // keeps it out of the bars. The account still has its table row.
        if (!excluded && std::isfinite(line.payment) && line.payment > 0)
            view.payment_bars.push_back({std::move(label), line.payment});
    }
    view.rows.push_back(row_of(totals.grand_total.account, totals.grand_total));
    // Largest payment first; equal amounts keep the order of the totals. A 300, B 500, C 300
    // becomes B, A, C.
    std::stable_sort(
        view.payment_bars.begin(), view.payment_bars.end(),
        [](const TotalsView::Bar& a, const TotalsView::Bar& b) { return a.amount > b.amount; });
    const std::string suffix = exports::left_out_status_suffix(totals.left_out);
    // The suffix is made to follow other text, so its first byte is dropped when it stands alone.
    // The test for empty is needed because substr(1) throws on an empty string.
    view.note = suffix.empty() ? suffix : suffix.substr(1);
    return view;
}

// --- the menu commands -------------------------------------------------------------

void Commands::export_csv(ExportKind kind, const std::string& title) {
    // Nothing to write is said before a file is asked for.
    if (!dialogs_.report(app_.check_export(kind))) return;
    FileDialogRequest request;
    request.title = title;
    request.types = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    request.default_extension = ".csv";
    request.start_dir = app_.state().app_base_dir;
    request.file_name = app_.export_file_name(kind);
    std::optional<std::filesystem::path> path =
        dialogs_.ask_save_file(offering(std::move(request), FileKind::export_file));
    // An empty path is treated like a cancelled dialog.
    if (!path || path->empty()) return;
    // Remembered before the write, so the folder is offered next time even if the export fails.
    app_.file_folders().remember(FileKind::export_file, *path);
    dialogs_.report(app_.export_to(*path, kind));
}

void Commands::export_selected_columns_csv() {
    export_csv(ExportKind::selected_columns, "選択列のCSVエクスポート");
}

void Commands::export_current_csv() {
    export_csv(ExportKind::current_sheet, "現在のシートをエクスポート");
}

void Commands::export_kamoku_summary_csv() {
    export_csv(ExportKind::kamoku_summary, "科目別集計のエクスポート");
}

void Commands::show_kamoku_totals() {
    Result<exports::Totals> totals = app_.kamoku_totals();
    if (!totals) {
        dialogs_.report(totals.outcome);
        return;
    }
    dialogs_.show_kamoku_totals(app_.totals_view(*totals));
}

}  // namespace moricca::app
