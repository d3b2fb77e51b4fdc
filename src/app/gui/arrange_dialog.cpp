/*
 * Builds a modal dialog with one radio button per arrange order and hands the chosen order to a
 * callback. Each button's id in the group is its order's enum value, so chosen only has to cast
 * the checked id back. Applying calls the callback and then closes; cancelling just closes.
 */
#include "app/gui/arrange_dialog.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {
using widgets::qt_text;
}  // namespace

ArrangeDialog::ArrangeDialog(ArrangeAction apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)) {
    setWindowTitle(qt_text(datasets::ARRANGE_DIALOG_TITLE));
    // Set on the window itself, so the other windows are blocked even when the dialog is opened
    // with a call that returns at once.
    setWindowModality(Qt::ApplicationModal);
    resize(400, 250);

    // Widgets and rows added to this layout become children of the dialog, which deletes them;
    // that is why nothing here is freed by hand.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* label = new QLabel(qt_text(datasets::ARRANGE_DIALOG_LABEL));
    label->setTextFormat(Qt::PlainText);
    label->setFont(widgets::arial(10, true));
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(label);

    group_ = new QButtonGroup(this);
    for (const datasets::ArrangeChoice& choice : datasets::ARRANGE_CHOICES) {
        auto* button = new QRadioButton(widgets::literal_label(choice.label));
        group_->addButton(button, static_cast<int>(choice.order));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 5, 0, 5);
        row->addWidget(button);
        row->addStretch(1);
        layout->addLayout(row);
        radio_buttons_.push_back(button);
    }
    // One button is checked from the start and an exclusive group does not let the user clear it,
    // so checkedId never gives its "none" value of -1. front() relies on ARRANGE_CHOICES not being
    // empty.
    radio_buttons_.front()->setChecked(true);

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 15, 0, 15);
    buttons->setSpacing(10);
    apply_button_ = widgets::coloured_button(qt_text(datasets::ARRANGE_APPLY),
                                             widgets::ACCEPT_BACKGROUND, "5px 20px");
    apply_button_->setObjectName("arrange_apply");
    cancel_button_ = widgets::coloured_button(qt_text(datasets::ARRANGE_CANCEL),
                                              widgets::DISMISS_BACKGROUND, "5px 20px");
    cancel_button_->setObjectName("arrange_cancel");
    // The equal stretches on both sides keep the two buttons centred.
    buttons->addStretch(1);
    buttons->addWidget(apply_button_);
    buttons->addWidget(cancel_button_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(apply_button_, &QPushButton::clicked, this, &ArrangeDialog::apply_clicked);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::close);
}

datasets::ArrangeOrder ArrangeDialog::chosen() const {
    return static_cast<datasets::ArrangeOrder>(group_->checkedId());
}

void ArrangeDialog::apply_clicked() {
    // Calling an empty std::function would throw, hence the test. The callback returns nothing, so
    // the dialog closes even when the arranging was refused, and any message the callback shows
    // comes before the close.
    if (apply_) apply_(chosen());
    close();
}

}  // namespace moricca::app::gui
