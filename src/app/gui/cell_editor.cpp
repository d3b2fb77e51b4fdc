#include "app/gui/cell_editor.hpp"

#include <QFocusEvent>
#include <QKeyEvent>

namespace moricca::app::gui {

CellEditor::CellEditor(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setObjectName("cell_editor");
    // Its context menu would take the focus and so commit the edit half-way.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::returnPressed, this, &CellEditor::commit);
}

void CellEditor::commit() {
    if (committed_) return;
    committed_ = true;
    emit committed(text());
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    // Escape must not reach the sheet either.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commit();
}

}  // namespace moricca::app::gui
