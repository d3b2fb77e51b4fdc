#pragma once
// The overview of the datasets: one line per dataset with its row count, column
// count and creation time, several of which can be selected and handed to the
// caller to merge.

#include <QDialog>
#include <string>
#include <vector>

#include "app/dialogs.hpp"

class QPushButton;
class QTableWidget;

namespace moricca::app::gui {

class OverviewDialog : public QDialog {
    Q_OBJECT
public:
    OverviewDialog(std::vector<datasets::OverviewLine> lines, MergeAction merge,
                   QWidget* parent = nullptr);

    /// The names of the selected lines, in the table's order.
    std::vector<std::string> selected_names() const;

    QTableWidget* table() const { return table_; }
    QPushButton* merge_button() const { return merge_button_; }
    QPushButton* close_button() const { return close_button_; }

private:
    QTableWidget* build_table(const std::vector<datasets::OverviewLine>& lines);
    void merge_clicked();

    std::vector<datasets::OverviewLine> lines_;
    MergeAction merge_;
    QTableWidget* table_ = nullptr;
    QPushButton* merge_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace moricca::app::gui
