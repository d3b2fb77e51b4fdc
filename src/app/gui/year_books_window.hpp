#pragma once
// The year view of 年間集計…: the accounts by month, the blue-return lines and the
// monthly sales, a stacked monthly chart by group, the notes, and buttons that hand
// the saving of the CSV and the PDF to the command. It only shows what it is given.

#include <QDialog>

#include "app/year_books_view.hpp"

class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace moricca::app::gui {

class YearBooksWindow : public QDialog {
    Q_OBJECT
public:
    YearBooksWindow(const YearBooksView& view, YearBooksActions actions, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* accounts_table() const { return accounts_; }
    QTableWidget* form_table() const { return form_; }
    QTableWidget* monthly_table() const { return monthly_; }
    QChartView* chart_view() const { return chart_view_; }
    QLabel* notes_label() const { return notes_; }
    QPushButton* csv_button() const { return csv_; }
    QPushButton* pdf_button() const { return pdf_; }

private:
    YearBooksActions actions_;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* accounts_ = nullptr;
    QTableWidget* form_ = nullptr;
    QTableWidget* monthly_ = nullptr;
    QChartView* chart_view_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* pdf_ = nullptr;
};

}  // namespace moricca::app::gui
