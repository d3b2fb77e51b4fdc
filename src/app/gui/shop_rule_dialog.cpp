#include "app/gui/shop_rule_dialog.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {
using widgets::qt_text;
constexpr const char* WARNING_COLOUR = "#c0392b";
}  // namespace

ShopRuleDialog::ShopRuleDialog(ShopRuleRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)) {
    setWindowTitle("この店舗の科目を設定");
    setWindowModality(Qt::ApplicationModal);
    resize(560, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 10);
    layout->setSpacing(10);

    auto* shop = new QLabel("店名: " + qt_text(request_.shop));
    shop->setTextFormat(Qt::PlainText);
    shop->setFont(widgets::arial(11, true));
    shop->setWordWrap(true);
    layout->addWidget(shop);

    auto* form = new QFormLayout;
    account_ = new QComboBox;
    account_->setObjectName("rule_account");
    account_->setEditable(true);
    account_->setInsertPolicy(QComboBox::NoInsert);
    account_->setMinimumContentsLength(20);
    for (const AccountChoice& choice : request_.accounts)
        account_->addItem(qt_text(choice.label), qt_text(choice.name));
    int chosen = -1;
    for (std::size_t i = 0; i < request_.accounts.size(); ++i)
        if (request_.accounts[i].name == request_.account) chosen = static_cast<int>(i);
    account_->setCurrentIndex(chosen);
    if (chosen < 0) account_->setEditText(qt_text(request_.account));
    form->addRow("科目:", account_);

    fragment_ = new QLineEdit(qt_text(request_.shop));
    fragment_->setObjectName("rule_fragment");
    form->addRow("断片:", fragment_);
    layout->addLayout(form);

    count_ = new QLabel;
    count_->setObjectName("rule_count");
    count_->setTextFormat(Qt::PlainText);
    layout->addWidget(count_);
    warnings_ = new QLabel;
    warnings_->setObjectName("rule_warnings");
    warnings_->setTextFormat(Qt::PlainText);
    warnings_->setWordWrap(true);
    warnings_->setStyleSheet(QString("QLabel { color: %1; }").arg(WARNING_COLOUR));
    layout->addWidget(warnings_, 1, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    approve_button_ = widgets::coloured_button("追加", widgets::ACCEPT_BACKGROUND, "5px 20px");
    approve_button_->setObjectName("rule_approve");
    cancel_button_ =
        widgets::coloured_button("キャンセル", widgets::DISMISS_BACKGROUND, "5px 20px");
    cancel_button_->setObjectName("rule_cancel");
    buttons->addStretch(1);
    buttons->addWidget(approve_button_);
    buttons->addWidget(cancel_button_);
    layout->addLayout(buttons);

    connect(account_, &QComboBox::currentTextChanged, this, &ShopRuleDialog::user_acted);
    connect(fragment_, &QLineEdit::textChanged, this, &ShopRuleDialog::user_acted);
    connect(approve_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    update_check();
}

ShopRule ShopRuleDialog::rule() const {
    const QString text = account_->currentText();
    // A picked entry shows its symbol: the account is the entry's name.
    const int index = account_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QString name = index >= 0 ? account_->itemData(index).toString() : text.trimmed();
    return {name.toStdString(), fragment_->text().toStdString()};
}

void ShopRuleDialog::user_acted() {
    user_acted_ = true;
    update_check();
}

void ShopRuleDialog::update_check() {
    if (!request_.check) return;
    const ShopRule typed = rule();
    const FragmentCheck check = request_.check(typed.account, typed.fragment);
    count_->setText(qt_text(check.count_text()));
    const QString refusal =
        check.refusal.empty() ? QString() : "追加できません: " + qt_text(check.refusal);
    QStringList lines;
    // A dialog that opens without an account has not been refused anything yet.
    if (user_acted_ && !refusal.isEmpty()) lines << refusal;
    for (const std::string& warning : check.report.warnings()) lines << "⚠ " + qt_text(warning);
    warnings_->setText(lines.join('\n'));
    approve_button_->setEnabled(refusal.isEmpty());
    approve_button_->setToolTip(refusal);
}

}  // namespace moricca::app::gui
