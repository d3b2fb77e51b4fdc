/*
 * Builds the main window and ties it to the application in both directions. Menu entries, buttons
 * and the sheet's signals start commands through run_command(), which reports an exception on the
 * console and keeps the window alive. The application answers through the listener calls whose
 * names end in _changed, and these redraw the matching part from its state. Since commands speak
 * of stored rows and the view of listed ones, row numbers are translated on the way in and on the
 * way out. The constructor builds the widgets first and registers as listener last, because those
 * calls use the widgets without checking them.
 */
#include "app/gui/main_window.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>
#include <ostream>

#include "app/about.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "app/gui/shortcuts_dialog.hpp"
#include "app/gui/triage_panel.hpp"
#include "app/gui/window_geometry.hpp"
#include "app/reasons.hpp"
#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::arial;
using widgets::fill_background;
using widgets::literal_label;
using widgets::qt_text;

constexpr const char* DATASET_BAR_BACKGROUND = "#2c3e50";
constexpr const char* AI_BAR_BACKGROUND = "#ecf0f1";
constexpr const char* COLUMN_ROW_BACKGROUND = "#f0f0f0";

// A notice leaves the switch and shares the final colour, which also serves a value outside the
// three kinds.
const char* status_colour(StatusKind kind) {
    switch (kind) {
        case StatusKind::success:
            return "#d4edda";
        case StatusKind::error:
            return "#f8d7da";
        case StatusKind::notice:
            break;
    }
    return "#fff3cd";
}

/// A band across the window: the background, `vertical` pixels above and below and
/// items 5 pixels apart from each other and from the left edge.
QHBoxLayout* band_layout(QWidget* band, const char* colour, int vertical) {
    fill_background(band, colour);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(5, vertical, 5, vertical);
    layout->setSpacing(10);
    return layout;
}

// The width follows the given number of characters and not the longest entry, so a long dataset or
// model name cannot widen the toolbar.
QComboBox* read_only_combo(int width_in_chars) {
    auto* combo = new QComboBox;
    combo->setEditable(false);
    combo->setMinimumContentsLength(width_in_chars);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

}  // namespace

// The menu bar comes first: the dataset toolbar connects its check box to the action that
// build_view_menu() creates.
MainWindow::MainWindow(Commands& commands, QWidget* parent)
    : QMainWindow(parent), commands_(commands), app_(commands.app()) {
    // Files are dropped on the sheet, which reports them by its own signal.
    setAcceptDrops(false);
    build_menu_bar();
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_dataset_toolbar());
    layout->addWidget(build_ai_toolbar());
    status_label_ = new QLabel;
    status_label_->setObjectName("status_label");
    status_label_->setTextFormat(Qt::PlainText);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label_->setContentsMargins(10, 5, 10, 5);
    // A long message is cut (its whole text is the tooltip) rather than widening the window.
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(status_label_);
    layout->addWidget(build_column_row());
    layout->addWidget(build_sheet_area(), 1);
    setCentralWidget(central);
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);

    // From here on the application may call back. What happened before was not reported to this
    // window, so the calls below draw the present state once.
    app_.set_listener(this);
    title_changed();
    recent_projects_changed();
    status_changed();
    dataset_selector_changed();
    sheet_changed();
    history_changed();
}

// The application can outlive the window, so it must stop calling it.
MainWindow::~MainWindow() { app_.set_listener(nullptr); }

// Sizes and places the window, and on the first call also plans the later fittings. Further calls
// stop at the placed_ check, so timers are not piled up.
void MainWindow::place_on_screen() {
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    fit_to_screen();
    if (placed_) return;
    placed_ = true;
    // A window manager tells the frame's size only once the window is mapped; the
    // window is fitted again with it, while the user has had no time to move it.
    for (int delay : {0, 250, 1000})
        QTimer::singleShot(delay, this, [this] {
            // A timer may run before the window is shown, when there is nothing new to learn about
            // its frame. Timers still pending when the window is destroyed are dropped, because it
            // is their context object.
            if (isVisible()) fit_to_screen();
        });
}

// Measures the frame and moves the window to the place computed for its screen. Before it is shown
// the primary screen stands in, since the window is not on any yet.
void MainWindow::fit_to_screen() {
    QScreen* screen =
        isVisible() && windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    auto rect_of = [](const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; };
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    // The frame is the outer rectangle less the inner one. An inner area at x 101 and 800 wide
    // inside an outer one at x 100 and 802 wide gives right edges 900 and 901, so the frame is 1
    // wide on both sides.
    const FrameMargins frame{inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    if (isVisible() && frame == FrameMargins{}) return;  // no frame known yet
    ScreenRect place =
        placed_window(rect_of(screen->geometry()), rect_of(screen->availableGeometry()), frame);
    // The size leaves the frame out, while the position includes it. Both are touched just when
    // they differ, so repeated fittings of a well placed window ask nothing of the window manager.
    if (size() != QSize(place.width, place.height)) resize(place.width, place.height);
    if (pos() != QPoint(place.x, place.y)) move(place.x, place.y);
}

// The answer starts as no. If the command throws, run_command() swallows the exception and the
// window stays open, so unsaved work is not lost to an error.
void MainWindow::closeEvent(QCloseEvent* event) {
    bool may_close = false;
    run_command("終了", [this, &may_close] { may_close = commands_.close_window(); });
    if (may_close)
        event->accept();
    else
        event->ignore();
}

// Saving starts with the next change of the list. The constructor's own call finds no saver, so
// building the window writes nothing.
void MainWindow::keep_recent_projects_with(RecentSaver saver) { recent_saver_ = std::move(saver); }

// Rebuilds the submenu from the application's list and then hands that list to the saver, if there
// is one.
void MainWindow::recent_projects_changed() {
    recent_menu_->clear();
    const auto& recent = app_.state().recent_projects;
    if (recent.empty()) recent_menu_->addAction("(なし)")->setEnabled(false);
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // Copied for the handler, which runs much later; a reference into the list would not
        // survive a change of it.
        std::filesystem::path path = recent[i];
        // The number after the ampersand is the key that picks the entry: the first one reads &1,
        // then the file name and its folder. Both texts are filled in by one call, so a percent
        // sign in a file name is not taken for a placeholder.
        QString label = QString("&%1 %2  (%3)")
                            .arg(i + 1)
                            .arg(literal_label(path.filename().string()),
                                 literal_label(path.parent_path().string()));
        QAction* action = recent_menu_->addAction(label);
        connect(action, &QAction::triggered, this, [this, path] {
            run_command("最近使ったプロジェクト",
                        [this, &path] { commands_.open_recent_project(path); });
        });
    }
    if (recent_saver_) recent_saver_(recent);
}

// Qt does not support exceptions leaving a handler, so they end here. The label appears in the
// console message alone and has no effect on the command.
void MainWindow::run_command(const std::string& label, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        app_.console().err << "コマンド「" << label << "」でエラー: " << reason(error) << std::endl;
    } catch (...) {
        app_.console().err << "コマンド「" << label << "」でエラー" << std::endl;
    }
}

// Builds the menus from left to right in the order of the calls, so moving a call moves its menu.
void MainWindow::build_menu_bar() {
    QMenuBar* bar = menuBar();
    // Works for a menu and for the bar itself, which is how some commands sit directly in the bar.
    // The action is returned so that callers can add a shortcut.
    auto add = [this](auto* target, const std::string& label, std::function<void()> command) {
        QAction* action = target->addAction(qt_text(label));
        // Label and command are kept by value, since the handler lives as long as the action and
        // this function's variables do not.
        connect(action, &QAction::triggered, this,
                [this, label, command = std::move(command)] { run_command(label, command); });
        return action;
    };

    QMenu* file = bar->addMenu("ファイル");
    add(file, "プロジェクトを開く", [this] {
        commands_.open_project();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    add(file, "プロジェクトを保存", [this] {
        commands_.save_project();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Stays empty until recent_projects_changed() fills it.
    recent_menu_ = file->addMenu("最近使ったプロジェクト");
    file->addSeparator();
    // Quitting goes through the window's close, so unsaved work is asked about once.
    QAction* quit = file->addAction("終了");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* import = bar->addMenu("インポート");
    add(import, "CSVファイルをインポート", [this] {
        commands_.import_csv();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    add(import, "CSVファイルを指定してインポート…", [this] { commands_.import_csv_with_layout(); });
    QMenu* exports = bar->addMenu("エクスポート");
    add(exports, "選択列のCSVエクスポート", [this] { commands_.export_selected_columns_csv(); });
    QAction* current =
        add(exports, "現在のシートをエクスポート", [this] { commands_.export_current_csv(); });
    current->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    add(exports, "科目別集計のエクスポート", [this] { commands_.export_kamoku_summary_csv(); });
    add(exports, "仕訳データのエクスポート…", [this] { commands_.export_journal_data(); });
    add(bar, "読み込み", [this] {
        commands_.reload_definition_files();
    })->setShortcut(QKeySequence(Qt::Key_F5));
    add(bar, "科目整頓", [this] { commands_.cleanup_kamoku_file(); });
    build_edit_menu();
    QMenu* totals = bar->addMenu("集計");
    add(totals, "科目別集計を表示", [this] { commands_.show_kamoku_totals(); });
    add(totals, "年間集計…", [this] { commands_.show_year_books(); });
    QMenu* ai = bar->addMenu("AI");
    add(ai, "見送った店舗の記録を消去…", [this] { commands_.forget_declined_shops(); });
    build_view_menu();
    build_help_menu();
}

// Both entries are kept as members because history_changed() later switches them on and off and
// names the step they would act on.
void MainWindow::build_edit_menu() {
    QMenu* edit = menuBar()->addMenu("編集");
    edit->setObjectName("edit_menu");
    // Menus hide tooltips by default; here they tell which step would be undone or redone.
    edit->setToolTipsVisible(true);
    undo_action_ = edit->addAction("元に戻す");
    undo_action_->setObjectName("undo");
    undo_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo_action_, &QAction::triggered, this,
            [this] { run_command("元に戻す", [this] { commands_.undo(); }); });
    redo_action_ = edit->addAction("やり直す");
    redo_action_->setObjectName("redo");
    // Two key combinations lead to the same action, as programs differ in which one they use.
    redo_action_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo_action_, &QAction::triggered, this,
            [this] { run_command("やり直す", [this] { commands_.redo(); }); });
}

// The label of a step is asked for only when there is such a step. With an empty tooltip Qt falls
// back to the action's own text.
void MainWindow::history_changed() {
    const History& history = app_.history();
    undo_action_->setEnabled(history.can_undo());
    redo_action_->setEnabled(history.can_redo());
    undo_action_->setToolTip(history.can_undo() ? "元に戻す: " + qt_text(history.undo_label())
                                                : QString());
    redo_action_->setToolTip(history.can_redo() ? "やり直す: " + qt_text(history.redo_label())
                                                : QString());
}

// The action is the one place that switches the filter. The toolbar's check box just passes its
// state to the action and is set from it in turn.
void MainWindow::build_view_menu() {
    QMenu* view = menuBar()->addMenu("表示");
    view->setObjectName("view_menu");
    unclassified_only_action_ = view->addAction("未分類のみ表示");
    unclassified_only_action_->setCheckable(true);
    unclassified_only_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    connect(unclassified_only_action_, &QAction::toggled, this, [this](bool on) {
        // The box does not exist while the menus are being built, hence the test. Its signals are
        // blocked because it would otherwise send the same state straight back to the action.
        if (unclassified_only_box_) {
            const QSignalBlocker quiet(unclassified_only_box_);
            unclassified_only_box_->setChecked(on);
        }
        run_command("未分類のみ表示", [this, on] { app_.set_unclassified_only(on); });
    });
    fit_columns_action_ = view->addAction("列幅を内容に合わせる");
    fit_columns_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    // The view is created after this menu, so it is looked up when the entry is used and not when
    // the connection is made.
    connect(fit_columns_action_, &QAction::triggered, this,
            [this] { sheet_view_->fit_columns_to_contents(); });
}

void MainWindow::build_help_menu() {
    // Added last so that it stays at the right end of the menu bar.
    QMenu* help = menuBar()->addMenu("ヘルプ");
    help->setObjectName("help_menu");
    connect(help->addAction("キーボードショートカット"), &QAction::triggered, this, [this] {
        // The rows are read from the menu bar at the moment of opening, so the list shows the
        // shortcuts in force. The dialog does not block the window and frees itself when closed.
        auto* dialog = new ShortcutsDialog(shortcut_rows(menuBar()), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    connect(help->addAction("定義ファイルのフォルダを開く"), &QAction::triggered, this, [this] {
        // Where the desktop cannot open the folder, its path is shown instead, so the user can go
        // there by hand.
        const std::filesystem::path& folder = app_.state().app_base_dir;
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(folder.string()))))
            commands_.dialogs().show_message(MessageKind::information, "定義ファイルのフォルダ",
                                             "定義ファイルのフォルダ: " + folder.string());
    });
    connect(help->addAction("Moriccaについて"), &QAction::triggered, this, [this] {
        commands_.dialogs().show_message(MessageKind::information, "Moriccaについて", about_text());
    });
}

// The button's text doubles as the label in error messages.
QPushButton* MainWindow::command_button(const QString& text, const char* background,
                                        std::function<void()> command) {
    QPushButton* button = widgets::coloured_button(text, background);
    connect(button, &QPushButton::clicked, this,
            [this, label = text.toStdString(), command = std::move(command)] {
                run_command(label, command);
            });
    return button;
}

QWidget* MainWindow::build_dataset_toolbar() {
    auto* band = new QWidget;
    band->setObjectName("dataset_toolbar");
    QHBoxLayout* layout = band_layout(band, DATASET_BAR_BACKGROUND, 10);
    auto* label = new QLabel("データセット:");
    label->setStyleSheet("QLabel { color: white; }");
    layout->addWidget(label);
    dataset_combo_ = read_only_combo(30);
    dataset_combo_->setObjectName("dataset_combo");
    // This signal comes from a choice by the user and not from code, so redrawing the selector
    // never starts a dataset change. The command takes no argument; the chosen name is therefore
    // stored in the application first.
    connect(dataset_combo_, &QComboBox::activated, this, [this](int index) {
        run_command("データセット選択", [this, index] {
            app_.set_dataset_combo_text(dataset_combo_->itemText(index).toStdString());
            commands_.on_dataset_change();
        });
    });
    layout->addWidget(dataset_combo_);
    layout->addWidget(
        command_button("名前変更", "#3498db", [this] { commands_.rename_dataset(); }));
    layout->addWidget(command_button("削除", "#e74c3c", [this] { commands_.delete_dataset(); }));
    layout->addWidget(command_button("整頓", "#f39c12", [this] { commands_.sort_datasets(); }));
    layout->addWidget(
        command_button("全て表示", "#16a085", [this] { commands_.show_all_datasets(); }));
    unclassified_only_box_ = new QCheckBox("未分類のみ表示");
    unclassified_only_box_->setObjectName("unclassified_only");
    unclassified_only_box_->setStyleSheet("QCheckBox { color: white; }");
    unclassified_only_box_->setToolTip("科目が未分類の行だけを表示します (データは変わりません)");
    // The box has no effect of its own: it checks the action, whose handler filters the sheet. An
    // action already in that state reports nothing, which ends the exchange.
    connect(unclassified_only_box_, &QCheckBox::toggled, unclassified_only_action_,
            &QAction::setChecked);
    layout->addWidget(unclassified_only_box_);
    layout->addStretch(1);
    return band;
}

QWidget* MainWindow::build_ai_toolbar() {
    auto* band = new QWidget;
    band->setObjectName("ai_toolbar");
    QHBoxLayout* layout = band_layout(band, AI_BAR_BACKGROUND, 10);
    layout->addWidget(new QLabel("AIモデル:"));
    model_combo_ = read_only_combo(20);
    model_combo_->setObjectName("ai_model");
    for (const auto& model : app_.ai_model_names()) model_combo_->addItem(qt_text(model));
    // The first entry added becomes current by itself. Taking that back before the signal is
    // connected means that no model counts as chosen until the user picks one.
    model_combo_->setCurrentIndex(-1);
    // Reacts to changes made by code as well, which is why ai_models_changed() blocks the signals
    // while it refills the list.
    connect(model_combo_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { app_.set_ai_model(text.toStdString()); });
    layout->addWidget(model_combo_);
    layout->addWidget(command_button("未分類をAI分類", "#e67e22",
                                     [this] { commands_.classify_unclassified_with_ai(); }));
    layout->addWidget(
        command_button("未分類を整理", "#8e44ad", [this] { commands_.open_triage_panel(); }));
    layout->addStretch(1);
    return band;
}

QWidget* MainWindow::build_column_row() {
    auto* row = new QWidget;
    row->setObjectName("checkbox_frame");
    fill_background(row, COLUMN_ROW_BACKGROUND);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(5, 5, 0, 5);
    layout->setSpacing(5);
    auto* label = new QLabel("列選択:");
    label->setFont(arial(9, true));
    // Level with the boxes; the room below them is for the sideways scroll bar.
    layout->addWidget(label, 0, Qt::AlignTop);
    // The boxes sit on a strip of their natural width that scrolls sideways, so many
    // columns neither widen the window nor squeeze the labels, and all stay in reach.
    auto* scroller = new QScrollArea;
    scroller->setObjectName("checkbox_container");
    scroller->setFrameShape(QFrame::NoFrame);
    // The strip keeps its own width instead of being squeezed into the visible part, which is what
    // makes it scroll.
    scroller->setWidgetResizable(false);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's width is left out of the window's, and the height stays at the value fixed
    // below.
    scroller->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroller->viewport()->setAutoFillBackground(false);
    checkbox_container_ = scroller;
    checkbox_strip_ = new QWidget;
    checkbox_strip_->setAutoFillBackground(false);
    scroller->setWidget(checkbox_strip_);
    checkbox_layout_ = new QHBoxLayout(checkbox_strip_);
    checkbox_layout_->setContentsMargins(3, 0, 3, 0);
    checkbox_layout_->setSpacing(6);
    // Ties the strip to the size its check boxes ask for.
    checkbox_layout_->setSizeConstraint(QLayout::SetFixedSize);
    // A box that is never shown, used to measure the height of a line in this font. Room for the
    // scroll bar is added at all times: a 16 pixel box and a 14 pixel bar give 30, so the row does
    // not jump when the bar appears.
    QCheckBox probe("科目");
    probe.setFont(arial(8));
    checkbox_container_->setFixedHeight(probe.sizeHint().height() +
                                        scroller->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(checkbox_container_, 1);
    return row;
}

// Creates the sheet with its model and turns the view's signals into commands. The model must be
// set before sheet_changed() is first called.
QWidget* MainWindow::build_sheet_area() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(10, 10, 10, 10);
    sheet_view_ = new SheetView;
    sheet_view_->setObjectName("tree");
    sheet_model_ = new SheetModel(app_, this);
    sheet_view_->setModel(sheet_model_);
    layout->addWidget(sheet_view_);

    connect(sheet_view_, &SheetView::csv_files_dropped, this, &MainWindow::import_dropped);
    connect(sheet_view_, &SheetView::heading_clicked, this, [this](int column) {
        run_command("並べ替え", [this, column] { commands_.sort_column(column); });
    });
    connect(sheet_view_, &SheetView::column_released, this, [this](int heading) {
        run_command("列の選択", [this, heading] { commands_.on_column_click(heading); });
    });
    // The view lists rows; the commands take stored positions.
    connect(sheet_view_, &SheetView::cell_double_clicked, this, [this](int row, int column) {
        run_command("セルの編集", [this, row, column] {
            // With a filter on, the third listed row may be stored as the eighth, and the command
            // must change the eighth. The editor, however, opens at the listed position. If the
            // command returns no text, no editor opens.
            const int stored = static_cast<int>(sheet_model_->stored_row(row));
            if (std::optional<std::string> text = commands_.edit_cell(stored, column))
                sheet_view_->open_cell_editor(row, column, qt_text(*text));
        });
    });
    sheet_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sheet_view_, &QWidget::customContextMenuRequested, this, &MainWindow::show_sheet_menu);
    connect(sheet_view_, &SheetView::cell_edited, this,
            [this](int row, int column, const QString& text) {
                run_command("セルの編集", [this, row, column, &text] {
                    // Translated again on commit, because the signal carries the listed row and
                    // not the stored one found when the editor was opened.
                    const int stored = static_cast<int>(sheet_model_->stored_row(row));
                    commands_.commit_cell_edit(stored, column, text.toStdString());
                });
            });
    return area;
}

// The position is relative to the area inside the headings, so the viewport maps it to the screen.
// A click below the last row opens no menu.
void MainWindow::show_sheet_menu(const QPoint& position) {
    const QModelIndex index = sheet_view_->indexAt(position);
    if (!index.isValid()) return;
    // Looked up before the menu opens: events keep running while it is up, and the list could
    // change under it.
    const int row = static_cast<int>(sheet_model_->stored_row(index.row()));
    QMenu menu(this);
    QAction* set_account = menu.addAction("この店舗の科目を設定…");
    // Closing the menu without a choice returns null, which matches no action, so nothing runs.
    if (menu.exec(sheet_view_->viewport()->mapToGlobal(position)) == set_account)
        run_command("この店舗の科目を設定", [this, row] { commands_.set_account_for_row(row); });
}

// Imports the files one after another in the order given. The names are turned into the file
// system's own bytes, so characters outside ASCII survive.
void MainWindow::import_dropped(const QStringList& paths) {
    for (const QString& path : paths) {
        std::filesystem::path file(QFile::encodeName(path).toStdString());
        // One failed import must not stop the next.
        run_command("ドロップ", [this, &file] { commands_.load_csv_file(file); });
    }
}

void MainWindow::status_changed() {
    const StatusLine& status = app_.status();
    // The text is set before the tooltip is worked out, since that reads it back from the label.
    status_label_->setText(qt_text(status.text));
    update_status_tooltip();
    fill_background(status_label_, status_colour(status.kind));
}

void MainWindow::update_status_tooltip() {
    // The whole text as a tooltip only when the line is too narrow to show it.
    const QString text = status_label_->text();
    // The margins do not count as room: a label 600 pixels wide with 10 on either side leaves 580,
    // so a text of 590 is cut and gets the tooltip.
    const int room = status_label_->contentsRect().width();
    const bool cut = status_label_->fontMetrics().horizontalAdvance(text) > room;
    status_label_->setToolTip(cut ? text : QString());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The same message may fit at one width and be cut at another.
    update_status_tooltip();
}

// Paints at once instead of waiting for the event loop, so a status set during a long command is
// seen while the command still holds the window's thread.
void MainWindow::repaint_now() { status_label_->repaint(); }

void MainWindow::title_changed() { setWindowTitle(qt_text(app_.window_title())); }

// Brings the selector in line with the application: first the list, if it differs in length or in
// any name, then the name shown.
void MainWindow::dataset_selector_changed() {
    QSignalBlocker block(dataset_combo_);
    const auto& names = app_.dataset_combo_names();
    bool same = dataset_combo_->count() == static_cast<int>(names.size());
    for (int i = 0; same && i < dataset_combo_->count(); ++i)
        same = dataset_combo_->itemText(i) == qt_text(names[static_cast<std::size_t>(i)]);
    // Left alone when unchanged: this runs inside the selector's own selection signal.
    if (!same) {
        dataset_combo_->clear();
        for (const auto& name : names) dataset_combo_->addItem(qt_text(name));
    }
    QString shown = qt_text(app_.dataset_combo_text());
    int index = dataset_combo_->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An index of -1 leaves nothing selected, and the placeholder below then shows the name. For a
    // listed name the placeholder is emptied again.
    dataset_combo_->setCurrentIndex(index);
    // A read-only selector can still be told to show a name that is not in its list.
    dataset_combo_->setPlaceholderText(index < 0 ? shown : QString());
}

// Refills the list and keeps the chosen model if it is still offered. Without the blocker,
// clearing the box would report an empty text and wipe the choice in the application. For the same
// reason a model that has gone must be unset by hand at the end.
void MainWindow::ai_models_changed() {
    QSignalBlocker block(model_combo_);
    const QString chosen = qt_text(app_.state().ai_model);
    model_combo_->clear();
    for (const auto& model : app_.ai_model_names()) model_combo_->addItem(qt_text(model));
    int index = model_combo_->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    model_combo_->setCurrentIndex(index);
    // A model no longer offered is no longer chosen.
    if (index < 0 && !chosen.isEmpty()) app_.set_ai_model("");
}

// The model is reloaded first, as the steps after it work with the new columns and rows.
void MainWindow::sheet_changed() {
    sheet_model_->reload();
    // The dataset's name is passed on just when the sheet shows a dataset; otherwise the name is
    // empty.
    sheet_view_->show_columns_of(app_.sheet().dataset ? app_.state().current_dataset.value_or("")
                                                      : std::string());
    rebuild_column_checkboxes();
    // An open triage panel follows every redraw, so its counter drops at once.
    for (TriagePanel* panel : findChildren<TriagePanel*>()) panel->refresh();
}

// Carries the application's selection over to the view. Whole rows are gathered first and applied
// in one go, replacing the old selection; if none is listed, the view ends up with nothing
// selected.
void MainWindow::sheet_selection_changed() {
    QItemSelection selection;
    const int last_column = sheet_model_->columnCount() - 1;
    int first = -1;
    for (std::size_t row : app_.sheet_selection()) {
        // Rows the sheet does not list now cannot be selected.
        const int r = sheet_model_->listed_row(row);
        if (r < 0 || r >= sheet_model_->rowCount()) continue;
        selection.select(sheet_model_->index(r, 0), sheet_model_->index(r, last_column));
        // Remembers the first selected row that is listed. If the selection is 4, 9 and 12 and row
        // 4 is filtered out, the view scrolls to where row 9 is listed.
        if (first < 0) first = r;
    }
    sheet_view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) sheet_view_->scrollTo(sheet_model_->index(first, 0));
}

// Replaces all boxes, since names and number of columns may both have changed. Deleting a box also
// takes it out of the layout.
void MainWindow::rebuild_column_checkboxes() {
    for (QCheckBox* box : column_checkboxes_) delete box;
    column_checkboxes_.clear();
    const auto& columns = app_.sheet().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* box = new QCheckBox(literal_label(columns[i]));
        box->setFont(arial(8));
        box->setToolTip("チェックした列を「選択列のCSVエクスポート」に書き出します");
        const auto& checked = app_.state().column_checkboxes;
        // The stored ticks may be fewer than the columns; a column without one starts unticked.
        // Setting the state before connecting keeps the rebuild from writing ticks back to the
        // application.
        box->setChecked(i < checked.size() && checked[i]);
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool on) { app_.set_column_checked(i, on); });
        checkbox_layout_->addWidget(box);
        column_checkboxes_.push_back(box);
    }
    // A layout normally waits for the event loop. Working it out now gives the strip its new width
    // at once, so the scrolling range fits the new boxes.
    checkbox_layout_->activate();
    checkbox_strip_->adjustSize();
    // Without columns there is nothing to tick, and the empty strip is hidden.
    checkbox_strip_->setVisible(!column_checkboxes_.empty());
}

}  // namespace moricca::app::gui
