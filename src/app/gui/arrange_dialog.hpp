#pragma once
// The arrange dialog of the dataset toolbar: six orders as radio buttons, the first
// chosen. Applying hands the chosen order to the caller, which arranges the store.

#include <QDialog>
#include <vector>

#include "app/dialogs.hpp"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace moricca::app::gui {

class ArrangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ArrangeDialog(ArrangeAction apply, QWidget* parent = nullptr);

    /// The order of the radio button that is on.
    datasets::ArrangeOrder chosen() const;

    const std::vector<QRadioButton*>& radio_buttons() const { return radio_buttons_; }
    QPushButton* apply_button() const { return apply_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void apply_clicked();

    ArrangeAction apply_;
    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> radio_buttons_;
    QPushButton* apply_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace moricca::app::gui
