#pragma once
// The application object: all state of a running program and every command.
// It holds no widget; it talks to the user only through Dialogs, tells the window
// what changed through ViewListener, and writes console lines to two streams.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "ai/review.hpp"
#include "app/dialogs.hpp"
#include "app/view.hpp"
#include "datasets/dataset.hpp"
#include "rules/rule_set.hpp"

namespace moricca::app {

/// Where console lines go (standard output and error in the programs).
struct Console {
    std::ostream& out;
    std::ostream& err;
};

/// Models offered by the AI selector, in order.
inline const std::vector<std::string> AI_MODELS = {"gemini-2.5-flash", "gemini-2.5-pro",
                                                   "gpt-5-nano"};

class Moricca {
public:
    Moricca(std::filesystem::path app_base_dir, Dialogs& dialogs, Console console);

    /// Start-up after the window is built: the definition-file loaders in order.
    void start_up();
    void set_listener(ViewListener* listener) { listener_ = listener; }

    // --- state ---------------------------------------------------------------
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

    // --- what the window shows -----------------------------------------------
    const StatusLine& status() const { return status_; }
    const std::string& window_title() const { return window_title_; }
    /// The selector's list of names (set by update_dataset_combo) and shown text.
    const std::vector<std::string>& dataset_combo_names() const { return combo_names_; }
    const std::string& dataset_combo_text() const { return combo_text_; }
    const Sheet& sheet() const { return sheet_; }

    /// Writes the status line: the text alone, or with one of the three colours.
    void set_status(std::string text);
    void set_status(std::string text, const char* background);
    void set_window_title(std::string title);

    // --- datasets --------------------------------------------------------------
    void import_csv();
    void load_csv_file(const std::filesystem::path& file_path);
    void update_dataset_combo();
    /// The selector shows `name` (as a selection in the widget does).
    void set_dataset_combo_text(std::string name);
    /// Handler of a selection in the selector: reads the shown text.
    void on_dataset_change();
    void open_project();
    void save_project();
    void _save_project_to_file(const std::filesystem::path& path);

    // --- sheet -------------------------------------------------------------------
    void render_table();
    void clear_table();
    /// The display columns of a header list.
    static std::vector<std::string> display_columns(const std::vector<std::string>& headers);

    // --- rule book ---------------------------------------------------------------
    void load_kamoku_symbols();
    void load_kamoku_file();
    void load_key_file();
    void load_shop_keywords();
    void load_totalling_keywords();
    void reload_definition_files();
    std::string _get_shop_name_from_row(const datasets::Table& data, std::size_t row,
                                        const std::vector<std::string>& headers) const;
    std::string classify_shop(std::string_view shop_name) const;
    std::string _format_kamoku_with_symbol(std::string_view kamoku) const;
    std::vector<std::string> extract_unclassified_shops() const;
    bool is_income_kamoku(std::string_view kamoku_name) const;

    // --- AI ----------------------------------------------------------------------
    void classify_unclassified_with_ai();
    void show_classification_confirmation(const nlohmann::ordered_json& classifications);
    /// The review dialog's approve action; true when the dialog should close.
    bool approve_classifications(const ai::ApprovedMap& approved);
    void add_shops_to_kamoku_file(const ai::ApprovedMap& approved);
    /// Base addresses of the services (tests point them at a loopback server).
    std::string gemini_api_base;
    std::string openai_api_base;
    /// Trusted certificates for the services (tests only); empty: the system store.
    std::string ai_ca_file;
    /// Seconds of silence (and of connecting) after which a request fails.
    int ai_idle_timeout_seconds = 120;

    // --- commands not built yet ----------------------------------------------------
    /// Shows the information box for a command that does not exist yet.
    void not_available(const std::string& command_label);

    Dialogs& dialogs() { return dialogs_; }
    Console& console() { return console_; }

private:
    void notify(void (ViewListener::*what)());

    Dialogs& dialogs_;
    Console console_;
    ViewListener* listener_ = nullptr;
    StatusLine status_;
    std::string window_title_ = "Moricca";
    std::vector<std::string> combo_names_;
    std::string combo_text_;
    Sheet sheet_;
};

}  // namespace moricca::app
