/*
 * Builds a form with a year and one checkbox per dataset, and reads the answer back from the
 * widgets. The constructor fills boxes_ and names_ side by side, and choice() pairs them by index.
 * The buttons only accept or reject the dialog, so the caller asks for the choice afterwards.
 */
#include "app/gui/year_books_dialog.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {}  // namespace

YearBooksDialog::YearBooksDialog(const YearBooksSetup& setup, QWidget* parent) : QDialog(parent) {
    using widgets::arial;
    using widgets::qt_text;
    setWindowTitle("年間集計");
    setWindowModality(Qt::ApplicationModal);
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* form = new QFormLayout;
    year_ = new QSpinBox;
    year_->setObjectName("year_books_year");
    year_->setFont(arial(11));
    // The range has to be set before the value: a spin box starts with 0 to 99 and would cut a
    // year such as 2024 down to 99.
    year_->setRange(1900, 2999);
    year_->setValue(setup.year);
    year_->setSuffix("年");
    auto* year_label = new QLabel("集計する年 (1月1日〜12月31日)");
    year_label->setFont(arial(10, true));
    form->addRow(year_label, year_);
    layout->addLayout(form);

    auto* heading = new QLabel("データセット");
    heading->setFont(arial(10, true));
    layout->addWidget(heading);
    auto* list = new QWidget;
    auto* list_layout = new QVBoxLayout(list);
    // One box and one name are added per dataset, so boxes_[i] belongs to names_[i]. The plain
    // name is kept apart because the label also carries the row count and perhaps the name of a
    // dataset with the same content.
    for (const YearDatasetChoice& dataset : setup.datasets) {
        std::string label = dataset.name + " (" + std::to_string(dataset.rows) + "行)";
        if (!dataset.same_as.empty()) label += " — 「" + dataset.same_as + "」と同じ内容";
        auto* box = new QCheckBox(widgets::literal_label(label));
        box->setFont(arial(11));
        box->setChecked(dataset.chosen);
        list_layout->addWidget(box);
        boxes_.push_back(box);
        names_.push_back(dataset.name);
    }
    // Takes up spare height, so a short list stays at the top.
    list_layout->addStretch(1);
    auto* scroll = new QScrollArea;
    // Lets the list follow the width of the scroll area instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* note = new QLabel("統合ビューは含めません。同じ内容の明細は1回だけ数えます。");
    note->setFont(arial(10));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = widgets::coloured_button("集計", widgets::ACCEPT_BACKGROUND, "6px 20px");
    ok_->setObjectName("year_books_ok");
    auto* cancel = widgets::coloured_button("キャンセル", widgets::DISMISS_BACKGROUND, "6px 20px");
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets as they are now, so it also works after the dialog has closed, as long as the
// object exists. With no box ticked the dataset list is empty.
YearChoice YearBooksDialog::choice() const {
    YearChoice choice;
    choice.year = year_->value();
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) choice.datasets.push_back(names_[i]);
    return choice;
}

}  // namespace moricca::app::gui
