#include "app/gui/sheet_view.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/drop.hpp"
#include "app/gui/cell_editor.hpp"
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
    horizontalHeader()->setDefaultSectionSize(COLUMN_START_WIDTH);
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
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!setting_widths_) keep_widths();
    });
}

void SheetView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!model) return;
    // A new drawing starts every column at its first width; that is no user's choice.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { setting_widths_ = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { setting_widths_ = false; });
}

void SheetView::show_columns_of(const std::string& dataset) {
    dataset_ = dataset;
    QHeaderView* header = horizontalHeader();
    auto kept = kept_widths_.find(dataset);
    const bool fits =
        kept != kept_widths_.end() && static_cast<int>(kept->second.size()) == header->count();
    // The heading row keeps the sizes of columns that outlive a new drawing: every
    // column is set, to its kept width or to the first one.
    setting_widths_ = true;
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(
            c, fits ? kept->second[static_cast<std::size_t>(c)] : COLUMN_START_WIDTH);
    setting_widths_ = false;
}

void SheetView::fit_columns_to_contents() {
    QHeaderView* header = horizontalHeader();
    setting_widths_ = true;
    for (int c = 0; c < header->count(); ++c) {
        resizeColumnToContents(c);
        header->resizeSection(
            c, std::clamp(header->sectionSize(c), header->minimumSectionSize(), FITTED_COLUMN_MAX));
    }
    setting_widths_ = false;
    keep_widths();
}

void SheetView::keep_widths() {
    if (dataset_.empty()) return;
    QHeaderView* header = horizontalHeader();
    std::vector<int> widths;
    for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
    kept_widths_[dataset_] = std::move(widths);
}

int SheetView::heading_number_at(QPoint position) const {
    const QHeaderView* header = horizontalHeader();
    const int x = position.x();
    const int logical = header->logicalIndexAt(x);
    if (logical < 0) return -1;
    // The same grip as the heading row's own: a press there resizes, never sorts.
    const int start = header->sectionViewportPosition(logical);
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const bool at_left = x < start + grip && header->visualIndex(logical) > 0;
    const bool at_right = x > start + header->sectionSize(logical) - grip;
    if (at_left || at_right) return -1;
    return logical + 1;
}

void SheetView::open_cell_editor(int row, int column, const QString& text) {
    if (editor_) editor_->commit();
    auto* editor = new CellEditor(text, viewport());
    editor_ = editor;
    editor->setFont(font());
    editor->setGeometry(visualRect(model()->index(row, column)));
    connect(editor, &CellEditor::committed, this, [this, editor, row, column](const QString& t) {
        // Gone before the commit redraws; hiding it hands the focus back to the sheet.
        editor->hide();
        editor->deleteLater();
        if (editor_ == editor) editor_ = nullptr;
        emit cell_edited(row, column, t);
    });
    editor->selectAll();
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
}

bool SheetView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == horizontalHeader()->viewport()) {
        auto* release = static_cast<QMouseEvent*>(event);
        // Before the heading row's own handling, which sorts on the same release.
        if (release->button() == Qt::LeftButton)
            emit column_released(heading_number_at(release->position().toPoint()));
        return QTableView::eventFilter(watched, event);
    }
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
    if (event->button() == Qt::LeftButton) emit column_released(-1);
}

}  // namespace moricca::app::gui
