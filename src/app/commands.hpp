#pragma once
// The interactive commands of the window: each asks its dialogs, calls the
// operations of the application object and reports their outcome. They hold no
// state and decide nothing an operation could decide.

#include <filesystem>
#include <optional>
#include <string>

#include "app/dialogs.hpp"
#include "app/moricca.hpp"

namespace moricca::app {

class Commands {
public:
    Commands(Moricca& app, Dialogs& dialogs) : app_(app), dialogs_(dialogs) {}

    Moricca& app() { return app_; }
    Dialogs& dialogs() { return dialogs_; }

    /// Start-up after the window is built: the definition-file loaders in order.
    void start_up();
    /// The "読み込み" command.
    void reload_definition_files();

    void import_csv();
    /// Imports one file, asking the duplicate question when its content is stored already.
    /// When no heading holds a shop keyword, offers to read it again laid out as the
    /// user says.
    void load_csv_file(const std::filesystem::path& file_path);
    /// "CSVファイルを指定してインポート…": a file, then how it is laid out.
    void import_csv_with_layout();
    /// "列を指定して読み込む…": the import preview of `file_path` (starting from how
    /// the import reads it), then imports it as chosen, remembers the layout for its
    /// company and, when chosen, adds the shop column's heading to the shop keywords. With
    /// `replace_current`, the current dataset (the same file read before) goes first.
    void load_csv_file_with_layout(const std::filesystem::path& file_path, bool replace_current);
    /// Handler of a selection in the selector: shows the selector's text.
    void on_dataset_change();
    void open_project();
    void save_project();

    // --- unsaved work and recent projects --------------------------------------
    /// Asks about unsaved work before it would be lost; true when the caller may go
    /// on (nothing unsaved, saved, or discarded).
    bool confirm_discard_changes();
    /// Closing the window: true when it may close.
    bool close_window();
    /// Opens a project file from the recent list; one that is gone leaves the list.
    void open_recent_project(const std::filesystem::path& path);
    /// Opens the project file named on the command line, as "プロジェクトを開く" opens
    /// the file chosen in its dialog.
    void open_project_named(const std::filesystem::path& path);

    void classify_unclassified_with_ai();
    void show_classification_confirmation(const ai::ReviewRows& rows);
    /// "見送った店舗の記録を消去…": asks, then empties the list of declined shops.
    void forget_declined_shops();

    // --- column sorting, selection and cell editing ----------------------------
    /// The click command of the heading at display index `col_index`.
    void sort_column(int col_index);
    void select_column(int col_index);
    /// A release of the first mouse button over the sheet. `heading` is the number
    /// of the heading under the pointer, counting the row-number column's as 0 and
    /// the display columns' from 1, or -1 when the pointer is not over a heading.
    void on_column_click(int heading);
    /// A double click on the shown cell at `row`, display column `column`: the text
    /// to open the in-place editor with, or nothing when no editor opens.
    std::optional<std::string> edit_cell(int row, int column);
    /// The editor's commit (Return or losing the focus, once) with its text.
    void commit_cell_edit(int row, int column, const std::string& text);

    // --- undo and redo -----------------------------------------------------------
    /// "元に戻す": the store as it was before the newest change.
    void undo();
    /// "やり直す": the newest undone change again.
    void redo();

    // --- dataset commands ------------------------------------------------------
    void rename_dataset();
    void delete_dataset();
    /// Opens the arrange dialog; its apply button arranges the store.
    void sort_datasets();

    // --- overview and merged view ----------------------------------------------
    /// Opens the overview; its merge button merges the selected datasets.
    void show_all_datasets();

    // --- rule file tidy-up -----------------------------------------------------
    void cleanup_kamoku_file();

    // --- exports ---
    /// "選択列のCSVエクスポート": the columns whose check boxes are on.
    void export_selected_columns_csv();
    /// "現在のシートをエクスポート": the whole sheet.
    void export_current_csv();
    /// "科目別集計のエクスポート": the totals by account.
    void export_kamoku_summary_csv();
    /// "科目別集計を表示": the totals in a dialog, as a table and a chart.
    void show_kamoku_totals();

    // --- the year's books ---------------------------------------------------------
    /// "年間集計…": asks the year and datasets, then shows the year view, whose
    /// buttons save its CSV or its PDF.
    void show_year_books();
    /// The year view's "CSVに保存…": asks where, then writes the CSV.
    void save_year_books_csv(const YearBooksView& view);
    /// The year view's "PDFに保存…": asks where, then writes the PDF.
    void save_year_books_pdf(const YearBooksView& view);

    // --- journal export ------------------------------------------------------------
    /// "仕訳データのエクスポート…": asks the journal dialog, then where to write.
    void export_journal_data();

    // --- triage of unclassified shops ------------------------------------------
    /// "未分類を整理": the triage panel for the current dataset.
    void open_triage_panel();
    /// "この店舗の科目を設定…" on the sheet's stored row `row`.
    void set_account_for_row(int row);

private:
    enum class Imported { not_stored, stored, stored_without_shop_column };
    Imported import_file(const std::filesystem::path& file_path,
                         const std::optional<statements::StatementLayout>& layout);

    /// The rule dialog for `shop`, then the append when approved.
    void set_account_for_shop(TriageSession& session, const std::string& shop);
    void report_all(const std::vector<Message>& messages);
    /// `request` with the folders a dialog for `kind` offers.
    FileDialogRequest offering(FileDialogRequest request, FileKind kind);
    /// Saves as the save command does; true when the store was written.
    bool save_project_reporting();
    /// Asks where to write an export (after its own checks) and writes it there.
    void export_csv(ExportKind kind, const std::string& title);
    /// Sends the batches of an AI request, showing which one is under way, and opens
    /// one review with the answers of those that succeeded.
    void classify_in_batches(const std::vector<ai::ClassificationRequest>& batches,
                             const std::vector<std::string>& asked);

    Moricca& app_;
    Dialogs& dialogs_;
};

}  // namespace moricca::app
