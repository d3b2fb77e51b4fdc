/*
 * Keeps a modal wait on screen while work runs elsewhere. The cancel button, Escape and the window
 * frame set the caller's shared flag and leave the dialog open; finish() then marks the work as
 * done and closes it.
 */
#include "app/gui/busy_dialog.hpp"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace moricca::app::gui {

// The flag is held by reference, so it must outlive the dialog.
BusyDialog::BusyDialog(const QString& text, std::atomic<bool>& cancelled, QWidget* parent)
    : QDialog(parent), cancelled_(cancelled) {
    setWindowTitle("Moricca");
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);
    label_ = new QLabel(text);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    auto* bar = new QProgressBar;
    // A range of 0 to 0 makes the bar run without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    layout->addWidget(bar);
    cancel_button_ = new QPushButton("キャンセル");
    cancel_button_->setObjectName("busy_cancel");
    // Return must not press cancel by default.
    cancel_button_->setAutoDefault(false);
    connect(cancel_button_, &QPushButton::clicked, this, &BusyDialog::request_cancel);
    layout->addWidget(cancel_button_, 0, Qt::AlignRight);
}

void BusyDialog::set_text(const QString& text) { label_->setText(text); }

void BusyDialog::request_cancel() {
    cancelled_ = true;
    cancel_button_->setEnabled(false);
}

void BusyDialog::finish() {
    // Set before accept(), so a close arriving from here on passes instead of counting as another
    // cancel.
    finished_ = true;
    accept();
}

// Escape and the window frame ask the work to stop; the dialog stays until it has.
void BusyDialog::reject() {
    if (finished_)
        QDialog::reject();
    else
        request_cancel();
}

void BusyDialog::closeEvent(QCloseEvent* event) {
    if (finished_) {
        QDialog::closeEvent(event);
        return;
    }
    request_cancel();
    event->ignore();
}

}  // namespace moricca::app::gui
