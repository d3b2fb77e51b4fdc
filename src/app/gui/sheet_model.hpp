#pragma once
// The sheet's rows as a Qt model over the application's current drawing. Only the
// cells the view asks for are turned into text, so a million rows cost nothing up front.
// The model lists the rows the drawing lists (all, or the unclassified ones); each
// listed row keeps the number of its stored position.

#include <QAbstractTableModel>

#include "app/moricca.hpp"

namespace moricca::app::gui {

inline constexpr const char* ROW_EVEN_BACKGROUND = "#e6f3ff";
inline constexpr const char* ROW_ODD_BACKGROUND = "white";
/// The text "未分類" in the account column: readable on both row backgrounds.
inline constexpr const char* UNCLASSIFIED_TEXT = "#c0392b";

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(const Moricca& app, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Takes up the application's new drawing (after a redraw or a clear).
    void reload();

    /// The stored position of the listed row `row` (a row of this model).
    std::size_t stored_row(int row) const;
    /// The listed row that shows stored row `stored`, or -1 when it is not listed.
    int listed_row(std::size_t stored) const;

private:
    bool holds(int row, int column) const;

    const Moricca& app_;
    int rows_ = 0;
    int columns_ = 0;
    /// The shown statement's lines above its heading; empty when it had none.
    QString preamble_;
};

}  // namespace moricca::app::gui
