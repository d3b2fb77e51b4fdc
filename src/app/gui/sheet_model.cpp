#include "app/gui/sheet_model.hpp"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <limits>

#include "export/amount.hpp"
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
    rows_ = sheet.dataset ? clamp_to_int(sheet.shown_count()) : 0;
    columns_ = clamp_to_int(sheet.column_count());
    preamble_ = sheet.dataset ? qt_text(datasets::preamble_text(*sheet.dataset)) : QString();
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

std::size_t SheetModel::stored_row(int row) const {
    return app_.sheet().stored_row(static_cast<std::size_t>(row));
}

int SheetModel::listed_row(std::size_t stored) const {
    const Sheet& sheet = app_.sheet();
    if (!sheet.filtered) return stored < sheet.row_count() ? clamp_to_int(stored) : -1;
    auto it = std::lower_bound(sheet.shown.begin(), sheet.shown.end(), stored);
    if (it == sheet.shown.end() || *it != stored) return -1;
    return clamp_to_int(static_cast<std::size_t>(it - sheet.shown.begin()));
}

// The drawing can change under the model only inside a command, before it tells the
// window; a paint in between (a message box) must still not read past its end.
bool SheetModel::holds(int row, int column) const {
    const Sheet& sheet = app_.sheet();
    if (!sheet.dataset || row < 0 || column < 0 ||
        static_cast<std::size_t>(row) >= sheet.shown_count() ||
        static_cast<std::size_t>(column) >= sheet.column_count())
        return false;
    const std::size_t stored = sheet.stored_row(static_cast<std::size_t>(row));
    return stored < sheet.row_count() && stored < sheet.row_account.size();
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !holds(index.row(), index.column())) return {};
    const Sheet& sheet = app_.sheet();
    const std::size_t row = sheet.stored_row(static_cast<std::size_t>(index.row()));
    const auto column = static_cast<std::size_t>(index.column());
    const bool account = column == sheet.account_column;
    switch (role) {
        case Qt::DisplayRole:
            return qt_text(sheet.cell(row, column));
        case Qt::BackgroundRole:
            // Listed rows alternate, so a narrowed sheet keeps its stripes.
            return QBrush(QColor(index.row() % 2 == 0 ? ROW_EVEN_BACKGROUND : ROW_ODD_BACKGROUND));
        case Qt::ForegroundRole:
            if (account && sheet.row_unclassified(row)) return QBrush(QColor(UNCLASSIFIED_TEXT));
            return {};
        case Qt::FontRole:
            if (account && sheet.row_unclassified(row)) return widgets::arial(11, true);
            return {};
        case Qt::TextAlignmentRole: {
            const bool amount = !account && exports::reads_as_amount(sheet.cell(row, column));
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (amount ? Qt::AlignRight : Qt::AlignLeft));
        }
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
            return section >= 0 && static_cast<std::size_t>(section) < app_.sheet().shown_count()
                       ? QString::number(stored_row(section) + 1)
                       : QString::number(section + 1);
        case Qt::BackgroundRole:
            return QBrush(QColor(section % 2 == 0 ? ROW_EVEN_BACKGROUND : ROW_ODD_BACKGROUND));
        default:
            return {};
    }
}

}  // namespace moricca::app::gui
