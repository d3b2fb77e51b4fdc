#pragma once
// The year dialog of 年間集計…: the calendar year and the datasets to total. It only
// gathers the choice; the command computes the books.

#include <QDialog>
#include <vector>

#include "app/year_books_view.hpp"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace moricca::app::gui {

class YearBooksDialog : public QDialog {
    Q_OBJECT
public:
    explicit YearBooksDialog(const YearBooksSetup& setup, QWidget* parent = nullptr);

    /// The year and the ticked datasets, in the list's order.
    YearChoice choice() const;

    QSpinBox* year_box() const { return year_; }
    const std::vector<QCheckBox*>& dataset_boxes() const { return boxes_; }
    QPushButton* ok_button() const { return ok_; }

private:
    std::vector<std::string> names_;
    QSpinBox* year_ = nullptr;
    std::vector<QCheckBox*> boxes_;
    QPushButton* ok_ = nullptr;
};

}  // namespace moricca::app::gui
