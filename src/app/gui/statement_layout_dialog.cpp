#include "app/gui/statement_layout_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "statements/heading.hpp"
#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::arial;
using widgets::qt_text;

constexpr const char* PROBLEM_COLOUR = "#c0392b";
constexpr const char* NOTICE_COLOUR = "#9a6700";
// Lines that are not rows are drawn grey; the heading on a light band.
constexpr const char* ASIDE_COLOUR = "#95a5a6";
constexpr const char* HEADING_BAND = "#e8f4fd";
constexpr int MOST_TRAILING_LINES = 99;

QLabel* plain_label() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(arial(10));
    return label;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace

StatementLayoutDialog::StatementLayoutDialog(LayoutSetup setup, LayoutPreviewer preview,
                                             QWidget* parent)
    : QDialog(parent),
      setup_(std::move(setup)),
      preview_(std::move(preview)),
      roles_(setup_.choice.layout.roles) {
    setWindowTitle(qt_text(setup_.title));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(980, 680);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    const auto bold_label = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(arial(10, true));
        return label;
    };
    const statements::StatementLayout& start = setup_.choice.layout;

    auto* reading = new QWidget;
    auto* reading_layout = new QHBoxLayout(reading);
    reading_layout->setContentsMargins(0, 0, 0, 0);
    encoding_ = new QComboBox;
    encoding_->setFont(arial(11));
    for (std::size_t i = 0; i < setup_.encodings.size(); ++i) {
        encoding_->addItem(qt_text(setup_.encodings[i].label));
        if (setup_.encodings[i].encoding == start.encoding)
            encoding_->setCurrentIndex(static_cast<int>(i));
    }
    separator_ = new QComboBox;
    separator_->setFont(arial(11));
    for (std::size_t i = 0; i < setup_.separators.size(); ++i) {
        separator_->addItem(qt_text(setup_.separators[i].label));
        if (setup_.separators[i].separator == start.separator)
            separator_->setCurrentIndex(static_cast<int>(i));
    }
    reading_layout->addWidget(encoding_);
    reading_layout->addSpacing(16);
    reading_layout->addWidget(bold_label("区切り"));
    reading_layout->addWidget(separator_);
    reading_layout->addStretch(1);
    form->addRow(bold_label("エンコーディング"), reading);

    auto* lines = new QWidget;
    auto* lines_layout = new QHBoxLayout(lines);
    lines_layout->setContentsMargins(0, 0, 0, 0);
    line_ = new QSpinBox;
    line_->setFont(arial(11));
    line_->setRange(1, static_cast<int>(std::max<std::size_t>(1, start.first_line.value_or(1))));
    line_->setValue(static_cast<int>(start.first_line.value_or(1)));
    line_->setSuffix(" 行目");
    no_heading_ = new QCheckBox("見出しなし (この行から明細)");
    no_heading_->setFont(arial(10));
    no_heading_->setChecked(start.no_heading);
    trailing_ = new QSpinBox;
    trailing_->setFont(arial(11));
    trailing_->setRange(0, MOST_TRAILING_LINES);
    trailing_->setValue(static_cast<int>(start.trailing_lines));
    trailing_->setSuffix(" 行");
    lines_layout->addWidget(line_);
    lines_layout->addWidget(no_heading_);
    lines_layout->addSpacing(16);
    lines_layout->addWidget(bold_label("末尾の明細でない行"));
    lines_layout->addWidget(trailing_);
    lines_layout->addStretch(1);
    line_label_ = bold_label(start.no_heading ? "最初の明細の行" : "見出しの行");
    form->addRow(line_label_, lines);
    layout->addLayout(form);

    auto* hint = plain_label();
    hint->setText(
        "先頭の行を表で確かめ、各列の役割を選んでください。科目の列は、いまの選択で"
        "読み込んだときの分類です。");
    layout->addWidget(hint);

    table_ = new QTableWidget;
    table_->setObjectName("layout_lines");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFont(arial(11));
    table_->horizontalHeader()->setFont(arial(10, true));
    table_->verticalHeader()->setFont(arial(10));
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(30);
    layout->addWidget(table_, 1);

    shop_keyword_ = new QCheckBox;
    shop_keyword_->setFont(arial(10));
    shop_keyword_->setChecked(setup_.choice.add_shop_keyword);
    layout->addWidget(shop_keyword_);
    trailer_ = plain_label();
    trailer_->setStyleSheet(QString("color: %1;").arg(ASIDE_COLOUR));
    notices_ = plain_label();
    notices_->setStyleSheet(QString("color: %1;").arg(NOTICE_COLOUR));
    problems_ = plain_label();
    problems_->setStyleSheet(QString("color: %1;").arg(PROBLEM_COLOUR));
    layout->addWidget(trailer_);
    layout->addWidget(notices_);
    layout->addWidget(problems_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    import_ = widgets::coloured_button("読み込む", widgets::ACCEPT_BACKGROUND, "6px 20px");
    cancel_ = widgets::coloured_button("キャンセル", widgets::DISMISS_BACKGROUND, "6px 20px");
    import_->setObjectName("layout_import");
    cancel_->setObjectName("layout_cancel");
    buttons->addWidget(import_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(import_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const auto changed = [this] { refresh(); };
    connect(encoding_, &QComboBox::currentIndexChanged, this, changed);
    connect(separator_, &QComboBox::currentIndexChanged, this, changed);
    connect(line_, &QSpinBox::valueChanged, this, changed);
    connect(trailing_, &QSpinBox::valueChanged, this, changed);
    connect(shop_keyword_, &QCheckBox::toggled, this, changed);
    connect(no_heading_, &QCheckBox::toggled, this, [this](bool on) {
        line_label_->setText(on ? "最初の明細の行" : "見出しの行");
        refresh();
    });
    make_role_boxes();
    refresh();
}

QComboBox* StatementLayoutDialog::role_box(int column) const {
    if (column < 0 || column + 1 >= table_->columnCount()) return nullptr;
    return qobject_cast<QComboBox*>(table_->cellWidget(0, column + 1));
}

LayoutChoice StatementLayoutDialog::choice() const {
    LayoutChoice choice;
    statements::StatementLayout& layout = choice.layout;
    const auto at = [](int index) { return static_cast<std::size_t>(std::max(0, index)); };
    if (!setup_.encodings.empty())
        layout.encoding = setup_.encodings[at(encoding_->currentIndex())].encoding;
    if (!setup_.separators.empty())
        layout.separator = setup_.separators[at(separator_->currentIndex())].separator;
    layout.first_line = static_cast<std::size_t>(line_->value());
    layout.no_heading = no_heading_->isChecked();
    layout.trailing_lines = static_cast<std::size_t>(trailing_->value());
    layout.roles = roles_;
    choice.add_shop_keyword = shop_keyword_->isChecked();
    return choice;
}

void StatementLayoutDialog::make_role_boxes() {
    table_->setColumnCount(static_cast<int>(roles_.size()) + 1);
    if (table_->rowCount() < 1) table_->setRowCount(1);
    table_->setVerticalHeaderItem(0, new QTableWidgetItem("役割"));
    for (std::size_t c = 0; c < roles_.size(); ++c) {
        auto* box = new QComboBox;
        box->setFont(arial(10));
        for (const auto& role : setup_.roles) box->addItem(qt_text(role));
        const auto it = std::find(setup_.roles.begin(), setup_.roles.end(), roles_[c]);
        if (it != setup_.roles.end())
            box->setCurrentIndex(static_cast<int>(it - setup_.roles.begin()));
        connect(box, &QComboBox::currentIndexChanged, this, [this, c](int index) {
            if (index < 0 || c >= roles_.size()) return;
            roles_[c] = setup_.roles[static_cast<std::size_t>(index)];
            refresh();
        });
        table_->setCellWidget(0, static_cast<int>(c) + 1, box);
    }
}

void StatementLayoutDialog::refresh() {
    LayoutPreview preview = preview_(choice());
    // A new encoding or separator may give the lines another width: one role box per
    // column of the widest line.
    if (preview.column_count > 0 && preview.column_count != roles_.size()) {
        roles_.resize(preview.column_count, std::string(statements::ROLE_KEEP));
        make_role_boxes();
        preview = preview_(choice());
    }
    {
        const QSignalBlocker quiet(line_);
        line_->setMaximum(
            static_cast<int>(std::max(preview.last_line, choice().layout.first_line.value_or(1))));
    }

    table_->setRowCount(static_cast<int>(preview.lines.size()) + 1);
    table_->setHorizontalHeaderItem(0, new QTableWidgetItem("科目"));
    for (std::size_t c = 0; c < roles_.size(); ++c) {
        const std::string heading = c < preview.headings.size() && !preview.headings[c].empty()
                                        ? preview.headings[c]
                                        : "列" + std::to_string(c + 1);
        table_->setHorizontalHeaderItem(static_cast<int>(c) + 1,
                                        new QTableWidgetItem(qt_text(heading)));
    }
    for (std::size_t r = 0; r < preview.lines.size(); ++r) {
        const PreviewLine& line = preview.lines[r];
        const int row = static_cast<int>(r) + 1;
        table_->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(line.number)));
        const bool aside =
            line.kind == PreviewLineKind::preamble || line.kind == PreviewLineKind::trailer;
        for (int column = 0; column < table_->columnCount(); ++column) {
            const std::size_t cell = static_cast<std::size_t>(column) - 1;
            std::string text = column == 0                ? line.account
                               : cell < line.cells.size() ? line.cells[cell]
                                                          : std::string();
            auto* item = new QTableWidgetItem(qt_text(text));
            if (aside) item->setForeground(QColor(ASIDE_COLOUR));
            if (line.kind == PreviewLineKind::heading) {
                item->setFont(arial(11, true));
                item->setBackground(QColor(HEADING_BAND));
            }
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, std::min(table_->columnWidth(c) + 16, 260));

    shop_keyword_->setVisible(preview.shop_heading_to_add.has_value());
    if (preview.shop_heading_to_add)
        shop_keyword_->setText(qt_text("「" + *preview.shop_heading_to_add +
                                       "」を店名キーワード(shop_keywords.txt)に追加する"));
    trailer_->setText(qt_text("明細でない末尾の行: " + joined(preview.trailer)));
    trailer_->setVisible(!preview.trailer.empty());
    notices_->setText(qt_text(joined(preview.notices)));
    notices_->setVisible(!preview.notices.empty());
    problems_->setText(qt_text(joined(preview.problems)));
    problems_->setVisible(!preview.problems.empty());
    import_->setEnabled(preview.problems.empty());
}

}  // namespace moricca::app::gui
