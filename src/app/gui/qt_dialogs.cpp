#include "app/gui/qt_dialogs.hpp"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <exception>
#include <thread>

#include "ai/gui/review_dialog.hpp"
#include "app/gui/arrange_dialog.hpp"
#include "app/gui/busy_dialog.hpp"
#include "app/gui/journal_dialog.hpp"
#include "app/gui/overview_dialog.hpp"
#include "app/gui/shop_rule_dialog.hpp"
#include "app/gui/statement_layout_dialog.hpp"
#include "app/gui/totals_dialog.hpp"
#include "app/gui/triage_panel.hpp"
#include "app/gui/year_books_dialog.hpp"
#include "app/gui/year_books_pdf.hpp"
#include "app/gui/year_books_window.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::qt_text;

constexpr const char* TRIAGE_DOCK = "triage_dock";

QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
        case MessageKind::error:
            return QMessageBox::Critical;
        case MessageKind::warning:
            return QMessageBox::Warning;
        case MessageKind::information:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

QStringList file_dialog_filters(const std::vector<FileType>& types) {
    QStringList filters;
    for (const auto& type : types) {
        // "*.*" means every file, also those without a dot in their names.
        QString pattern = type.pattern == "*.*" ? QString("*") : qt_text(type.pattern);
        filters.push_back(QString("%1 (%2)").arg(qt_text(type.label), pattern));
    }
    return filters;
}

QWidget* QtDialogs::owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return main_window_;
}

void QtDialogs::show_message(MessageKind kind, const std::string& title, const std::string& text) {
    QMessageBox box(icon_of(kind), qt_text(title), qt_text(text), QMessageBox::Ok, owner());
    // Texts carry file and shop names: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::ask_yes_no(const std::string& title, const std::string& text,
                           const std::string& details) {
    QMessageBox box(QMessageBox::Question, qt_text(title), qt_text(text),
                    QMessageBox::Yes | QMessageBox::No, owner());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Qt names the unfolding button "詳細を表示..." under the Japanese translations.
    if (!details.empty()) box.setDetailedText(qt_text(details));
    return box.exec() == QMessageBox::Yes;
}

SaveChoice QtDialogs::ask_save_changes(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, qt_text(TITLE_CONFIRM), qt_text(text),
                    QMessageBox::NoButton, owner());
    box.setTextFormat(Qt::PlainText);
    QPushButton* save = box.addButton("保存", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("保存しない", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("キャンセル", QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveChoice::save;
    if (box.clickedButton() == discard) return SaveChoice::discard;
    return SaveChoice::cancel;
}

std::optional<std::string> QtDialogs::ask_text(const std::string& title, const std::string& prompt,
                                               const std::string& initial) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(qt_text(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(qt_text(prompt));
    dialog.setTextValue(qt_text(initial));
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

void offer_folders(QFileDialog& dialog, const FileDialogRequest& request) {
    QStringList history;
    QList<QUrl> side_bar;
    auto add = [&side_bar](const QString& folder) {
        const QUrl url = QUrl::fromLocalFile(folder);
        if (!folder.isEmpty() && !side_bar.contains(url)) side_bar.push_back(url);
    };
    add(QFile::decodeName(request.start_dir.string().c_str()));
    for (const auto& folder : request.offered_folders) {
        const QString name = QFile::decodeName(folder.string().c_str());
        history.push_back(name);
        add(name);
    }
    add(QDir::homePath());
    add(QDir::rootPath());
    dialog.setHistory(history);
    dialog.setSidebarUrls(side_bar);
}

std::vector<std::filesystem::path> QtDialogs::ask_files(const FileDialogRequest& request,
                                                        FileChoice choice) {
    QFileDialog dialog(owner(), qt_text(request.title),
                       QFile::decodeName(request.start_dir.string().c_str()));
    dialog.setNameFilters(file_dialog_filters(request.types));
    const bool save = choice == FileChoice::save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save                              ? QFileDialog::AnyFile
                       : choice == FileChoice::open_many ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    QString suffix = qt_text(request.default_extension);
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!request.file_name.empty()) dialog.selectFile(qt_text(request.file_name));
    offer_folders(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles())
        if (!file.isEmpty()) chosen.emplace_back(QFile::encodeName(file).toStdString());
    return chosen;
}

std::optional<std::filesystem::path> QtDialogs::ask_open_file(const FileDialogRequest& request) {
    auto chosen = ask_files(request, FileChoice::open_one);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
}

std::optional<std::filesystem::path> QtDialogs::ask_save_file(const FileDialogRequest& request) {
    auto chosen = ask_files(request, FileChoice::save);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
}

std::vector<std::filesystem::path> QtDialogs::ask_open_files(const FileDialogRequest& request) {
    return ask_files(request, FileChoice::open_many);
}

void QtDialogs::run_busy(const std::string& text, const BusyWork& work) {
    run_busy_with_progress(
        text, [&work](const std::atomic<bool>& cancelled, const BusyText&) { work(cancelled); });
}

void QtDialogs::run_busy_with_progress(const std::string& text, const ProgressWork& work) {
    std::atomic<bool> cancelled{false};
    BusyDialog dialog(qt_text(text), cancelled, owner());
    std::exception_ptr failure;
    // Called on the worker's thread: the label changes on the window's thread, before
    // the dialog's finish, which is queued after it.
    BusyText show_text = [&dialog](const std::string& shown) {
        QMetaObject::invokeMethod(
            &dialog, [&dialog, label = qt_text(shown)] { dialog.set_text(label); },
            Qt::QueuedConnection);
    };
    std::thread worker([&] {
        try {
            work(cancelled, show_text);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the dialog's own loop picks it up, even when the work was quick.
        QMetaObject::invokeMethod(
            &dialog, [&dialog] { dialog.finish(); }, Qt::QueuedConnection);
    });
    dialog.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void QtDialogs::show_review(const ai::ReviewRows& rows, ai::ApproveAction approve) {
    auto* dialog = new ai::gui::ReviewDialog(rows, std::move(approve), main_window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void QtDialogs::show_arrange_dialog(ArrangeAction apply) {
    auto* dialog = new ArrangeDialog(std::move(apply), main_window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void QtDialogs::show_overview_dialog(std::vector<datasets::OverviewLine> lines, MergeAction merge) {
    auto* dialog = new OverviewDialog(std::move(lines), std::move(merge), main_window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void QtDialogs::show_kamoku_totals(const TotalsView& view) {
    auto* dialog = new TotalsDialog(view, main_window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// --- journal export ---

std::optional<JournalChoice> QtDialogs::ask_journal_export(const JournalSetup& setup,
                                                           const JournalPreviewer& preview) {
    JournalDialog dialog(setup, preview, main_window_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

// --- import preview ---

std::optional<LayoutChoice> QtDialogs::ask_statement_layout(const LayoutSetup& setup,
                                                            const LayoutPreviewer& preview) {
    StatementLayoutDialog dialog(setup, preview, owner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

// --- the year's books ---

std::optional<YearChoice> QtDialogs::ask_year_books(const YearBooksSetup& setup) {
    YearBooksDialog dialog(setup, main_window_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

void QtDialogs::show_year_books(const YearBooksView& view, YearBooksActions actions) {
    auto* window = new YearBooksWindow(view, std::move(actions), main_window_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

std::optional<std::string> QtDialogs::render_year_books_pdf(const YearBooksView& view,
                                                            const std::string& made) {
    std::string pdf = year_books_pdf(view, made);
    if (pdf.empty()) return std::nullopt;
    return pdf;
}

// --- triage ---

void QtDialogs::show_triage_panel(TriagePanelActions actions) {
    auto* window = qobject_cast<QMainWindow*>(main_window_.data());
    auto* panel = new TriagePanel(std::move(actions));
    if (!window) {
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->show();
        return;
    }
    // Beside the sheet, not over the rows it selects; the user may float it. One panel
    // at a time: a second opening takes the first one's place.
    auto* dock = window->findChild<QDockWidget*>(TRIAGE_DOCK);
    if (!dock) {
        dock = new QDockWidget(window);
        dock->setObjectName(TRIAGE_DOCK);
        dock->setAttribute(Qt::WA_DeleteOnClose);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                              Qt::BottomDockWidgetArea);
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    if (QWidget* old = dock->widget()) {
        old->hide();
        old->deleteLater();
    }
    dock->setWidget(panel);
    dock->setWindowTitle(panel->windowTitle());
    QObject::connect(panel, &QWidget::windowTitleChanged, dock, &QWidget::setWindowTitle);
    dock->show();
    dock->raise();
}

std::optional<ShopRule> QtDialogs::ask_shop_rule(const ShopRuleRequest& request) {
    ShopRuleDialog dialog(request, owner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.rule();
}

}  // namespace moricca::app::gui
