#pragma once
// Every message box, question, text prompt, file dialog and modal wait of the
// program goes through this interface. The window implements it with Qt; tests
// implement it with scripted answers. Operations never use it: only the interactive
// commands do.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/review.hpp"
#include "app/journal_view.hpp"
#include "app/layout_view.hpp"
#include "app/outcome.hpp"
#include "app/totals_view.hpp"
#include "app/triage.hpp"
#include "app/year_books_view.hpp"
#include "datasets/arrange.hpp"
#include "datasets/merge.hpp"

namespace moricca::app {

struct FileType {
    std::string label;    ///< "CSV files"
    std::string pattern;  ///< "*.csv"
};

struct FileDialogRequest {
    std::string title;
    std::vector<FileType> types;
    std::string default_extension;  ///< ".moricca"; empty for none
    std::filesystem::path start_dir;
    std::string file_name{};  ///< suggested name of a file to save; empty for none
    /// Folders offered besides the starting one (the dialog's history and side bar).
    std::vector<std::filesystem::path> offered_folders{};
};

/// The answers to the question about unsaved work.
enum class SaveChoice { save, discard, cancel };

/// Work run while a modal busy dialog is shown. It must return soon after
/// `cancelled` becomes true.
using BusyWork = std::function<void(const std::atomic<bool>& cancelled)>;

/// What the arrange dialog's apply button does with the chosen order.
using ArrangeAction = std::function<void(datasets::ArrangeOrder order)>;
/// What the overview's merge button does with the selected dataset names (in the
/// table's order); returns true when the dialog should close.
using MergeAction = std::function<bool(const std::vector<std::string>& selected)>;

// --- busy progress ---
/// Replaces the text of the busy dialog; the work may call it from its own thread.
using BusyText = std::function<void(const std::string& text)>;
/// Busy work that tells the user how far it has come by changing the dialog's text.
using ProgressWork =
    std::function<void(const std::atomic<bool>& cancelled, const BusyText& show_text)>;

// --- triage ---
/// What the triage panel's controls do; each is called on the window's thread.
struct TriagePanelActions {
    /// The panel's content now (called at opening and after every change).
    std::function<TriageView()> refresh;
    /// A line was selected: select its shop's rows in the sheet.
    std::function<void(const std::string& shop)> select_shop;
    /// "科目を設定…" on a line: the rule dialog for its shop.
    std::function<void(const std::string& shop)> set_account;
    /// "候補をまとめて確認": the review dialog with the proposals.
    std::function<void()> review_suggestions;
};

/// What the rule dialog starts with.
struct ShopRuleRequest {
    std::string shop;
    /// The account chosen at first (a proposal's), or empty.
    std::string account;
    std::vector<AccountChoice> accounts;
    /// The live check of an account and fragment as typed; valid only while the
    /// dialog is being asked.
    std::function<FragmentCheck(const std::string& account, const std::string& fragment)> check;
};

/// The rule the user approved in the rule dialog.
struct ShopRule {
    std::string account;
    std::string fragment;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void show_message(MessageKind kind, const std::string& title,
                              const std::string& text) = 0;
    /// A yes/no question; true for yes. `details`, when not empty, can be unfolded
    /// under the question ("詳細を表示").
    virtual bool ask_yes_no(const std::string& title, const std::string& text,
                            const std::string& details = {}) = 0;
    /// The question before work would be lost: save it, discard it, or cancel.
    virtual SaveChoice ask_save_changes(const std::string& text) = 0;
    /// A one-line text prompt; nullopt when cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& prompt,
                                                const std::string& initial) = 0;
    virtual std::optional<std::filesystem::path> ask_open_file(
        const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> ask_save_file(
        const FileDialogRequest& request) = 0;
    /// An open dialog that may pick several files, in the order chosen; empty when
    /// cancelled. The default offers one file.
    virtual std::vector<std::filesystem::path> ask_open_files(const FileDialogRequest& request) {
        std::optional<std::filesystem::path> one = ask_open_file(request);
        if (!one || one->empty()) return {};
        return {*one};
    }

    /// Runs `work` while a modal dialog showing `text` with a cancel button keeps
    /// the window painted and blocks every other command. Returns when `work` has
    /// returned. The default runs it at once on the calling thread.
    virtual void run_busy(const std::string& text, const BusyWork& work) {
        (void)text;
        std::atomic<bool> never{false};
        work(never);
    }

    /// run_busy for work that changes the dialog's text as it goes. The default runs
    /// it through run_busy, without showing the changes.
    virtual void run_busy_with_progress(const std::string& text, const ProgressWork& work) {
        run_busy(text, [&work](const std::atomic<bool>& cancelled) {
            work(cancelled, [](const std::string&) {});
        });
    }

    /// Shows the review dialog for AI proposals and returns at once. `approve` is
    /// called with the ticked rows when the user approves; it returns true when the
    /// dialog should close.
    virtual void show_review(const ai::ReviewRows& rows, ai::ApproveAction approve) = 0;

    // --- arrange and overview dialogs ------------------------------------------
    /// Shows the arrange dialog with its six orders, the first one chosen, and
    /// returns at once. "適用" calls `apply` with the chosen order and closes the
    /// dialog; "キャンセル" or the window's close button only close it.
    virtual void show_arrange_dialog(ArrangeAction apply) = 0;
    /// Shows the overview of `lines` and returns at once. The merge button calls
    /// `merge` with the selected lines' names and closes the dialog when it returns
    /// true; "閉じる" or the window's close button only close it.
    virtual void show_overview_dialog(std::vector<datasets::OverviewLine> lines,
                                      MergeAction merge) = 0;
    // --- totals ---
    /// Shows the totals by account and returns at once; the dialog only displays them.
    virtual void show_kamoku_totals(const TotalsView& view) = 0;

    // --- journal export ---
    /// The journal export dialog: starts from `setup`, shows `preview` of the choices
    /// it holds whenever they change (the datasets among them), and returns the
    /// choices on "エクスポート" or nothing when cancelled. The default cancels.
    virtual std::optional<JournalChoice> ask_journal_export(const JournalSetup& setup,
                                                            const JournalPreviewer& preview) {
        (void)setup;
        (void)preview;
        return std::nullopt;
    }

    // --- import preview ---
    /// The import preview of a statement file: starts from `setup`, shows `preview`
    /// of the choice it holds whenever that changes, and returns the choice on
    /// "読み込む" or nothing when cancelled. The default cancels.
    virtual std::optional<LayoutChoice> ask_statement_layout(const LayoutSetup& setup,
                                                             const LayoutPreviewer& preview) {
        (void)setup;
        (void)preview;
        return std::nullopt;
    }

    // --- the year's books ---
    /// The year dialog: the year and the datasets, starting from `setup`; nothing
    /// when cancelled. Only gathers the choice. The default cancels.
    virtual std::optional<YearChoice> ask_year_books(const YearBooksSetup& setup) {
        (void)setup;
        return std::nullopt;
    }
    /// Shows the year view and returns at once; its buttons call `actions`. The
    /// default shows nothing.
    virtual void show_year_books(const YearBooksView& view, YearBooksActions actions) {
        (void)view;
        (void)actions;
    }
    /// The PDF of `view` on A4 pages, made at `made` (a date and time shown on each
    /// page); nothing when it cannot be made. The default makes none.
    virtual std::optional<std::string> render_year_books_pdf(const YearBooksView& view,
                                                             const std::string& made) {
        (void)view;
        (void)made;
        return std::nullopt;
    }

    // --- triage ---
    /// Shows the non-modal triage panel and returns at once; it lives until closed
    /// and asks `actions.refresh` again whenever the sheet is redrawn.
    virtual void show_triage_panel(TriagePanelActions actions) = 0;
    /// The modal rule dialog: an account and a fragment (the whole shop name at
    /// first) with the live count and warnings of `request.check`; nullopt when
    /// cancelled. Only gathers the choice.
    virtual std::optional<ShopRule> ask_shop_rule(const ShopRuleRequest& request) = 0;

    void show(const Message& message) { show_message(message.kind, message.title, message.text); }
    /// Shows the message an outcome carries, if any; returns whether it succeeded.
    bool report(const Outcome& outcome) {
        if (outcome.message) show(*outcome.message);
        return outcome.ok;
    }
};

}  // namespace moricca::app
