#pragma once
// Dialogs with scripted answers that record everything shown, for tests.

#include <deque>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "app/commands.hpp"
#include "app/dialogs.hpp"
#include "app/moricca.hpp"

namespace moricca::testing {

class ScriptedDialogs : public app::Dialogs {
public:
    struct Message {
        app::MessageKind kind;
        std::string title;
        std::string text;
    };
    struct Question {
        std::string title;
        std::string text;
        std::string details;
    };

    std::vector<Message> messages;
    std::vector<Question> questions;
    std::vector<app::FileDialogRequest> file_requests;
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<std::string>> text_answers;
    /// The text each prompt was opened with.
    std::vector<std::string> text_initials;
    std::deque<std::optional<std::filesystem::path>> open_answers;
    std::deque<std::optional<std::filesystem::path>> save_answers;
    /// Answers of multi-file open dialogs; when empty, one comes from open_answers.
    std::deque<std::vector<std::filesystem::path>> open_files_answers;
    std::deque<app::SaveChoice> save_change_answers;
    ai::ReviewRows review_rows;
    ai::ApproveAction approve;
    int reviews_shown = 0;
    /// Every totals view shown, in order.
    std::vector<app::TotalsView> totals_shown;
    int busy_runs = 0;
    /// When set, run_busy reports the work as cancelled from the start.
    bool cancel_busy = false;
    /// Every text a busy dialog showed, in order: its first text and each change.
    std::vector<std::string> busy_texts;
    /// When the busy work shows this text, the user presses cancel.
    std::string cancel_busy_at;

    void show_message(app::MessageKind kind, const std::string& title,
                      const std::string& text) override {
        messages.push_back({kind, title, text});
    }
    bool ask_yes_no(const std::string& title, const std::string& text,
                    const std::string& details) override {
        questions.push_back({title, text, details});
        if (yes_no_answers.empty()) throw std::logic_error("unexpected question: " + text);
        bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }
    app::SaveChoice ask_save_changes(const std::string& text) override {
        questions.push_back({app::TITLE_CONFIRM, text, {}});
        if (save_change_answers.empty()) throw std::logic_error("unexpected question: " + text);
        app::SaveChoice answer = save_change_answers.front();
        save_change_answers.pop_front();
        return answer;
    }
    std::vector<std::filesystem::path> ask_open_files(const app::FileDialogRequest& r) override {
        if (open_files_answers.empty()) return Dialogs::ask_open_files(r);
        file_requests.push_back(r);
        auto answer = open_files_answers.front();
        open_files_answers.pop_front();
        return answer;
    }
    std::optional<std::string> ask_text(const std::string& title, const std::string& text,
                                        const std::string& initial) override {
        questions.push_back({title, text, {}});
        text_initials.push_back(initial);
        if (text_answers.empty()) throw std::logic_error("unexpected prompt: " + text);
        auto answer = text_answers.front();
        text_answers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> ask_open_file(const app::FileDialogRequest& r) override {
        file_requests.push_back(r);
        if (open_answers.empty()) throw std::logic_error("unexpected open dialog: " + r.title);
        auto answer = open_answers.front();
        open_answers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> ask_save_file(const app::FileDialogRequest& r) override {
        file_requests.push_back(r);
        if (save_answers.empty()) throw std::logic_error("unexpected save dialog: " + r.title);
        auto answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
    void run_busy(const std::string& text, const app::BusyWork& work) override {
        ++busy_runs;
        busy_texts.push_back(text);
        std::atomic<bool> cancelled{cancel_busy};
        work(cancelled);
    }
    void run_busy_with_progress(const std::string& text, const app::ProgressWork& work) override {
        ++busy_runs;
        busy_texts.push_back(text);
        std::atomic<bool> cancelled{cancel_busy};
        work(cancelled, [this, &cancelled](const std::string& shown) {
            if (busy_texts.back() != shown) busy_texts.push_back(shown);
            if (!cancel_busy_at.empty() && shown == cancel_busy_at) cancelled = true;
        });
    }
    void show_review(const ai::ReviewRows& rows, ai::ApproveAction action) override {
        ++reviews_shown;
        review_rows = rows;
        approve = std::move(action);
    }

    // --- arrange and overview dialogs ------------------------------------------
    /// The apply action of the arrange dialog last shown.
    app::ArrangeAction arrange_apply;
    int arranges_shown = 0;
    /// The lines and merge action of the overview last shown.
    std::vector<datasets::OverviewLine> overview_lines;
    app::MergeAction overview_merge;
    int overviews_shown = 0;

    void show_arrange_dialog(app::ArrangeAction apply) override {
        ++arranges_shown;
        arrange_apply = std::move(apply);
    }
    void show_overview_dialog(std::vector<datasets::OverviewLine> lines,
                              app::MergeAction merge) override {
        ++overviews_shown;
        overview_lines = std::move(lines);
        overview_merge = std::move(merge);
    }
    void show_kamoku_totals(const app::TotalsView& view) override { totals_shown.push_back(view); }

    // --- journal export ---
    /// Answers of the journal dialog: the choices, or nothing for cancel.
    std::deque<std::optional<app::JournalChoice>> journal_answers;
    /// Every setup the journal dialog was opened with.
    std::vector<app::JournalSetup> journal_setups;
    /// The preview the dialog showed for the choices it returned (or for its setup).
    std::vector<app::JournalPreview> journal_previews;

    std::optional<app::JournalChoice> ask_journal_export(
        const app::JournalSetup& setup, const app::JournalPreviewer& preview) override {
        journal_setups.push_back(setup);
        if (journal_answers.empty()) throw std::logic_error("unexpected journal dialog");
        auto answer = journal_answers.front();
        journal_answers.pop_front();
        journal_previews.push_back(preview(answer ? *answer : app::JournalChoice(setup.settings)));
        return answer;
    }

    // --- import preview ---
    /// Answers of the import preview, each given the setup it was opened with: the
    /// choice, or nothing for cancel.
    std::deque<std::function<std::optional<app::LayoutChoice>(const app::LayoutSetup&)>>
        layout_answers;
    /// Every setup the preview was opened with.
    std::vector<app::LayoutSetup> layout_setups;
    /// What the preview showed for the setup's choice and for the choice returned.
    std::vector<app::LayoutPreview> layout_previews;

    std::optional<app::LayoutChoice> ask_statement_layout(
        const app::LayoutSetup& setup, const app::LayoutPreviewer& preview) override {
        layout_setups.push_back(setup);
        if (layout_answers.empty()) throw std::logic_error("unexpected import preview");
        auto answer = layout_answers.front()(setup);
        layout_answers.pop_front();
        layout_previews.push_back(preview(setup.choice));
        if (answer) layout_previews.push_back(preview(*answer));
        return answer;
    }

    // --- the year's books ---
    /// Answers of the year dialog: the choice, or nothing for cancel.
    std::deque<std::optional<app::YearChoice>> year_answers;
    /// Every setup the year dialog was opened with.
    std::vector<app::YearBooksSetup> year_setups;
    /// Every year view shown, and the actions of the last.
    std::vector<app::YearBooksView> year_views;
    app::YearBooksActions year_actions;
    /// The bytes render_year_books_pdf gives; nothing makes it fail.
    std::optional<std::string> year_pdf = std::string("%PDF-");

    std::optional<app::YearChoice> ask_year_books(const app::YearBooksSetup& setup) override {
        year_setups.push_back(setup);
        if (year_answers.empty()) throw std::logic_error("unexpected year dialog");
        auto answer = year_answers.front();
        year_answers.pop_front();
        return answer;
    }
    void show_year_books(const app::YearBooksView& view, app::YearBooksActions actions) override {
        year_views.push_back(view);
        year_actions = std::move(actions);
    }
    std::optional<std::string> render_year_books_pdf(const app::YearBooksView&,
                                                     const std::string&) override {
        return year_pdf;
    }

    // --- triage ---
    /// The actions of the triage panel last shown.
    app::TriagePanelActions triage_actions;
    int triage_panels_shown = 0;
    /// Every rule dialog's request, and the answers it gives, in order. An answer
    /// may first type into the dialog: `typed` is checked as the dialog would.
    std::vector<app::ShopRuleRequest> rule_requests;
    std::deque<std::optional<app::ShopRule>> rule_answers;
    /// What the rule dialog's live check showed for each answer given.
    std::vector<app::FragmentCheck> rule_checks;

    void show_triage_panel(app::TriagePanelActions actions) override {
        ++triage_panels_shown;
        triage_actions = std::move(actions);
    }
    std::optional<app::ShopRule> ask_shop_rule(const app::ShopRuleRequest& request) override {
        rule_requests.push_back(request);
        if (rule_answers.empty()) throw std::logic_error("unexpected rule dialog: " + request.shop);
        auto answer = rule_answers.front();
        rule_answers.pop_front();
        // The dialog checks what is typed before it can be approved.
        if (answer) rule_checks.push_back(request.check(answer->account, answer->fragment));
        return answer;
    }
};

/// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    /// Writes `bytes` to a file in the folder and returns its path.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

/// Set-up access to the application object's state, for tests that arrange a
/// situation without going through files and commands.
class AppAccess {
public:
    static app::State& state(app::Moricca& app) { return app.state_; }
};

/// An application object over a folder of definition files, with scripted dialogs,
/// the interactive commands over both, and captured console streams.
struct AppHarness {
    explicit AppHarness(const std::filesystem::path& dir)
        : app(dir, app::Console{out, err}), commands(app, dialogs) {}
    ScriptedDialogs dialogs;
    std::ostringstream out;
    std::ostringstream err;
    app::Moricca app;
    app::Commands commands;
    /// The state, writable for set-up.
    app::State& state() { return AppAccess::state(app); }
};

/// Stores a dataset built from nested lists and makes it current.
void put_dataset(app::Moricca& app, const std::string& name, std::vector<std::string> headers,
                 const std::vector<std::vector<std::string>>& rows);

/// Reads a whole file (throws when it cannot).
std::string slurp(const std::filesystem::path& path);

}  // namespace moricca::testing
