#pragma once
// The modal wait shown while work runs off the window's thread: a text (which the
// work may change), a running bar and a cancel button. It closes only when the work has returned.

#include <QDialog>
#include <atomic>

class QLabel;
class QPushButton;

namespace moricca::app::gui {

class BusyDialog : public QDialog {
    Q_OBJECT
public:
    BusyDialog(const QString& text, std::atomic<bool>& cancelled, QWidget* parent = nullptr);

    QPushButton* cancel_button() const { return cancel_button_; }
    QLabel* text_label() const { return label_; }

    /// Replaces the text, as the work reports how far it has come.
    void set_text(const QString& text);

public slots:
    /// Called when the work has returned: the only way the dialog closes.
    void finish();
    /// Escape and the window frame: asks the work to stop; closes only once it has.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void request_cancel();

    std::atomic<bool>& cancelled_;
    QLabel* label_;
    QPushButton* cancel_button_;
    bool finished_ = false;
};

}  // namespace moricca::app::gui
