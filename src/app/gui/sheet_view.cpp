#include "app/gui/sheet_view.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "app/drop.hpp"
#include "widgets/fonts.hpp"

namespace moricca::app::gui {

using widgets::arial;

QStringList dropped_csv_paths(const QMimeData& mime) {
    QStringList paths;
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            if (!url.isLocalFile()) continue;
            QString path = url.toLocalFile();
            if (is_csv_path(path.toStdString())) paths.push_back(path);
        }
        return paths;
    }
    if (mime.hasText())
        for (const auto& path : csv_paths_from_drop(mime.text().toStdString()))
            paths.push_back(QString::fromStdString(path));
    return paths;
}

SheetView::SheetView(QWidget* parent) : QTableView(parent) {
    setFont(arial(11));
    horizontalHeader()->setFont(arial(10, true));
    horizontalHeader()->setDefaultSectionSize(120);
    horizontalHeader()->setMinimumSectionSize(80);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Fixed row heights let the view place any row without measuring the others.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    verticalHeader()->setMinimumSectionSize(30);
    verticalHeader()->setMinimumWidth(50);
    verticalHeader()->setFont(arial(11));
    verticalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragDropMode(QAbstractItemView::DropOnly);
    viewport()->setAcceptDrops(true);
    // The headings belong to the sheet too: a drop there counts as a drop on it.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->viewport()->setAcceptDrops(true);
        header->viewport()->installEventFilter(this);
    }
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SheetView::heading_clicked);
}

bool SheetView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            return QTableView::eventFilter(watched, event);
    }
}

void SheetView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SheetView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SheetView::dropEvent(QDropEvent* event) {
    QStringList paths = dropped_csv_paths(*event->mimeData());
    event->acceptProposedAction();
    if (paths.isEmpty()) return;
    // Imports may ask questions; run them once the desktop has finished the drag.
    QTimer::singleShot(0, this, [this, paths] { emit csv_files_dropped(paths); });
}

void SheetView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) emit cell_double_clicked(index.row(), index.column());
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit button_released(event->position().toPoint());
}

}  // namespace moricca::app::gui
