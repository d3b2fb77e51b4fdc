#pragma once
// The import preview: the first lines of a statement file as a table, with the
// encoding, separator, heading line, lines at the end and each column's role to
// choose. It shows what the application computes for the choice (each row's account
// among it) and returns the choice; it decides nothing itself.

#include <QDialog>
#include <string>
#include <vector>

#include "app/layout_view.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace moricca::app::gui {

class StatementLayoutDialog : public QDialog {
    Q_OBJECT
public:
    StatementLayoutDialog(LayoutSetup setup, LayoutPreviewer preview, QWidget* parent = nullptr);

    /// The choice as it stands.
    LayoutChoice choice() const;

    QComboBox* encoding_box() const { return encoding_; }
    QComboBox* separator_box() const { return separator_; }
    /// The heading's line, or with no_heading_box the first row's.
    QSpinBox* line_box() const { return line_; }
    QCheckBox* no_heading_box() const { return no_heading_; }
    QSpinBox* trailing_box() const { return trailing_; }
    /// Row 0 holds a role box per column (column 0 is the account); then the lines.
    QTableWidget* lines_table() const { return table_; }
    /// The role box of a statement column (from 0), or null.
    QComboBox* role_box(int column) const;
    QCheckBox* shop_keyword_box() const { return shop_keyword_; }
    QLabel* trailer_label() const { return trailer_; }
    QLabel* notices_label() const { return notices_; }
    QLabel* problems_label() const { return problems_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    /// Recomputes the preview for the current choice and shows it.
    void refresh();
    /// One role box per column, from `roles_`.
    void make_role_boxes();

    LayoutSetup setup_;
    LayoutPreviewer preview_;
    /// The role of each column, as the boxes show them.
    std::vector<std::string> roles_;
    QComboBox* encoding_ = nullptr;
    QComboBox* separator_ = nullptr;
    QSpinBox* line_ = nullptr;
    QCheckBox* no_heading_ = nullptr;
    QLabel* line_label_ = nullptr;
    QSpinBox* trailing_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* shop_keyword_ = nullptr;
    QLabel* trailer_ = nullptr;
    QLabel* notices_ = nullptr;
    QLabel* problems_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace moricca::app::gui
