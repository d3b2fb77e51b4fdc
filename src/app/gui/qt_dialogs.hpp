#pragma once
// Message boxes, questions, prompts, file dialogs, the busy wait and the review
// dialog, with Qt widgets.

#include <QPointer>
#include <QWidget>

#include "app/dialogs.hpp"

class QFileDialog;

namespace moricca::app::gui {

/// Puts the starting folder, the request's offered folders, the home folder and the
/// file system's root in the side bar of `dialog`, and the offered folders in its
/// history.
void offer_folders(QFileDialog& dialog, const FileDialogRequest& request);

class QtDialogs : public Dialogs {
public:
    /// Boxes belong to the open modal window if there is one, else to `main_window`.
    void set_main_window(QWidget* main_window) { main_window_ = main_window; }

    void show_message(MessageKind kind, const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text,
                    const std::string& details) override;
    SaveChoice ask_save_changes(const std::string& text) override;
    std::optional<std::string> ask_text(const std::string& title, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<std::filesystem::path> ask_open_file(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> ask_save_file(const FileDialogRequest& request) override;
    std::vector<std::filesystem::path> ask_open_files(const FileDialogRequest& request) override;
    void run_busy(const std::string& text, const BusyWork& work) override;
    void run_busy_with_progress(const std::string& text, const ProgressWork& work) override;
    void show_review(const ai::ReviewRows& rows, ai::ApproveAction approve) override;
    void show_kamoku_totals(const TotalsView& view) override;
    // --- journal export ---
    std::optional<JournalChoice> ask_journal_export(const JournalSetup& setup,
                                                    const JournalPreviewer& preview) override;
    // --- import preview ---
    std::optional<LayoutChoice> ask_statement_layout(const LayoutSetup& setup,
                                                     const LayoutPreviewer& preview) override;

    // --- the year's books ---
    std::optional<YearChoice> ask_year_books(const YearBooksSetup& setup) override;
    void show_year_books(const YearBooksView& view, YearBooksActions actions) override;
    std::optional<std::string> render_year_books_pdf(const YearBooksView& view,
                                                     const std::string& made) override;

    // --- arrange and overview dialogs ------------------------------------------
    void show_arrange_dialog(ArrangeAction apply) override;
    void show_overview_dialog(std::vector<datasets::OverviewLine> lines,
                              MergeAction merge) override;

    // --- triage ---
    void show_triage_panel(TriagePanelActions actions) override;
    std::optional<ShopRule> ask_shop_rule(const ShopRuleRequest& request) override;

    /// The window a new box belongs to.
    QWidget* owner() const;

private:
    enum class FileChoice { open_one, open_many, save };
    std::vector<std::filesystem::path> ask_files(const FileDialogRequest& request,
                                                 FileChoice choice);

    QPointer<QWidget> main_window_;
};

/// The name filters of a file dialog, in order ("CSV files (*.csv)").
QStringList file_dialog_filters(const std::vector<FileType>& types);

}  // namespace moricca::app::gui
