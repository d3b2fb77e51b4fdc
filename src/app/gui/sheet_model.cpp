#include "app/gui/sheet_model.hpp"

#include <QBrush>
#include <QColor>
#include <limits>

#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::qt_text;

int clamp_to_int(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}
}  // namespace

SheetModel::SheetModel(const Moricca& app, QObject* parent)
    : QAbstractTableModel(parent), app_(app) {
    reload();
}

void SheetModel::reload() {
    beginResetModel();
    const Sheet& sheet = app_.sheet();
    rows_ = sheet.dataset ? clamp_to_int(sheet.row_count()) : 0;
    columns_ = clamp_to_int(sheet.column_count());
    preamble_ = sheet.dataset ? qt_text(datasets::preamble_text(*sheet.dataset)) : QString();
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

// The drawing can change under the model only inside a command, before it tells the
// window; a paint in between (a message box) must still not read past its end.
bool SheetModel::holds(int row, int column) const {
    const Sheet& sheet = app_.sheet();
    return sheet.dataset && row >= 0 && column >= 0 &&
           static_cast<std::size_t>(row) < sheet.row_count() &&
           static_cast<std::size_t>(row) < sheet.row_account.size() &&
           static_cast<std::size_t>(column) < sheet.column_count();
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !holds(index.row(), index.column())) return {};
    switch (role) {
        case Qt::DisplayRole:
            return qt_text(app_.sheet().cell(static_cast<std::size_t>(index.row()),
                                             static_cast<std::size_t>(index.column())));
        case Qt::BackgroundRole:
            return QBrush(QColor(index.row() % 2 == 0 ? ROW_EVEN_BACKGROUND : ROW_ODD_BACKGROUND));
        case Qt::ToolTipRole:
            // The statement's lines above its heading: account, period, card holder.
            return preamble_.isEmpty() ? QVariant() : QVariant(preamble_);
        default:
            return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        const auto& headings = app_.sheet().headings;
        if (role == Qt::DisplayRole && section >= 0 &&
            static_cast<std::size_t>(section) < headings.size())
            return qt_text(headings[static_cast<std::size_t>(section)]);
        if (role == Qt::ToolTipRole && !preamble_.isEmpty()) return preamble_;
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return QString::number(section + 1);
        case Qt::BackgroundRole:
            return QBrush(QColor(section % 2 == 0 ? ROW_EVEN_BACKGROUND : ROW_ODD_BACKGROUND));
        default:
            return {};
    }
}

}  // namespace moricca::app::gui
