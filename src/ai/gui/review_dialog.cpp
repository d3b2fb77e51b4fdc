#include "ai/gui/review_dialog.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::ai::gui {

namespace {

using widgets::arial;
using widgets::char_width;
using widgets::coloured_button;
using widgets::qt_text;

constexpr const char* HEADING_BACKGROUND = "#ecf0f1";
constexpr const char* REASON_COLOUR = "#c0392b";
// A pair that may be approved but starts unticked: a notice rather than a refusal.
constexpr const char* FLAG_COLOUR = "#a04000";
constexpr int SCROLL_BAR_BLOCK = 17;
constexpr int SHOP_WRAP_WIDTH = 450;

QLabel* plain_label(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

ReviewDialog::ReviewDialog(ReviewRows rows, ApproveAction approve, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)), approve_(std::move(approve)) {
    setWindowTitle("AI分類結果の確認");
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(800, 600);

    // Headings and rows share their column widths so that they line up: the widths
    // come from the rows' font, and the tick column also fits "承認" of the headings.
    QFont row_font;
    QCheckBox probe;
    int indicator = probe.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &probe);
    widths_.tick = std::max(indicator + char_width(row_font, 4), char_width(arial(9, true), 6));
    widths_.arrow = char_width(row_font, 3);
    widths_.account = char_width(row_font, 20);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* instruction = plain_label(
        "以下の分類結果を確認してください (チェックを外すとkamoku.txtへの追加から除外されます)",
        arial(10, true));
    instruction->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(instruction);
    layout->addWidget(build_heading_row());
    layout->addSpacing(5);
    layout->addWidget(build_list(), 1);
    layout->addSpacing(5);
    layout->addWidget(build_button_row());
}

QWidget* ReviewDialog::build_heading_row() {
    auto* outer = new QWidget;
    auto* outer_layout = new QHBoxLayout(outer);
    outer_layout->setContentsMargins(10, 0, 10, 0);
    auto* row = new QWidget;
    row->setObjectName("review_heading");
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, QColor(HEADING_BACKGROUND));
    row->setPalette(palette);
    row->setAutoFillBackground(true);
    outer_layout->addWidget(row);

    QFont font = arial(9, true);
    auto heading = [&font](const char* text, int width) {
        QLabel* label = plain_label(text, font);
        if (width > 0) label->setFixedWidth(width);
        return label;
    };
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(5);
    layout->addWidget(heading("承認", widths_.tick));
    layout->addSpacing(10);
    layout->addWidget(heading("店名", 0), 1);
    layout->addSpacing(10);
    layout->addWidget(heading("→", widths_.arrow));
    layout->addSpacing(5);
    layout->addWidget(heading("科目", widths_.account));
    layout->addSpacing(5);
    layout->addSpacing(SCROLL_BAR_BLOCK);
    return outer;
}

QWidget* ReviewDialog::build_list() {
    auto* outer = new QWidget;
    auto* outer_layout = new QHBoxLayout(outer);
    outer_layout->setContentsMargins(10, 0, 10, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("review_list");
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* panel = new QWidget;
    auto* list = new QVBoxLayout(panel);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    reason_labels_.assign(rows_.size(), nullptr);
    for (std::size_t i = 0; i < rows_.size(); ++i) list->addWidget(build_row(i));
    list->addStretch(1);
    scroll->setWidget(panel);
    outer_layout->addWidget(scroll);
    return outer;
}

QWidget* ReviewDialog::build_row(std::size_t index) {
    const ReviewRow& source = rows_[index];
    QFont font;  // the rows use the default font
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);

    auto* box = new QCheckBox;
    box->setFixedWidth(widths_.tick);
    box->setChecked(source.enabled && source.ticked);
    box->setEnabled(source.enabled);
    checkboxes_.push_back(box);
    layout->addSpacing(5);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addSpacing(10);

    auto* shop_cell = new QWidget;
    auto* shop_layout = new QVBoxLayout(shop_cell);
    shop_layout->setContentsMargins(0, 0, 0, 0);
    shop_layout->setSpacing(2);
    // A fixed wrapping width gives the label a definite height for its lines;
    // with only a maximum width the row was laid out one line high.
    auto* shop = plain_label(qt_text(source.shop), font);
    shop->setWordWrap(true);
    shop->setFixedWidth(SHOP_WRAP_WIDTH);
    shop->setMinimumHeight(shop->heightForWidth(SHOP_WRAP_WIDTH));
    shop_layout->addWidget(shop);
    if (!source.reason.empty()) {
        auto* reason = plain_label(qt_text(source.reason), font);
        reason->setWordWrap(true);
        reason->setFixedWidth(SHOP_WRAP_WIDTH);
        reason->setMinimumHeight(reason->heightForWidth(SHOP_WRAP_WIDTH));
        reason->setStyleSheet(
            QString("QLabel { color: %1; }").arg(source.enabled ? FLAG_COLOUR : REASON_COLOUR));
        shop_layout->addWidget(reason);
        reason_labels_[index] = reason;
    }
    layout->addWidget(shop_cell, 1);
    layout->addSpacing(10);

    auto* arrow = plain_label("→", font);
    arrow->setFixedWidth(widths_.arrow);
    layout->addWidget(arrow, 0, Qt::AlignTop);
    layout->addSpacing(5);
    auto* account = plain_label(qt_text(source.account), font);
    account->setFixedWidth(widths_.account);
    account->setToolTip(qt_text(source.account));
    layout->addWidget(account, 0, Qt::AlignTop);
    layout->addSpacing(5);
    if (!source.enabled) {
        shop->setEnabled(false);
        account->setEnabled(false);
    }
    return row;
}

QWidget* ReviewDialog::build_button_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(15, 0, 15, 10);
    layout->setSpacing(10);
    approve_button_ = coloured_button("承認して追加", widgets::ACCEPT_BACKGROUND, "6px 20px");
    approve_button_->setObjectName("review_approve");
    cancel_button_ = coloured_button("キャンセル", widgets::DISMISS_BACKGROUND, "6px 20px");
    cancel_button_->setObjectName("review_cancel");
    layout->addWidget(approve_button_, 1);
    layout->addWidget(cancel_button_, 1);
    connect(approve_button_, &QPushButton::clicked, this, &ReviewDialog::approve_clicked);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::close);
    return row;
}

ApprovedMap ReviewDialog::approved() const {
    ApprovedMap map;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].enabled && checkboxes_[i]->isChecked())
            map.set(rows_[i].shop, rows_[i].account);
    return map;
}

void ReviewDialog::approve_clicked() {
    if (approve_ && approve_(approved())) close();
}

}  // namespace moricca::ai::gui
