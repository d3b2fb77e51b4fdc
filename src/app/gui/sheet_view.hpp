#pragma once
// The sheet: a table over SheetModel that takes file drops and reports the mouse
// actions the commands react to.

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <map>
#include <string>
#include <vector>

#include "app/gui/cell_editor.hpp"

class QMimeData;

namespace moricca::app::gui {

/// The widest a column becomes when fitted to its content, in pixels.
inline constexpr int FITTED_COLUMN_MAX = 400;
/// The width every column starts with, in pixels.
inline constexpr int COLUMN_START_WIDTH = 120;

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

    void setModel(QAbstractItemModel* model) override;

    /// After the model took up a new drawing of `dataset`: gives the columns the widths
    /// the user set for that dataset during this run, if its columns are the same in
    /// number, or else the first width, and remembers what the user sets from now on
    /// under its name.
    void show_columns_of(const std::string& dataset);
    /// Widens or narrows every column to its heading and the cells of the rows in
    /// view and around them, between the minimum and FITTED_COLUMN_MAX, and keeps
    /// those widths for the dataset.
    void fit_columns_to_contents();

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
    void keep_widths();

    QPointer<CellEditor> editor_;
    /// Widths the user set, per dataset, while the program runs.
    std::map<std::string, std::vector<int>> kept_widths_;
    std::string dataset_;
    /// Widths are being set by the program, not by the user.
    bool setting_widths_ = false;
};

}  // namespace moricca::app::gui
