/*
 * Shows a year's books in tabs, with three tables and a chart, above the notes and the save
 * buttons. The constructor copies the view's texts and figures into widgets through table_of and
 * chart_of. Both helpers return widgets without a parent, and the tab widget takes them over when
 * they are added. Saving is left to the callbacks in actions_.
 */
#include "app/gui/year_books_window.hpp"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "export/amount.hpp"
#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::arial;
using widgets::qt_text;

// Colours of the stacked groups, in the view's order (支出, then the groups apart).
constexpr const char* SERIES_COLOURS[] = {"#3498db", "#e67e22", "#95a5a6", "#9b59b6"};
constexpr const char* RECEIPTS_COLOUR = "#27ae60";

// Looks at the last character only, so "1200" and "12%" count as numbers, and so does a text that
// ends in a digit. The cast is needed because UTF-8 bytes can be negative as char, which
// std::isdigit does not allow.
bool is_number(const std::string& cell) {
    return !cell.empty() &&
           (std::isdigit(static_cast<unsigned char>(cell.back())) || cell.back() == '%');
}

// Headings fix the number of columns; a row with fewer cells leaves the rest of its line blank.
QTableWidget* table_of(const TextTable& table, const char* name) {
    auto* widget = new QTableWidget(static_cast<int>(table.rows.size()),
                                    static_cast<int>(table.headings.size()));
    widget->setObjectName(name);
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionBehavior(QAbstractItemView::SelectRows);
    widget->setFont(arial(11));
    widget->horizontalHeader()->setFont(arial(10, true));
    widget->verticalHeader()->setVisible(false);
    widget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    widget->verticalHeader()->setDefaultSectionSize(30);
    for (std::size_t c = 0; c < table.headings.size(); ++c)
        widget->setHorizontalHeaderItem(static_cast<int>(c),
                                        new QTableWidgetItem(qt_text(table.headings[c])));
    const QFont bold = arial(11, true);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // sum_rows lists the indices of the rows to set in bold.
        const bool sum =
            std::find(table.sum_rows.begin(), table.sum_rows.end(), r) != table.sum_rows.end();
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            const std::string& cell = table.rows[r][c];
            auto* item = new QTableWidgetItem(qt_text(c > 0 ? exports::display_cell(cell) : cell));
            // The first column names the line; numbers elsewhere line up on the right.
            item->setTextAlignment(Qt::AlignVCenter |
                                   (c > 0 && is_number(cell) ? Qt::AlignRight : Qt::AlignLeft));
            if (sum) item->setFont(bold);
            widget->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Runs after the items and their fonts are in place, since bold sums need more width; the loop
    // then adds 12 pixels of air to each column.
    widget->resizeColumnsToContents();
    for (int c = 0; c < widget->columnCount(); ++c)
        widget->setColumnWidth(c, widget->columnWidth(c) + 12);
    return widget;
}

// Draws the groups as stacked bars and the receipts as a line over them. Each series must supply
// twelve months. While filling them it also finds the highest point, which sets the amount axis.
QChartView* chart_of(const YearBooksView& view) {
    auto* bars = new QStackedBarSeries;
    double highest = 0;
    std::array<double, 12> stacked{};
    for (std::size_t i = 0; i < view.series.size(); ++i) {
        const auto& series = view.series[i];
        auto* set = new QBarSet(qt_text(series.label));
        // Colours repeat when there are more series than entries: with four colours, the fifth
        // series gets the first one again.
        const QColor colour(SERIES_COLOURS[i % std::size(SERIES_COLOURS)]);
        set->setColor(colour);
        set->setBorderColor(colour);
        for (std::size_t m = 0; m < 12; ++m) {
            set->append(series.months[m]);
            // Negative amounts are not stacked on top of the positive ones, so they must not lower
            // the peak: 500, -200 and 300 reach 800, not 600.
            stacked[m] += std::max(0.0, series.months[m]);
        }
        bars->append(set);
    }
    auto* receipts = new QLineSeries;
    receipts->setName(qt_text(view.receipts.label.empty() ? "収入" : view.receipts.label));
    receipts->setColor(QColor(RECEIPTS_COLOUR));
    for (std::size_t m = 0; m < 12; ++m) {
        // A bar category axis puts category m at x = m, so each point sits over the bar of its
        // month.
        receipts->append(static_cast<double>(m), view.receipts.months[m]);
        // The axis has to hold both the tallest stack and the highest receipt, so the larger of
        // the two counts.
        highest = std::max({highest, stacked[m], view.receipts.months[m]});
    }

    auto* chart = new QChart;
    // Series and axes must belong to the chart before attachAxis can join them, which fixes the
    // order of the calls from here on.
    chart->addSeries(bars);
    chart->addSeries(receipts);
    chart->setTitle("月別の支出 (区分ごと) と収入");
    chart->setTitleFont(arial(11, true));
    chart->legend()->setFont(arial(10));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* months = new QBarCategoryAxis;
    for (const auto& label : view.month_labels) months->append(qt_text(label));
    months->setLabelsFont(arial(9));
    chart->addAxis(months, Qt::AlignBottom);
    bars->attachAxis(months);
    receipts->attachAxis(months);
    auto* amounts = new QValueAxis;
    amounts->setLabelFormat("%.0f");
    amounts->setLabelsFont(arial(9));
    // Leaves a tenth free above the peak, so 100000 gives 110000 before the rounding to nice
    // numbers. A year without positive amounts uses 1, as a range from 0 to 0 would have no
    // height.
    amounts->setRange(0, highest > 0 ? highest * 1.1 : 1);
    amounts->applyNiceNumbers();
    chart->addAxis(amounts, Qt::AlignLeft);
    // Bars and line share this axis, so their heights can be compared directly.
    bars->attachAxis(amounts);
    receipts->attachAxis(amounts);

    // The chart view takes ownership of the chart, which in turn owns its series and axes.
    auto* chart_view = new QChartView(chart);
    chart_view->setObjectName("year_books_chart");
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setMinimumSize(560, 360);
    return chart_view;
}

}  // namespace

// The view is only read while the window is being built, whereas the actions are kept for later
// clicks.
YearBooksWindow::YearBooksWindow(const YearBooksView& view, YearBooksActions actions,
                                 QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle(qt_text(view.title));
    setSizeGripEnabled(true);
    resize(1200, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* datasets = new QLabel(qt_text(view.datasets));
    datasets->setTextFormat(Qt::PlainText);
    datasets->setFont(arial(10));
    datasets->setWordWrap(true);
    layout->addWidget(datasets);

    tabs_ = new QTabWidget;
    tabs_->setFont(arial(10));
    accounts_ = table_of(view.accounts, "year_books_accounts");
    form_ = table_of(view.form, "year_books_form");
    monthly_ = table_of(view.monthly, "year_books_monthly");
    chart_view_ = chart_of(view);
    tabs_->addTab(accounts_, "科目別・月別");
    tabs_->addTab(form_, "青色申告決算書 (損益計算書)");
    tabs_->addTab(monthly_, "月別売上(収入)金額及び仕入金額");
    tabs_->addTab(chart_view_, "グラフ");
    layout->addWidget(tabs_, 1);

    std::string notes;
    // Puts a line break between notes but not before the first: "a" and "b" become two lines, and
    // no notes give an empty label.
    for (const auto& note : view.notes) notes += (notes.empty() ? "" : "\n") + note;
    notes_ = new QLabel(qt_text(notes));
    notes_->setTextFormat(Qt::PlainText);
    notes_->setFont(arial(10));
    notes_->setWordWrap(true);
    // Lets the user mark and copy the notes.
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(notes_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    csv_ = widgets::coloured_button("CSVに保存…", widgets::ACCEPT_BACKGROUND, "6px 20px");
    pdf_ = widgets::coloured_button("PDFに保存…", widgets::ACCEPT_BACKGROUND, "6px 20px");
    auto* close = widgets::coloured_button("閉じる", widgets::DISMISS_BACKGROUND, "6px 20px");
    csv_->setObjectName("year_books_csv");
    pdf_->setObjectName("year_books_pdf");
    buttons->addWidget(csv_);
    buttons->addWidget(pdf_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Saving does not close the window, so both formats can be saved one after the other.
    connect(csv_, &QPushButton::clicked, this, [this] {
        if (actions_.save_csv) actions_.save_csv();
    });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        if (actions_.save_pdf) actions_.save_pdf();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace moricca::app::gui
