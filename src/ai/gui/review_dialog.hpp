#pragma once
// The review dialog: one row per proposed shop → account pair with a check box;
// approving hands the ticked rows to the caller, which decides what happens.

#include <QDialog>
#include <vector>

#include "ai/review.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace moricca::ai::gui {

class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    ReviewDialog(ReviewRows rows, ApproveAction approve, QWidget* parent = nullptr);

    /// The ticked rows that may be approved, shop → account, in row order.
    ApprovedMap approved() const;

    const std::vector<QCheckBox*>& row_checkboxes() const { return checkboxes_; }
    /// The label showing why a row cannot be approved or starts unticked; null for a
    /// plain row.
    QLabel* reason_label(std::size_t row) const { return reason_labels_[row]; }
    QPushButton* approve_button() const { return approve_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    QWidget* build_heading_row();
    QWidget* build_list();
    QWidget* build_row(std::size_t index);
    QWidget* build_button_row();
    void approve_clicked();

    struct ColumnWidths {
        int tick = 0;
        int arrow = 0;
        int account = 0;
    };

    ReviewRows rows_;
    ColumnWidths widths_;
    ApproveAction approve_;
    std::vector<QCheckBox*> checkboxes_;
    std::vector<QLabel*> reason_labels_;
    QPushButton* approve_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace moricca::ai::gui
