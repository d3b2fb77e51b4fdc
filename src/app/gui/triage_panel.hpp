#pragma once
// The "未分類を整理" panel, docked beside the sheet: one line per unclassified shop
// of the current dataset with its rows, payment total and proposal, and a counter.
// Its buttons and selection only call the actions it was given; it redraws from
// `refresh`.

#include <QWidget>
#include <string>

#include "app/dialogs.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace moricca::app::gui {

class TriagePanel : public QWidget {
    Q_OBJECT
public:
    explicit TriagePanel(TriagePanelActions actions, QWidget* parent = nullptr);

    /// Asks the actions for the content again and redraws; the selected shop stays
    /// selected while it is listed.
    void refresh();

    QLabel* counter_label() const { return counter_; }
    QTableWidget* table() const { return table_; }
    QPushButton* set_account_button() const { return set_account_button_; }
    QPushButton* review_button() const { return review_button_; }
    QPushButton* close_button() const { return close_button_; }

    /// Wide enough for a shop, its rows, total and proposal: the dock opens so wide.
    QSize sizeHint() const override;

private:
    /// The shop of the selected line, or empty.
    std::string selected_shop() const;
    void selection_changed();
    void set_account_clicked();
    /// Closes the dock that holds the panel, or the panel when it stands alone.
    void close_panel();

    TriagePanelActions actions_;
    TriageView view_;
    bool filling_ = false;
    QLabel* counter_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* set_account_button_ = nullptr;
    QPushButton* review_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace moricca::app::gui
