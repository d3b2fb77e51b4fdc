#pragma once
// The sheet: a table over SheetModel that takes file drops and reports the mouse
// actions the commands react to.

#include <QStringList>
#include <QTableView>

class QMimeData;

namespace moricca::app::gui {

/// The .csv files a drop carries, in order: local files of a URL list, or else the
/// paths of a plain-text payload.
QStringList dropped_csv_paths(const QMimeData& mime);

class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);

signals:
    /// After a drop has completed: the .csv paths it carried (never empty).
    void csv_files_dropped(const QStringList& paths);
    void heading_clicked(int column);
    void cell_double_clicked(int row, int column);
    /// Release of the first mouse button over the sheet.
    void button_released(const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace moricca::app::gui
