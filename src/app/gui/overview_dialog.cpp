/*
 * Shows one table row per dataset and passes the names of the selected rows to a merge callback
 * supplied by the caller. The constructor keeps the lines and the callback, then builds label,
 * table and buttons. A row's number is also its index in the stored lines, and reading the
 * selection back depends on that match. The merge button collects the selected names and runs the
 * callback, whose result decides whether the dialog closes; the close button leaves without
 * calling it.
 */
#include "app/gui/overview_dialog.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {
using widgets::qt_text;
}  // namespace

OverviewDialog::OverviewDialog(std::vector<datasets::OverviewLine> lines, MergeAction merge,
                               QWidget* parent)
    : QDialog(parent), lines_(std::move(lines)), merge_(std::move(merge)) {
    setWindowTitle(qt_text(datasets::OVERVIEW_TITLE));
    setWindowModality(Qt::ApplicationModal);
    resize(650, 450);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* label = new QLabel(qt_text(datasets::OVERVIEW_LABEL));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(0, 10, 0, 5);
    layout->addWidget(label);

    auto* table_area = new QHBoxLayout;
    table_area->setContentsMargins(10, 5, 10, 5);
    // The table is filled from the member, because the parameter `lines` has already been moved
    // from by this point.
    table_area->addWidget(build_table(lines_));
    // Stretch 1 gives the table the spare height when the dialog grows; the label and the button
    // row keep theirs.
    layout->addLayout(table_area, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 10);
    buttons->setSpacing(10);
    merge_button_ =
        widgets::coloured_button(qt_text(datasets::OVERVIEW_MERGE_BUTTON), "#16a085", "5px 20px");
    merge_button_->setObjectName("overview_merge");
    close_button_ = widgets::coloured_button(qt_text(datasets::OVERVIEW_CLOSE_BUTTON),
                                             widgets::DISMISS_BACKGROUND, "5px 20px");
    close_button_->setObjectName("overview_close");
    buttons->addStretch(1);
    buttons->addWidget(merge_button_);
    buttons->addWidget(close_button_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(merge_button_, &QPushButton::clicked, this, &OverviewDialog::merge_clicked);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);
}

// Creates the table, stores it in `table_` and returns it for the layout. Rows are added in the
// order of `lines` and sorting stays off, which keeps row r equal to index r for `selected_names`.
QTableWidget* OverviewDialog::build_table(const std::vector<datasets::OverviewLine>& lines) {
    const auto& columns = datasets::OVERVIEW_COLUMNS;
    table_ = new QTableWidget(static_cast<int>(lines.size()), static_cast<int>(columns.size()));
    table_->setObjectName("overview_table");
    table_->setFont(widgets::arial(11));
    table_->horizontalHeader()->setFont(widgets::arial(10, true));
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionsClickable(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(30);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const datasets::OverviewColumn& column = columns[static_cast<std::size_t>(c)];
        table_->setHorizontalHeaderItem(c, new QTableWidgetItem(qt_text(column.heading)));
        table_->setColumnWidth(c, column.width);
    }
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const datasets::OverviewLine& line = lines[static_cast<std::size_t>(r)];
        // These four texts follow the order of OVERVIEW_COLUMNS, which is indexed by the same c; a
        // further column there needs a further text here, or the read runs past the array.
        const QString texts[] = {qt_text(line.name), QString::number(line.rows),
                                 QString::number(line.columns), qt_text(line.created)};
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            const bool right = columns[static_cast<std::size_t>(c)].right_aligned;
            item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
            // The statement's lines above its heading, where the pointer rests on its line.
            if (!line.preamble.empty()) item->setToolTip(qt_text(line.preamble));
            // The table takes ownership of the item. Each cell gets one, so `selected_names` can
            // dereference column 0 without a null check.
            table_->setItem(r, c, item);
        }
    }
    return table_;
}

std::vector<std::string> OverviewDialog::selected_names() const {
    // Each line stands for its dataset by its place: the names are taken from the
    // lines themselves, byte for byte, not read back from the widget.
    std::vector<std::string> names;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->item(r, 0)->isSelected())
            names.push_back(lines_[static_cast<std::size_t>(r)].name);
    return names;
}

void OverviewDialog::merge_clicked() {
    // With an empty callback the click does nothing. A false result keeps the dialog open with its
    // selection, and an empty selection is still passed on, leaving the callback to judge it.
    if (merge_ && merge_(selected_names())) close();
}

}  // namespace moricca::app::gui
