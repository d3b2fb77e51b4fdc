#pragma once
// The one-line entry placed over a cell of the sheet for editing it in place.

#include <QLineEdit>

namespace moricca::app::gui {

/// Commits its text once: when Return is pressed or when it loses the keyboard
/// focus, whichever comes first. Escape does nothing; there is no way to cancel.
class CellEditor : public QLineEdit {
    Q_OBJECT
public:
    CellEditor(const QString& text, QWidget* parent);

    /// Commits now, unless it has already committed.
    void commit();

signals:
    void committed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool committed_ = false;
};

}  // namespace moricca::app::gui
