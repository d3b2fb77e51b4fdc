/*
 * Carries CSV imports, project files and AI classification from the user's choice to the stored
 * result. Both import routes end in import_file, which reads a statement, settles the duplicate
 * question and has it stored; the layout route shows a preview first. The routes that open a
 * project pass confirm_discard_changes before the open. An AI request is prepared, agreed to, run
 * behind a busy dialog and turned into review rows, and classifications are approved only when the
 * review calls back.
 */
#include "app/commands.hpp"

#include "app/statement_layouts.hpp"
#include "app/statement_preview.hpp"

namespace moricca::app {

namespace {
FileDialogRequest project_dialog(std::string title, std::string default_extension,
                                 const std::filesystem::path& start_dir) {
    return {std::move(title),
            {{"Moricca Project", "*.moricca"}, {"JSON files", "*.json"}, {"All files", "*.*"}},
            std::move(default_extension),
            start_dir};
}
// What would leave the machine: the receiving service and every shop name sent.
std::string ai_question_details(const AiRequest& prepared) {
    // An empty name means that no service handles this model, and the text then says so instead of
    // leaving the destination blank.
    std::string service = ai::service_name(prepared.request);
    std::string details =
        "送信先: " + (service.empty() ? "なし (このモデル名を扱うサービスはありません)" : service) +
        "\n送信される店名 (" + std::to_string(prepared.shops.size()) + "件):";
    for (const auto& shop : prepared.shops) details += "\n" + shop;
    return details;
}

}  // namespace

void Commands::report_all(const std::vector<Message>& messages) {
    for (const Message& message : messages) dialogs_.show(message);
}

// Fills in only offered_folders; the title, file types and start folder stay as the caller set
// them.
FileDialogRequest Commands::offering(FileDialogRequest request, FileKind kind) {
    request.offered_folders = app_.file_folders().offered(kind);
    return request;
}

void Commands::start_up() { report_all(app_.load_definition_files()); }

void Commands::reload_definition_files() { report_all(app_.reload_definitions()); }

void Commands::import_csv() {
    FileDialogRequest request;
    request.title = "CSVファイルを選択";
    request.types = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    request.start_dir = app_.state().app_base_dir;
    const std::vector<std::filesystem::path> chosen =
        dialogs_.ask_open_files(offering(std::move(request), FileKind::csv_import));
    // The first file stands for the whole selection here, and an empty selection leaves the
    // remembered folders alone.
    if (!chosen.empty()) app_.file_folders().remember(FileKind::csv_import, chosen.front());
    // Several files are imported in the order chosen, as a drop imports them.
    for (const auto& path : chosen)
        if (!path.empty()) load_csv_file(path);
}

void Commands::load_csv_file(const std::filesystem::path& file_path) {
    // The question comes after the file is stored. A yes passes replace_current as true, which
    // fits because add_statement has just made this file's dataset the current one.
    if (import_file(file_path, std::nullopt) == Imported::stored_without_shop_column &&
        dialogs_.ask_yes_no("確認", std::string(NO_SHOP_COLUMN_QUESTION)))
        load_csv_file_with_layout(file_path, true);
}

// A failed read, a failed store and a declined duplicate all end as not_stored; the other two
// results differ only in whether a shop column was found. Without a layout, read_statement may
// still use one remembered for the file.
Commands::Imported Commands::import_file(const std::filesystem::path& file_path,
                                         const std::optional<statements::StatementLayout>& layout) {
    Result<StatementImport> read = app_.read_statement(file_path, layout);
    if (!read) {
        dialogs_.report(read.outcome);
        return Imported::not_stored;
    }
    // Stays true when there is no duplicate, so only a no to the question turns storing off.
    bool add = true;
    if (read->duplicate_of)
        add = dialogs_.ask_yes_no("重複検出",
                                  "このCSVは既に「" + *read->duplicate_of +
                                      "」として読み込まれています。\nそれでも追加しますか？");
    // Taken before *read is moved into add_statement, after which its contents must not be relied
    // on.
    const bool shop_column_found = read->shop_column_found;
    // add_statement is called even after a no: it then sets the skip status and returns success.
    // Testing add as well keeps that success from counting as stored.
    if (!dialogs_.report(app_.add_statement(std::move(*read), add)) || !add)
        return Imported::not_stored;
    return shop_column_found ? Imported::stored : Imported::stored_without_shop_column;
}

void Commands::import_csv_with_layout() {
    FileDialogRequest request;
    request.title = "CSVファイルを選択";
    request.types = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    request.start_dir = app_.state().app_base_dir;
    auto chosen = dialogs_.ask_open_file(offering(std::move(request), FileKind::csv_import));
    if (!chosen || chosen->empty()) return;
    app_.file_folders().remember(FileKind::csv_import, *chosen);
    // Passes false because the current dataset need not come from the chosen file.
    load_csv_file_with_layout(*chosen, false);
}

// A failed read, a failed preview and a dismissed dialog all return before delete_current_dataset
// is reached. The layout is remembered only after import_file has stored the statement, so a
// declined duplicate does not change what is remembered.
void Commands::load_csv_file_with_layout(const std::filesystem::path& file_path,
                                         bool replace_current) {
    // The preview starts from how the import reads the file now.
    Result<StatementImport> read = app_.read_statement(file_path);
    if (!read) {
        dialogs_.report(read.outcome);
        return;
    }
    Result<StatementPreview> preview = open_statement_preview(app_.state(), file_path);
    if (!preview) {
        dialogs_.report(preview.outcome);
        return;
    }
    const LayoutSetup setup = preview->setup(*read);
    // The callback holds the local preview by reference, so the dialog may call it only until this
    // function returns.
    std::optional<LayoutChoice> choice = dialogs_.ask_statement_layout(
        setup, [&preview](const LayoutChoice& c) { return preview->preview(c); });
    if (!choice) return;
    const statements::StatementLayout& layout = choice->layout;
    if (replace_current) {
        // The statement read before goes only once the layout is known to read the file.
        Result<StatementImport> trial = app_.read_statement(file_path, layout);
        if (!trial) {
            dialogs_.report(trial.outcome);
            return;
        }
        // Goes before import_file runs, because the old dataset, read from the same file, could
        // otherwise be found as a duplicate and raise that question.
        app_.delete_current_dataset();
    }
    if (import_file(file_path, layout) == Imported::not_stored) return;
    dialogs_.report(remember_layout(app_.state(), file_path, layout));

    // A shop heading the keywords do not know goes to them when the user left it ticked.
    const auto* dataset = app_.state().current_dataset
                              ? app_.state().datasets.find(*app_.state().current_dataset)
                              : nullptr;
    // The dataset looked up is the one just stored, since add_statement makes it current.
    if (!dataset || !choice->add_shop_keyword) return;
    // Roles and headings can differ in number, so the index stays below both: with five roles and
    // four headings it stops after index 3.
    for (std::size_t i = 0; i < layout.roles.size() && i < dataset->headers.size(); ++i) {
        const std::string& heading = dataset->headers[i];
        // Only the first column with the shop role counts; the loop ends there even when its
        // heading is not added.
        if (layout.roles[i] != statements::ROLE_SHOP) continue;
        // An empty heading is kept out because read_statement looks for keywords as substrings,
        // and an empty one would match every heading.
        if (!heading.empty() && !is_shop_keyword_heading(app_.state(), heading))
            dialogs_.report(add_shop_keyword(app_, heading));
        break;
    }
}

void Commands::on_dataset_change() {
    std::string name = app_.dataset_combo_text();
    // A text that is empty or names no stored dataset is ignored, and the present view stays.
    if (name.empty() || !app_.state().datasets.contains(name)) return;
    dialogs_.report(app_.show_dataset(name));
}

void Commands::open_project() {
    // Asked before the file dialog, so that a cancel here ends the command at once.
    if (!confirm_discard_changes()) return;
    auto chosen = dialogs_.ask_open_file(offering(
        project_dialog("プロジェクトを開く", "", app_.state().app_base_dir), FileKind::project));
    if (!chosen) return;
    app_.file_folders().remember(FileKind::project, *chosen);
    dialogs_.report(app_.open_project_file(*chosen));
}

void Commands::open_project_named(const std::filesystem::path& path) {
    if (!confirm_discard_changes()) return;
    dialogs_.report(app_.open_project_file(path));
}

void Commands::save_project() { save_project_reporting(); }

// Writes to the known project file, or asks for a path when there is none. A dismissed dialog
// gives false just as a failed write does, and confirm_discard_changes relies on that to hold back
// whatever would lose the work.
bool Commands::save_project_reporting() {
    const auto& project_file = app_.state().project_file;
    if (project_file) return dialogs_.report(app_._save_project_to_file(*project_file));
    auto chosen = dialogs_.ask_save_file(
        offering(project_dialog("プロジェクトを保存", ".moricca", app_.state().app_base_dir),
                 FileKind::project));
    if (!chosen) return false;
    app_.file_folders().remember(FileKind::project, *chosen);
    return dialogs_.report(app_.save_project_as(*chosen));
}

bool Commands::confirm_discard_changes() {
    if (!app_.state().unsaved_changes) return true;
    switch (dialogs_.ask_save_changes("保存されていない変更があります。保存しますか？")) {
        case SaveChoice::save:
            // Choosing to save is not enough to go on: if the save fails or its dialog is
            // dismissed, the caller must stop.
            return save_project_reporting();
        case SaveChoice::discard:
            return true;
        case SaveChoice::cancel:
            break;
    }
    return false;
}

bool Commands::close_window() { return confirm_discard_changes(); }

void Commands::open_recent_project(const std::filesystem::path& path) {
    // With an error_code, exists does not throw on a filesystem error; a false result, whatever
    // its cause, is handled as a missing file. The check precedes the question about unsaved work,
    // so a vanished project does not make the user save or discard first.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        app_.forget_recent_project(path);
        dialogs_.show(error_message("プロジェクトファイルが見つかりません: " + path.string() +
                                    "\n最近使ったプロジェクトの一覧から外しました。"));
        return;
    }
    if (!confirm_discard_changes()) return;
    dialogs_.report(app_.open_project_file(path));
}

void Commands::classify_unclassified_with_ai() {
    Result<AiRequest> prepared = app_.prepare_ai_request();
    if (!prepared) {
        dialogs_.report(prepared.outcome);
        return;
    }
    const std::string count = std::to_string(prepared->shops.size());
    std::string question =
        count +
        "件の未分類項目が見つかりました。\nAIに分類を依頼しますか？\n\n"
        "（件数が多い場合、APIの呼び出しに時間がかかったり、APIの制限を超える可能性があります）";
    // Batches are present only when the request is split; otherwise prepared->request goes out in
    // one piece. For 120 shops in 3 batches the added line reads 120件を3回に分けて送信します.
    if (!prepared->batches.empty())
        question += "\n\n" + count + "件を" + std::to_string(prepared->batches.size()) +
                    "回に分けて送信します";
    // The answer is awaited before begin_ai_request and before either way of sending, so a no ends
    // the command with no request made.
    if (!dialogs_.ask_yes_no(TITLE_CONFIRM, question, ai_question_details(*prepared))) return;

    app_.begin_ai_request();
    if (!prepared->batches.empty()) {
        classify_in_batches(prepared->batches, prepared->shops);
        return;
    }
    ai::ClassificationOutcome outcome;
    try {
        const ai::ClassificationRequest& request = prepared->request;
        // The work writes outcome through a reference and it is read right after this call, so
        // run_busy must not return before the work has ended.
        dialogs_.run_busy("AIで分類中...",
                          [&request, &outcome](const std::atomic<bool>& cancelled) {
                              outcome = ai::request_classifications(request, cancelled);
                          });
    } catch (...) {
        // An exception travels on as the outcome's failure, so take_ai_answer is reached either
        // way and its error is reported in one place.
        outcome.failure = std::current_exception();
    }
    Result<ai::ReviewRows> rows = app_.take_ai_answer(outcome, prepared->shops);
    if (!rows) {
        dialogs_.report(rows.outcome);
        return;
    }
    show_classification_confirmation(*rows);
}

void Commands::classify_in_batches(const std::vector<ai::ClassificationRequest>& batches,
                                   const std::vector<std::string>& asked) {
    // With 3 batches, the first text is AIで分類中... (1/3).
    auto busy_text = [](std::size_t number, std::size_t count) {
        return "AIで分類中... (" + std::to_string(number) + "/" + std::to_string(count) + ")";
    };
    std::vector<ai::ClassificationOutcome> outcomes;
    try {
        dialogs_.run_busy_with_progress(
            busy_text(1, batches.size()),
            [&](const std::atomic<bool>& cancelled, const BusyText& show_text) {
                outcomes = ai::request_batches(batches, cancelled,
                                               [&](std::size_t number, std::size_t count) {
                                                   show_text(busy_text(number, count));
                                               });
            });
    } catch (...) {
        // The work's answers never came back: the failure is that of its first batch.
        ai::ClassificationOutcome failed;
        failed.failure = std::current_exception();
        outcomes.push_back(std::move(failed));
    }
    // The number of batches is passed separately because, after an exception, outcomes can hold a
    // single entry for several batches.
    Result<ai::ReviewRows> rows = app_.take_batch_answers(outcomes, batches.size(), asked);
    // Reported whether or not there are rows, since some batches can fail while others still bring
    // answers to review.
    dialogs_.report(rows.outcome);
    if (rows) show_classification_confirmation(*rows);
}

void Commands::show_classification_confirmation(const ai::ReviewRows& rows) {
    // The rows are copied into the callback, so it may run after the caller's own rows are gone,
    // and &rows points at that copy. Only the pointer to this object is captured, so the object
    // must outlive the review.
    dialogs_.show_review(rows, [this, rows](const ai::ApprovedMap& approved) {
        return dialogs_.report(app_.approve_classifications(approved, &rows));
    });
}

void Commands::forget_declined_shops() {
    if (!dialogs_.ask_yes_no(TITLE_CONFIRM,
                             "AI分類で見送った店舗の記録を消去しますか？\n\n"
                             "消去すると、次のAI分類の確認ではこれらの店舗もほかと同じく"
                             "チェック付きで表示されます。"))
        return;
    dialogs_.report(app_.forget_declined_shops());
}

}  // namespace moricca::app
