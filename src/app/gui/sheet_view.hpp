#pragma once
// The sheet: a table over SheetModel that takes file drops and reports the mouse
// actions the commands react to.

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include "app/gui/cell_editor.hpp"

class QMimeData;

namespace moricca::app::gui {

/// The .csv files a drop carries, in order: local files of a URL list, or else the
/// paths of a plain-text payload.
QStringList dropped_csv_paths(const QMimeData& mime);

class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);

    /// The number of the heading at `position` of the heading row's viewport: its
    /// column's display index plus one, or -1 over a column border (where a press
    /// resizes) or past the last heading.
    int heading_number_at(QPoint position) const;

    /// Places an entry holding `text`, all of it selected, exactly over the cell at
    /// (`row`, `column`) and gives it the keyboard focus. Its commit is reported by
    /// cell_edited. An entry still open commits first.
    void open_cell_editor(int row, int column, const QString& text);
    /// The open entry, or null.
    CellEditor* cell_editor() const { return editor_; }

signals:
    /// After a drop has completed: the .csv paths it carried (never empty).
    void csv_files_dropped(const QStringList& paths);
    void heading_clicked(int column);
    void cell_double_clicked(int row, int column);
    /// Release of the first mouse button over the sheet: the number of the heading
    /// under the pointer (see heading_number_at), or -1 when it is not over one.
    void column_released(int heading);
    /// The in-place entry committed `text` for the cell at (`row`, `column`).
    void cell_edited(int row, int column, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CellEditor> editor_;
};

}  // namespace moricca::app::gui
