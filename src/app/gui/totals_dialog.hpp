#pragma once
// The totals by account in a dialog: the table of the totals file beside a bar
// chart of each account's payments, largest first. It only shows what it is given.

#include <QDialog>

#include "app/totals_view.hpp"

class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;

namespace moricca::app::gui {

class TotalsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TotalsDialog(const TotalsView& view, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    /// The chart of payments; null when no account has any.
    QChartView* chart_view() const { return chart_view_; }
    /// The line about cells left out; null when none were.
    QLabel* note_label() const { return note_label_; }
    QPushButton* close_button() const { return close_button_; }

private:
    QTableWidget* build_table(const TotalsView& view);
    QWidget* build_chart(const TotalsView& view);

    QTableWidget* table_ = nullptr;
    QChartView* chart_view_ = nullptr;
    QLabel* note_label_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace moricca::app::gui
