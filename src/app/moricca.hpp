#pragma once
// The application object: all state of a running program and the operations that
// change it. An operation takes its inputs as arguments and returns an outcome; it
// never asks a dialog. The interactive commands (commands.hpp) ask the dialogs and
// call these; the command-line companion calls these directly, so both use the same
// checks and texts. The window learns what changed through ViewListener.

#include <atomic>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/batches.hpp"
#include "ai/declined.hpp"
#include "ai/request.hpp"
#include "ai/review.hpp"
#include "ai/rule_append.hpp"
#include "app/file_folders.hpp"
#include "app/history.hpp"
#include "app/journal_view.hpp"
#include "app/outcome.hpp"
#include "app/totals_view.hpp"
#include "app/triage.hpp"
#include "app/view.hpp"
#include "datasets/arrange.hpp"
#include "datasets/dataset.hpp"
#include "export/totals.hpp"
#include "rules/rule_set.hpp"
#include "statements/heading.hpp"
#include "statements/statement_reader.hpp"
#include "text/warnings.hpp"

namespace moricca::testing {
class AppAccess;
}

namespace moricca::app {

/// Where console lines go (standard output and error in the programs).
struct Console {
    std::ostream& out;
    std::ostream& err;
};

/// Models offered by the AI selector, in order.
inline const std::vector<std::string> AI_MODELS = {"gemini-2.5-flash", "gemini-2.5-pro",
                                                   "gpt-5-nano"};

/// Everything a running program holds, under the names the rest of the program uses.
struct State {
    std::filesystem::path app_base_dir;
    datasets::Store datasets;
    std::optional<std::string> current_dataset;
    std::vector<bool> column_checkboxes;
    rules::ApiKeys api_keys;
    int selected_column = -1;
    std::optional<std::filesystem::path> project_file;
    int sort_column_index = -1;
    std::string sort_order = "asc";
    rules::SymbolTable KAMOKU_SYMBOLS;
    rules::TypeTable KAMOKU_TYPES;
    rules::RuleSet kamoku_data;
    std::vector<std::string> shop_keywords;
    std::vector<std::string> payment_keywords;
    std::vector<std::string> income_keywords;
    /// The AI selector's text; empty while nothing is chosen.
    std::string ai_model;
    /// The store changed since the project was last opened or saved.
    bool unsaved_changes = false;
    /// Project files opened or saved lately, newest first.
    std::vector<std::filesystem::path> recent_projects;
    /// The counter account of the journal export, per company identifier.
    std::map<std::string, std::string> journal_counters;
    /// The sheet lists only the rows whose account is 未分類.
    bool unclassified_only = false;
};

/// Where the AI requests go. The built-in addresses serve the real services; tests
/// point them at a loopback server with its own certificate.
struct AiService {
    std::string gemini_api_base;
    std::string openai_api_base;
    /// Trusted certificates; empty: the system store.
    std::string ca_file;
    /// Seconds of silence (and of connecting) after which a request fails.
    int idle_timeout_seconds = 120;
};

/// A statement read from a file and ready to be stored.
struct StatementImport {
    std::filesystem::path path;
    statements::Statement statement;
    /// The stored dataset with the same content hash, if any.
    std::optional<std::string> duplicate_of;
    /// What the status line adds after the import (lines skipped, a layout applied …).
    std::vector<std::string> notes;
    /// Some heading holds a shop keyword.
    bool shop_column_found = true;
    /// The layout the statement was read with (given or remembered), if any.
    std::optional<statements::StatementLayout> layout;
    /// `layout` is the one remembered for the statement's company.
    bool layout_remembered = false;
};

/// The three CSV exports.
enum class ExportKind {
    selected_columns,  ///< the sheet's columns whose check boxes are on
    current_sheet,     ///< the whole sheet
    kamoku_summary,    ///< the totals by account
};

/// What an export writes, made ready before the file is touched.
struct ExportFile {
    std::string bytes;
    /// Amount cells the totals left out (an infinity or NaN); 0 for the sheet exports.
    std::size_t left_out = 0;
};

/// An AI request checked and built, with the shops it asks about.
struct AiRequest {
    /// The one request that carries every shop.
    ai::ClassificationRequest request;
    std::vector<std::string> shops;
    /// When there are more shops than the batch size: one request per batch, sent
    /// instead of `request`. Empty otherwise.
    std::vector<ai::ClassificationRequest> batches;
};

class Moricca {
public:
    Moricca(std::filesystem::path app_base_dir, Console console);

    void set_listener(ViewListener* listener) { listener_ = listener; }
    const State& state() const { return state_; }
    AiService ai_service;

    // --- what the window shows -----------------------------------------------
    const StatusLine& status() const { return status_; }
    const std::string& window_title() const { return window_title_; }
    /// The selector's list of names and its shown text.
    const std::vector<std::string>& dataset_combo_names() const { return combo_names_; }
    const std::string& dataset_combo_text() const { return combo_text_; }
    const Sheet& sheet() const { return sheet_; }

    /// Writes the status line: the text alone, or with one of the three backgrounds.
    void set_status(std::string text);
    void set_status(std::string text, StatusKind kind);

    // --- definition files ------------------------------------------------------
    /// Reads the definition files in start-up order; the failures to show, in order.
    std::vector<Message> load_definition_files();
    /// Re-reads the keyword, symbol and rule files and redraws.
    std::vector<Message> reload_definitions();
    void load_kamoku_symbols();
    void load_kamoku_file();
    Outcome load_key_file();
    Outcome load_shop_keywords();
    Outcome load_totalling_keywords();

    // --- datasets --------------------------------------------------------------
    /// Reads and decodes a statement file and looks for a stored duplicate. The heading
    /// is looked for among the first lines unless `layout` says where it is (or that
    /// there is none).
    Result<StatementImport> read_statement(
        const std::filesystem::path& file_path,
        const std::optional<statements::StatementLayout>& layout = std::nullopt);
    /// The note of an import whose heading names several payment columns that hold
    /// amounts, all summed (none when the roles of `layout` say which columns do).
    std::optional<std::string> summed_payment_columns_note(
        const statements::Statement& statement,
        const std::optional<statements::StatementLayout>& layout) const;
    /// Stores a statement read by read_statement. A duplicate is stored only when
    /// `add_duplicate` is true; otherwise the status line says it was skipped.
    Outcome add_statement(StatementImport statement, bool add_duplicate);
    /// Puts a record in the store (replacing one of that name in place).
    void store_dataset(std::string name, datasets::Dataset record);
    /// Makes a stored dataset current and shows it, as a choice in the selector does.
    Outcome show_dataset(const std::string& name);
    /// The selector shows `name` (as a selection in the widget does).
    void set_dataset_combo_text(std::string name);
    void update_dataset_combo();
    Outcome open_project_file(const std::filesystem::path& path);
    /// Saves to `path`, which becomes the open project (".moricca" added to a bare name).
    Outcome save_project_as(std::filesystem::path path);
    Outcome _save_project_to_file(const std::filesystem::path& path);

    // --- unsaved work and recent projects --------------------------------------
    /// Records that the store changed (an import, a merge, an edit ...).
    void mark_changed();
    /// Sets the list of recent project files (as the window stored it last time).
    void set_recent_projects(std::vector<std::filesystem::path> list);
    /// Takes a project file out of the recent list (one that is gone).
    void forget_recent_project(const std::filesystem::path& path);

    /// The folders last used per kind of file, which file dialogs offer.
    FileFolders& file_folders() { return file_folders_; }

    // --- undo and redo (history.hpp) ---------------------------------------------
    /// The steps of the changes to the store that can be undone and redone.
    History& history() { return history_; }
    const History& history() const { return history_; }
    /// Puts back the store, current dataset, unsaved flag and sort state of
    /// `snapshot` and shows them.
    void restore(StoreSnapshot snapshot);

    // --- sheet -------------------------------------------------------------------
    void render_table();
    void clear_table();
    /// Switches one column check box.
    void set_column_checked(std::size_t column, bool on);
    /// Lists only the unclassified rows of the sheet, or every row again; the status
    /// line says how many are listed. The stored rows do not change.
    void set_unclassified_only(bool on);
    /// The display columns of a header list.
    static std::vector<std::string> display_columns(const std::vector<std::string>& headers);

    // --- rule book ---------------------------------------------------------------
    std::string _get_shop_name_from_row(const statements::Table& data, std::size_t row,
                                        const std::vector<std::string>& headers) const;
    std::string classify_shop(std::string_view shop_name) const;
    std::string _format_kamoku_with_symbol(std::string_view kamoku) const;
    std::vector<std::string> extract_unclassified_shops() const;
    bool is_income_kamoku(std::string_view kamoku_name) const;

    // --- AI ----------------------------------------------------------------------
    void set_ai_model(std::string model);
    /// The names the AI selector offers: the built-in models, then
    /// "ローカル: {model}" when key.txt names a local endpoint and model.
    std::vector<std::string> ai_model_names() const;
    /// Names the local endpoint and model in place of key.txt's (for one run of the
    /// command line); the selector's names change with them.
    void set_local_model(std::string api_base, std::string model);
    /// Checks that a request can be made and builds it, in batches of `batch_size`
    /// shops (else key.txt's AI_BATCH_SIZE, else 300) when there are more shops than
    /// that. A success without a value is the information that nothing is
    /// unclassified.
    Result<AiRequest> prepare_ai_request(
        std::optional<std::size_t> batch_size = std::nullopt) const;
    /// Shows that the request is under way (the status line before the wait).
    void begin_ai_request();
    /// Takes the request's outcome: the review rows, checked against the shops
    /// `asked` (ai::check_answers), or the failure report (status line and error box).
    Result<ai::ReviewRows> take_ai_answer(const ai::ClassificationOutcome& outcome,
                                          const std::vector<std::string>& asked);
    /// Takes the outcomes of the batches of a request (one per batch started, of
    /// `count`): the review rows of every batch that succeeded, checked against the
    /// shops `asked`, carrying the report of the failed ones (status line and error
    /// box) as the success's message; or that report as the failure when none
    /// succeeded.
    Result<ai::ReviewRows> take_batch_answers(
        const std::vector<ai::ClassificationOutcome>& outcomes, std::size_t count,
        const std::vector<std::string>& asked);
    /// Sends a prepared request (batch after batch, told to `progress`) and takes
    /// its answer, without a busy dialog.
    Result<ai::ReviewRows> run_ai_request(const AiRequest& request,
                                          const std::atomic<bool>& cancelled,
                                          const ai::BatchProgress& progress = {});
    /// Appends approved pairs to the rule file, re-reads it and redraws. With the rows
    /// the review `shown`, the shops seen and not approved are remembered as declined;
    /// approved shops leave that list in any case.
    Outcome approve_classifications(const ai::ApprovedMap& approved,
                                    const ai::ReviewRows* shown = nullptr);
    /// Appends pairs under the lock of the rule file; returns those appended.
    ai::ApprovedMap add_shops_to_kamoku_file(const ai::ApprovedMap& approved,
                                             ai::AppendOrigin origin = ai::AppendOrigin::ai);
    /// Empties the list of declined shops; the status line says how many it held.
    Outcome forget_declined_shops();

    // --- column sorting, selection and cell editing ----------------------------
    /// A click on the heading at display index `col_index`: selects the column,
    /// alternates the sort order when the column was sorted last (ascending first),
    /// reorders the current dataset's stored rows stably and redraws. An account
    /// column sorts by the computed account's lower-cased text, any other column by
    /// its first same-named header's cells (numbers, then texts, then empty cells).
    /// A failure (the error box "ソートエラー") leaves the rows as they were and the
    /// sort column at none. Nothing happens without a current dataset.
    Outcome sort_rows(int col_index);
    /// Records the selected column and names it on the status line when it exists.
    void select_column(int col_index);
    /// Puts `text` into the current dataset's stored row `row` at the cell shown in
    /// display column `column`, lengthening a short row with empty cells, and
    /// redraws. An account column is never edited; a row past the end changes
    /// nothing but is still redrawn.
    void set_cell(std::size_t row, std::size_t column, std::string_view text);

    // --- dataset commands ------------------------------------------------------
    /// Renames the dataset `old_name` to `new_name`: the record moves to the end of
    /// the store and becomes current under its new name. An empty or unchanged name
    /// does nothing; a name in use is refused.
    Outcome rename_dataset_to(const std::string& old_name, const std::string& new_name);
    /// Deletes the current dataset and shows the first one left, or clears the sheet.
    Outcome delete_current_dataset();
    /// Rebuilds the store in `order`; the current dataset stays current, no redraw.
    Outcome arrange_datasets(datasets::ArrangeOrder order);

    // --- overview and merged view ------------------------------------------------
    /// Builds the merged view of `names` (in that order), stores it under
    /// "_統合ビュー" and shows it. An empty list does nothing.
    Outcome merge_and_display_datasets(const std::vector<std::string>& names);
    /// The overview's merge button: refuses an empty selection or names of several
    /// companies, otherwise merges them in the overview's order.
    Outcome merge_selected_datasets(std::vector<std::string> selected);

    // --- rule file tidy-up -------------------------------------------------------
    /// Refuses the tidy-up when there is no rule file (a warning box).
    Outcome check_rule_file_for_tidy() const;
    /// The tidy-up after the user has agreed: backup, re-read, rewrite, final pass,
    /// re-read and redraw. A success carries the box "成功".
    Outcome tidy_rule_file();
    // --- exports -------------------------------------------------------------------
    /// Whether `kind` has something to write, checked before a file is asked for: a
    /// current dataset, a column chosen, a heading that names an amount column. A
    /// warning box otherwise.
    Outcome check_export(ExportKind kind) const;
    /// The file name an export suggests, after the current dataset.
    std::string export_file_name(ExportKind kind) const;
    /// The bytes `kind` writes now, from the sheet as it is shown. The warning of
    /// check_export when there is nothing to write.
    Result<ExportFile> export_file(ExportKind kind);
    /// Writes the export to `path` (a temporary file renamed over it, so an earlier
    /// file stays whole when writing fails) and says so on the status line.
    Outcome export_to(const std::filesystem::path& path, ExportKind kind);
    /// The status line after an export went to `destination`.
    void report_export(const std::string& destination, const ExportFile& file);
    /// The totals of the current dataset's rows by the accounts the sheet shows.
    Result<exports::Totals> kamoku_totals();
    /// The totals with every text the totals dialog shows.
    TotalsView totals_view(const exports::Totals& totals) const;

    // --- journal export ----------------------------------------------------------
    /// What the journal export dialog starts from for the current dataset; the
    /// warnings of the totals when there is no dataset or no amount column.
    Result<JournalSetup> journal_setup() const;
    /// The preview of the entries `choice` makes from the current dataset and the
    /// statements it adds (left-out rows named by dataset when there are several).
    JournalPreview journal_preview(const JournalChoice& choice);
    /// The setup for the dataset `name`, as journal_setup gives it for the current one.
    Result<JournalSetup> journal_setup_of(const std::string& name) const;
    /// The parts of a joint export: the current dataset with `choice.settings`, then
    /// each other statement with its own columns (from its setup) and counter account,
    /// and the rest of `choice.settings`. A failure names the dataset it is about.
    Result<std::vector<JournalPart>> journal_parts(const JournalChoice& choice) const;
    /// The journal of `parts` (each dataset with its own choices; the first part's
    /// format serves all) made ready: the files, split into files of the format's
    /// entry limit when `split` is true, every row left out with its reason and every
    /// change made to fit the format; or an error box naming what the format cannot
    /// hold.
    Result<JournalExport> journal_export(const std::vector<JournalPart>& parts, bool split = false);
    /// journal_export of the current dataset.
    Result<JournalExport> journal_export(const exports::JournalSettings& settings,
                                         bool split = false);
    /// Writes the files of `journal` (the second and later as "name_2.csv" ...; with
    /// several files the first is "name_1.csv"), says so on the status line, and
    /// remembers each part's counter account for its company.
    Outcome write_journal(const std::filesystem::path& path, const JournalExport& journal,
                          const std::vector<JournalPart>& parts);
    /// The paths write_journal writes `count` files to.
    static std::vector<std::filesystem::path> journal_paths(const std::filesystem::path& path,
                                                            std::size_t count);
    /// The journal definitions of journal.txt in the program's folder (the
    /// built-in balance accounts only when it is missing or unreadable).
    exports::JournalDefinitions journal_definitions() const;
    /// The file name the journal export suggests.
    std::string journal_file_name(exports::JournalFormat format) const;
    /// Each row's plain account in the dataset `name`: its own account column, else
    /// the rule book's (the sheet's, redrawn first, for the current dataset).
    exports::RowAccounts accounts_of(const std::string& name);
    /// Sets the remembered counter accounts (as the window stored them last time).
    void set_journal_counters(std::map<std::string, std::string> counters);
    /// Called with the remembered counter accounts whenever one changes.
    void keep_journal_counters_with(
        std::function<void(const std::map<std::string, std::string>&)> saver);
    // --- triage of unclassified shops ------------------------------------------
    /// The known names of the store (each distinct shop name the rule book
    /// classifies, in every dataset) for a panel opening or a rule dialog.
    std::shared_ptr<TriageSession> start_triage() const;
    /// One line per distinct unclassified shop name of the current dataset (by the
    /// rule book, as the AI request lists them), with rows, payment total and the
    /// session's proposal. Changes nothing.
    TriageView triage_view(TriageSession& session) const;
    /// The stored rows of the current dataset whose shop name is `shop`.
    std::vector<std::size_t> rows_of_shop(std::string_view shop) const;
    /// Selects the rows of `shop` in the sheet.
    void select_shop_rows(std::string_view shop);
    /// The rows the sheet is asked to select (stored positions).
    const std::vector<std::size_t>& sheet_selection() const { return sheet_selection_; }
    /// The shop name of the current dataset's stored row `row`; none when empty.
    std::optional<std::string> shop_of_row(std::size_t row) const;
    /// The accounts the picker offers: the rule book's, then the symbol file's, each
    /// once, without 未分類.
    std::vector<AccountChoice> account_choices() const;
    /// What `fragment` would do as a pattern of `account`: the rows of `view` it
    /// would classify, the warnings, and a refusal when the rule file cannot hold it.
    FragmentCheck check_fragment(const TriageSession& session, const TriageView& view,
                                 std::string_view account, std::string_view fragment) const;
    /// Appends the rule "[{account}={fragment}]" under the manual comment line (the
    /// AI append's backup, checks and layout), re-reads the rule file and redraws.
    Outcome add_manual_rule(const std::string& account, const std::string& fragment);
    /// Review rows for the lines that carry a proposal, ticked.
    ai::ReviewRows suggestion_rows(const TriageView& view) const;
    /// The review dialog's approve action for proposals: as for AI answers, under
    /// the manual comment line.
    Outcome approve_suggestions(const ai::ApprovedMap& approved);
    /// Appends every fragment under `account` as the rule dialog does; refuses them
    /// all (and writes nothing) when one cannot be written or, unless `force`, draws
    /// a warning.
    Outcome learn_rules(const std::string& account, const std::vector<std::string>& fragments,
                        bool force);

    Console& console() { return console_; }
    /// Writes a failure a step survives as a console line, in the user's words.
    text::Warn console_warning();

private:
    friend class testing::AppAccess;

    void notify(void (ViewListener::*what)());
    /// Keeps the state before a change as the step `label` of the history.
    void record_step(std::string_view label, StoreSnapshot before);
    void set_window_title(std::string title);

    // --- the current record ---
    /// The current dataset's record, null when none is current.
    std::shared_ptr<datasets::Dataset> current_record() const;
    /// The current record, with the sheet redrawn first when it shows another.
    std::shared_ptr<const datasets::Dataset> shown_record();
    /// Each row's plain account, as the sheet shows it.
    exports::RowAccounts row_accounts() const;

    // --- journal export ---
    /// The company identifier the counter account is remembered under.
    std::string journal_company() const;
    std::string journal_company_of(const std::string& name) const;
    /// The counter account last used for `company`, or the empty text.
    std::string remembered_counter(const std::string& company) const;
    std::function<void(const std::map<std::string, std::string>&)> journal_counter_saver_;
    // --- AI answers ---
    /// Flags the review rows that do not fit the request (ai::check_answers).
    void check_ai_answers(ai::ReviewRows& rows, const std::vector<std::string>& asked);
    /// Records refusals and forgets approved shops in the declined list; a failure
    /// is a console line.
    void remember_declined(const ai::DeclinedShops& declined, const ai::ApprovedMap& approved);
    // --- triage ---
    /// Appends approved pairs under the manual comment line, re-reads and redraws.
    Outcome append_rules(const ai::ApprovedMap& approved, const std::string& done_status);
    std::vector<std::size_t> sheet_selection_;

    State state_;
    History history_;
    FileFolders file_folders_;
    Console console_;
    ViewListener* listener_ = nullptr;
    StatusLine status_;
    std::string window_title_ = "Moricca";
    std::vector<std::string> combo_names_;
    std::string combo_text_;
    Sheet sheet_;
};

}  // namespace moricca::app
