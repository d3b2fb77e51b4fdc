#pragma once
// The main window: menu bar, the two toolbars, the status line, the column-selection
// row and the sheet. It shows the application's state and forwards every user action
// to the application object; it decides nothing itself.

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/view.hpp"

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace moricca::app::gui {

class SheetModel;
class SheetView;

class MainWindow : public QMainWindow, public ViewListener {
    Q_OBJECT
public:
    explicit MainWindow(Commands& commands, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Size 1200 x 800, centred on the primary screen as start-up places it, or
    /// smaller where the frame would not fit the screen's available area; once shown,
    /// fitted again to the frame the window manager gives it.
    void place_on_screen();
    /// Fits the window, frame included, to its screen's available area now.
    void fit_to_screen();

    void status_changed() override;
    void repaint_now() override;
    void title_changed() override;
    void dataset_selector_changed() override;
    void sheet_changed() override;
    void ai_models_changed() override;
    void recent_projects_changed() override;
    void sheet_selection_changed() override;
    void history_changed() override;

    /// Called with the recent list whenever it changes, to keep it between runs.
    using RecentSaver = std::function<void(const std::vector<std::filesystem::path>&)>;
    void keep_recent_projects_with(RecentSaver saver);
    QMenu* recent_menu() const { return recent_menu_; }

    SheetView* sheet_view() const { return sheet_view_; }
    SheetModel* sheet_model() const { return sheet_model_; }
    QLabel* status_label() const { return status_label_; }
    QComboBox* dataset_combo() const { return dataset_combo_; }
    QComboBox* model_combo() const { return model_combo_; }
    const std::vector<QCheckBox*>& column_checkboxes() const { return column_checkboxes_; }
    /// "未分類のみ表示" on the dataset toolbar, and the same switch in the 表示 menu.
    QCheckBox* unclassified_only_box() const { return unclassified_only_box_; }
    QAction* unclassified_only_action() const { return unclassified_only_action_; }
    /// 表示 > "列幅を内容に合わせる".
    QAction* fit_columns_action() const { return fit_columns_action_; }

protected:
    /// Asks about unsaved work; the window stays when the user cancels.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_menu_bar();
    /// 表示: listing only the unclassified rows and fitting the column widths.
    void build_view_menu();
    /// ヘルプ: the shortcut table, the definition files' folder and the about box.
    void build_help_menu();
    /// 編集: undo and redo, enabled while there is a step to take.
    void build_edit_menu();
    QWidget* build_dataset_toolbar();
    QWidget* build_ai_toolbar();
    QWidget* build_column_row();
    QWidget* build_sheet_area();
    QPushButton* command_button(const QString& text, const char* background,
                                std::function<void()> command);
    void rebuild_column_checkboxes();
    void update_status_tooltip();
    void import_dropped(const QStringList& paths);
    /// The sheet's right-click menu at `position` of its viewport.
    void show_sheet_menu(const QPoint& position);
    /// Runs a command; an error it lets escape goes to the console and the window goes on.
    void run_command(const std::string& label, const std::function<void()>& command);

    Commands& commands_;
    Moricca& app_;
    QComboBox* dataset_combo_ = nullptr;
    QComboBox* model_combo_ = nullptr;
    QLabel* status_label_ = nullptr;
    QWidget* checkbox_container_ = nullptr;
    QWidget* checkbox_strip_ = nullptr;
    QHBoxLayout* checkbox_layout_ = nullptr;
    std::vector<QCheckBox*> column_checkboxes_;
    SheetView* sheet_view_ = nullptr;
    SheetModel* sheet_model_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    RecentSaver recent_saver_;
    bool placed_ = false;
    QAction* undo_action_ = nullptr;
    QAction* redo_action_ = nullptr;
    QCheckBox* unclassified_only_box_ = nullptr;
    QAction* unclassified_only_action_ = nullptr;
    QAction* fit_columns_action_ = nullptr;
};

}  // namespace moricca::app::gui
