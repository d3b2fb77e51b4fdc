/*
 * Lists shops that have no account yet in a table and keeps it in step with a view fetched through
 * callbacks. refresh replaces view_ and rewrites the table from it, so table row r stands for
 * view_.lines[r]; selected_shop relies on that to turn a selected row back into a shop. Selections
 * and clicks hand the shop to the callbacks, and a callback that is not set is skipped. While
 * refresh rewrites the table, filling_ keeps the selection changes it causes from reaching
 * select_shop.
 */
#include "app/gui/triage_panel.hpp"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "export/amount.hpp"
#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::qt_text;

// The table takes its column count, headings, widths and alignment from this list, and refresh
// fills its texts array in the same order, so the two must change together.
struct Column {
    const char* heading;
    int width;
    bool right_aligned;
};
// Narrow enough to stand beside the sheet; the reason takes what is left, and every
// cell's whole text is its tooltip.
constexpr Column COLUMNS[] = {{"店名", 160, false},
                              {"行数", 44, true},
                              {"支払合計", 80, true},
                              {"候補", 100, false},
                              {"理由", 140, false}};

// Inside the 10-pixel margins 520 of the 540 pixels remain; the first four columns take 160 + 44 +
// 80 + 100 = 384, which leaves about 136 for the reason.
constexpr int PANEL_WIDTH = 540;
constexpr int PANEL_HEIGHT = 480;

// Turns a fraction of one into a whole percentage, rounded to the nearest: 0.876 becomes 87.6 and
// then "88%".
QString score_text(double score) {
    return QString::number(static_cast<int>(std::lround(score * 100))) + "%";
}

}  // namespace

TriagePanel::TriagePanel(TriagePanelActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    counter_ = new QLabel;
    counter_->setObjectName("triage_counter");
    counter_->setFont(widgets::arial(12, true));
    counter_->setTextFormat(Qt::PlainText);
    layout->addWidget(counter_);

    table_ = new QTableWidget(0, static_cast<int>(std::size(COLUMNS)));
    table_->setObjectName("triage_table");
    table_->setFont(widgets::arial(11));
    table_->horizontalHeader()->setFont(widgets::arial(10, true));
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionsClickable(false);
    // The last column stretches over the remaining width, so its entry in COLUMNS does not fix its
    // size.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(30);
    // Rows have a fixed height of 30 pixels, so a long text has to stay on one line.
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < static_cast<int>(std::size(COLUMNS)); ++c) {
        table_->setHorizontalHeaderItem(c, new QTableWidgetItem(COLUMNS[c].heading));
        table_->setColumnWidth(c, COLUMNS[c].width);
    }
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    set_account_button_ =
        widgets::coloured_button("科目を設定…", widgets::ACCEPT_BACKGROUND, "5px 20px");
    set_account_button_->setObjectName("triage_set_account");
    review_button_ = widgets::coloured_button("候補をまとめて確認", "#e67e22", "5px 20px");
    review_button_->setObjectName("triage_review");
    close_button_ = widgets::coloured_button("閉じる", widgets::DISMISS_BACKGROUND, "5px 20px");
    close_button_->setObjectName("triage_close");
    buttons->addWidget(set_account_button_);
    buttons->addWidget(review_button_);
    buttons->addStretch(1);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    connect(table_, &QTableWidget::itemSelectionChanged, this, &TriagePanel::selection_changed);
    // The first press of a double click has already selected the row, so the handler can read the
    // shop from the selection and ignore the cell's position.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { set_account_clicked(); });
    connect(set_account_button_, &QPushButton::clicked, this, &TriagePanel::set_account_clicked);
    connect(review_button_, &QPushButton::clicked, this, [this] {
        if (actions_.review_suggestions) actions_.review_suggestions();
    });
    connect(close_button_, &QPushButton::clicked, this, &TriagePanel::close_panel);
    // Comes last because it writes to the label, the table and the buttons, which must all exist
    // by now.
    refresh();
}

void TriagePanel::refresh() {
    if (!actions_.refresh) return;
    // Read before view_ is replaced: the selected row number only has a meaning together with the
    // lines the table was filled from.
    const std::string kept = selected_shop();
    view_ = actions_.refresh();
    setWindowTitle(view_.dataset.empty() ? QString("未分類を整理")
                                         : "未分類を整理 - " + qt_text(view_.dataset));
    counter_->setText(qt_text(view_.counter()));

    // Clearing, resizing and reselecting all can emit itemSelectionChanged, at moments when the
    // table and view_ do not match yet.
    filling_ = true;
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(view_.lines.size()));
    int reselect = -1;
    for (int r = 0; r < static_cast<int>(view_.lines.size()); ++r) {
        const TriageLine& line = view_.lines[static_cast<std::size_t>(r)];
        QString candidate, reason;
        if (line.suggestion) {
            candidate = qt_text(line.suggestion->account);
            reason = qt_text(line.suggestion->reason());
            // Only a proposal of the similar kind shows its score, in brackets after the reason; a
            // line without a suggestion leaves both cells blank.
            if (line.suggestion->kind == rules::Suggestion::Kind::similar)
                reason += " (" + score_text(line.suggestion->score) + ")";
        }
        const QString texts[] = {qt_text(line.shop), QString::number(line.rows),
                                 qt_text(exports::display_amount(line.payment_total)), candidate,
                                 reason};
        for (int c = 0; c < static_cast<int>(std::size(COLUMNS)); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignVCenter |
                                   (COLUMNS[c].right_aligned ? Qt::AlignRight : Qt::AlignLeft));
            item->setToolTip(texts[c]);
            table_->setItem(r, c, item);
        }
        // The row is only remembered here and selected after the loop, when all its cells exist.
        // An empty kept means nothing was selected, so it must not match a line.
        if (!kept.empty() && line.shop == kept) reselect = r;
    }
    // When the kept shop is no longer listed, reselect is still -1 and the table stays without a
    // selection.
    if (reselect >= 0) table_->selectRow(reselect);
    filling_ = false;
    // Enabled even without a selection, since set_account_clicked then falls back to the first
    // line.
    set_account_button_->setEnabled(!view_.lines.empty());
    const bool proposals = std::any_of(view_.lines.begin(), view_.lines.end(),
                                       [](const TriageLine& line) { return line.suggestion; });
    review_button_->setEnabled(proposals);
    review_button_->setToolTip(proposals ? QString() : QString("候補はありません"));
}

void TriagePanel::close_panel() {
    // A dock widget becomes the parent of the widget placed in it, so the parent tells whether the
    // panel is docked. Closing just the panel would leave an empty dock open.
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        dock->close();
    else
        close();
}

QSize TriagePanel::sizeHint() const { return {PANEL_WIDTH, PANEL_HEIGHT}; }

std::string TriagePanel::selected_shop() const {
    // Whole rows are selected, one at a time, so any selected item gives the right row.
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    if (items.isEmpty()) return {};
    const auto row = static_cast<std::size_t>(items.front()->row());
    // Shops are taken from the lines, byte for byte, never read back from the widget.
    return row < view_.lines.size() ? view_.lines[row].shop : std::string();
}

void TriagePanel::selection_changed() {
    if (filling_) return;
    const std::string shop = selected_shop();
    // An empty shop means the selection was cleared, which is not reported.
    if (!shop.empty() && actions_.select_shop) actions_.select_shop(shop);
}

void TriagePanel::set_account_clicked() {
    // A local copy, so the name stays valid if the action leads to a refresh that replaces view_.
    std::string shop = selected_shop();
    if (shop.empty() && !view_.lines.empty()) shop = view_.lines.front().shop;
    if (!shop.empty() && actions_.set_account) actions_.set_account(shop);
}

}  // namespace moricca::app::gui
