#include "app/gui/totals_dialog.hpp"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::arial;
using widgets::qt_text;

constexpr const char* BAR_COLOUR = "#3498db";
// Height of one account's band in the chart, and what the title and axis take.
constexpr int BAR_BAND = 28;
constexpr int CHART_FRAME = 130;
// Columns from the count on hold numbers and are right-aligned.
constexpr int FIRST_NUMBER_COLUMN = 2;

}  // namespace

TotalsDialog::TotalsDialog(const TotalsView& view, QWidget* parent) : QDialog(parent) {
    setWindowTitle(qt_text(view.title));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(1150, 680);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(build_table(view));
    splitter->addWidget(build_chart(view));
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    if (!view.note.empty()) {
        note_label_ = new QLabel(qt_text(view.note));
        note_label_->setTextFormat(Qt::PlainText);
        note_label_->setFont(arial(10));
        layout->addWidget(note_label_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_button_ = widgets::coloured_button("閉じる", widgets::DISMISS_BACKGROUND, "6px 20px");
    close_button_->setObjectName("totals_close");
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);
}

QTableWidget* TotalsDialog::build_table(const TotalsView& view) {
    const int rows = static_cast<int>(view.rows.size());
    const int columns = static_cast<int>(view.headings.size());
    table_ = new QTableWidget(rows, columns);
    table_->setObjectName("totals_table");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setFont(arial(11));
    table_->horizontalHeader()->setFont(arial(10, true));
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(30);
    for (int c = 0; c < columns; ++c)
        table_->setHorizontalHeaderItem(
            c, new QTableWidgetItem(qt_text(view.headings[static_cast<std::size_t>(c)])));

    QFont total_font = arial(11, true);
    for (int r = 0; r < rows; ++r) {
        const auto& cells = view.rows[static_cast<std::size_t>(r)];
        const bool total_row = r == rows - 1;
        for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(qt_text(cells[static_cast<std::size_t>(c)]));
            item->setTextAlignment(Qt::AlignVCenter |
                                   (c >= FIRST_NUMBER_COLUMN ? Qt::AlignRight : Qt::AlignLeft));
            if (total_row) item->setFont(total_font);
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    table_->setCurrentItem(nullptr);
    for (int c = 0; c < columns; ++c) table_->setColumnWidth(c, table_->columnWidth(c) + 16);
    int width = table_->frameWidth() * 2;
    for (int c = 0; c < columns; ++c) width += table_->columnWidth(c);
    table_->setMinimumWidth(std::min(width + 20, 640));
    return table_;
}

QWidget* TotalsDialog::build_chart(const TotalsView& view) {
    if (view.payment_bars.empty()) {
        auto* none = new QLabel("支出のある科目はありません");
        none->setAlignment(Qt::AlignCenter);
        none->setFont(arial(11));
        return none;
    }
    auto* set = new QBarSet("支出合計");
    set->setColor(QColor(BAR_COLOUR));
    set->setBorderColor(QColor(BAR_COLOUR));
    QStringList labels;
    // A horizontal chart draws its first category at the bottom: the largest goes last.
    for (auto bar = view.payment_bars.rbegin(); bar != view.payment_bars.rend(); ++bar) {
        labels.push_back(qt_text(bar->label));
        set->append(bar->amount);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    // Each bar carries its amount; fifteen digits write whole amounts without an exponent.
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(15);
    set->setLabelColor(Qt::black);
    set->setLabelFont(arial(9));

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle("科目別の支出合計");
    chart->setTitleFont(arial(11, true));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    // Amounts on the bars and the axis with "," between groups of three digits, as
    // the table and the sheet show them.
    QLocale grouped(QLocale::Japanese, QLocale::Japan);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    chart->setLocale(grouped);
    chart->setLocalizeNumbers(true);

    auto* accounts = new QBarCategoryAxis;
    accounts->append(labels);
    accounts->setLabelsFont(arial(10));
    accounts->setGridLineVisible(false);
    chart->addAxis(accounts, Qt::AlignLeft);
    series->attachAxis(accounts);

    auto* amounts = new QValueAxis;
    amounts->setLabelFormat("%.0f");
    amounts->setLabelsFont(arial(9));
    amounts->setMin(0);
    // Room beyond the largest bar for its amount.
    amounts->setMax(view.payment_bars.front().amount * 1.15);
    amounts->applyNiceNumbers();
    chart->addAxis(amounts, Qt::AlignBottom);
    series->attachAxis(amounts);

    chart_view_ = new QChartView(chart);
    chart_view_->setObjectName("totals_chart");
    chart_view_->setRenderHint(QPainter::Antialiasing);
    const int bars = static_cast<int>(view.payment_bars.size());
    chart_view_->setMinimumHeight(std::max(300, bars * BAR_BAND + CHART_FRAME));
    chart_view_->setMinimumWidth(420);

    // Many accounts make the chart taller than the dialog: it scrolls then.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(chart_view_);
    return scroll;
}

}  // namespace moricca::app::gui
