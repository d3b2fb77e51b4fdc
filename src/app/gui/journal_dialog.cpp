/*
 * Builds the export form, turns its widgets into settings and redraws a preview after each change.
 * The constructor fills the widgets from the setup, connects their signals and then calls
 * refresh(). That collects the form through choice(), which builds on settings(), passes it to the
 * previewer and spreads the result over the table, the labels and the export button. The typed
 * account names live in a map of their own, because the names table is rebuilt on each refresh and
 * could not keep them.
 */
#include "app/gui/journal_dialog.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/window_geometry.hpp"
#include "widgets/colours.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::arial;
using widgets::qt_text;

constexpr const char* PROBLEM_COLOUR = "#c0392b";
constexpr const char* NOTICE_COLOUR = "#9a6700";
// The year box's lowest value stands for "from the statement's other rows".
constexpr int NO_YEAR = 1999;
// Lines of rows left out shown under the preview; the question before writing lists all.
constexpr std::size_t SHOWN_LEFT_OUT = 30;
// The account offered for unclassified rows until the user names another.
constexpr const char* SUSPENSE_ACCOUNT = "仮払金";
// The amount column of the preview is right-aligned.
constexpr int AMOUNT_COLUMN = 3;

// With the extra first entry the indices shift by one: column 0 sits at index 1, and index 0 means
// no column. The memo box is the one built this way, so the constructor adds 1 and settings()
// takes it off again.
QComboBox* column_box(const std::vector<std::string>& columns, bool with_none) {
    auto* box = new QComboBox;
    box->setFont(arial(11));
    if (with_none) box->addItem("(なし)");
    for (const auto& column : columns) box->addItem(qt_text(column));
    return box;
}

// Plain text format, so that account names or messages holding angle brackets are shown as written
// and not read as markup.
QLabel* plain_label(int size = 10) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(arial(size));
    return label;
}

// Joins the lines with line breaks. A limit of 0 means no limit; otherwise the lines beyond it are
// replaced by a count. With 35 lines and a limit of 30, the first 30 appear and the last line says
// that 5 more follow.
std::string joined(const std::vector<std::string>& lines, std::size_t most = 0) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && (most == 0 || i < most); ++i)
        out += (out.empty() ? "" : "\n") + lines[i];
    if (most > 0 && lines.size() > most)
        out += "\nほか" + std::to_string(lines.size() - most) + "行";
    return out;
}

}  // namespace

// Widgets get their starting values before any signal is connected, so filling the form computes
// no preview. The single refresh() at the end does it once, when every widget it reads exists.
JournalDialog::JournalDialog(const JournalSetup& setup, JournalPreviewer preview, QWidget* parent)
    : QDialog(parent), preview_(std::move(preview)) {
    setWindowTitle(qt_text(setup.title));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    // The preview gets what the form leaves, so a larger screen shows more of it.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without a screen the available height is passed as 0.
    resize(900, dialog_height(screen ? screen->availableGeometry().height() : 0, 640, 820));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Gives the rows of the form one look. The layout takes over both the label and the field.
    const auto add_row = [form](const char* label, QWidget* field) {
        auto* text = new QLabel(label);
        text->setFont(arial(10, true));
        form->addRow(text, field);
    };

    format_ = new QComboBox;
    format_->setFont(arial(11));
    for (const auto& info : exports::journal_formats()) format_->addItem(qt_text(info.label));
    // The saved format is looked up by its value, not its position. If the list doesn't hold it,
    // the box stays on its first entry.
    for (std::size_t i = 0; i < exports::journal_formats().size(); ++i)
        if (exports::journal_formats()[i].format == setup.settings.format)
            format_->setCurrentIndex(static_cast<int>(i));
    add_row("形式", format_);

    counter_ = new QLineEdit(qt_text(setup.settings.counter_account));
    counter_->setFont(arial(11));
    counter_->setPlaceholderText("例: 未払金 (カード)、普通預金 (銀行口座)");
    add_row("相手科目", counter_);

    date_ = column_box(setup.columns, false);
    date_->setCurrentIndex(static_cast<int>(setup.settings.date_column));
    add_row("日付の列", date_);
    description_ = column_box(setup.columns, false);
    description_->setCurrentIndex(static_cast<int>(setup.settings.description_column));
    add_row("摘要の列", description_);
    memo_ = column_box(setup.columns, true);
    // An unset memo column selects the entry for none at index 0; column 2, for example, selects
    // index 3.
    memo_->setCurrentIndex(
        setup.settings.memo_column ? static_cast<int>(*setup.settings.memo_column) + 1 : 0);
    add_row("摘要に加える列", memo_);

    auto* unclassified_row = new QWidget;
    auto* unclassified_layout = new QHBoxLayout(unclassified_row);
    unclassified_layout->setContentsMargins(0, 0, 0, 0);
    skip_ = new QRadioButton("書き出さない");
    use_account_ = new QRadioButton("次の科目で書き出す:");
    skip_->setFont(arial(10));
    use_account_->setFont(arial(10));
    auto* group = new QButtonGroup(this);
    group->addButton(skip_);
    group->addButton(use_account_);
    // The field is filled even when the rows are to be left out, so switching to the other button
    // offers a usable account at once.
    unclassified_ =
        new QLineEdit(qt_text(setup.settings.unclassified_account.value_or(SUSPENSE_ACCOUNT)));
    unclassified_->setFont(arial(11));
    (setup.settings.unclassified_account ? use_account_ : skip_)->setChecked(true);
    // Set by hand here, because the connection that keeps the field in step with the button is
    // made further down.
    unclassified_->setEnabled(use_account_->isChecked());
    unclassified_layout->addWidget(skip_);
    unclassified_layout->addWidget(use_account_);
    unclassified_layout->addWidget(unclassified_, 1);
    add_row("未分類の行", unclassified_row);

    year_ = new QSpinBox;
    year_->setFont(arial(11));
    year_->setRange(NO_YEAR, 2100);
    // A spin box shows this text in place of its lowest value, so NO_YEAR never appears as a
    // number.
    year_->setSpecialValueText("明細のほかの行から");
    year_->setValue(setup.settings.year.value_or(NO_YEAR));
    add_row("年のない日付の年", year_);

    // Other statements can go into the same file, each with its own counter account.
    auto* scope_row = new QWidget;
    auto* scope_layout = new QHBoxLayout(scope_row);
    scope_layout->setContentsMargins(0, 0, 0, 0);
    current_only_ = new QRadioButton("このデータセットのみ");
    all_datasets_ = new QRadioButton("読み込んだすべての明細");
    chosen_datasets_ = new QRadioButton("選んだ明細");
    auto* scope = new QButtonGroup(this);
    for (QRadioButton* button : {current_only_, all_datasets_, chosen_datasets_}) {
        button->setFont(arial(10));
        scope->addButton(button);
        scope_layout->addWidget(button);
    }
    scope_layout->addStretch(1);
    current_only_->setChecked(true);
    // One row for each other statement: its name with a tick box, and its counter account. The
    // name's flags leave out editing, since choice() reads the name back to identify the
    // statement; the account keeps the default flags and can be typed over.
    datasets_ = new QTableWidget(static_cast<int>(setup.companions.size()), 2);
    datasets_->setObjectName("journal_datasets");
    datasets_->setFont(arial(11));
    datasets_->setHorizontalHeaderLabels({"ほかの明細", "相手科目"});
    datasets_->horizontalHeader()->setFont(arial(10, true));
    datasets_->horizontalHeader()->setStretchLastSection(true);
    datasets_->verticalHeader()->setVisible(false);
    datasets_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    datasets_->verticalHeader()->setDefaultSectionSize(30);
    datasets_->setMaximumHeight(140);
    for (std::size_t r = 0; r < setup.companions.size(); ++r) {
        auto* name = new QTableWidgetItem(qt_text(setup.companions[r].dataset));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        datasets_->setItem(static_cast<int>(r), 0, name);
        datasets_->setItem(static_cast<int>(r), 1,
                           new QTableWidgetItem(qt_text(setup.companions[r].counter_account)));
    }
    datasets_->resizeColumnToContents(0);
    // Matches the starting choice, the current dataset alone. The table is enabled for both other
    // choices, because the counter accounts matter even when the ticks do not.
    datasets_->setEnabled(false);
    auto* scope_box = new QWidget;
    auto* scope_box_layout = new QVBoxLayout(scope_box);
    scope_box_layout->setContentsMargins(0, 0, 0, 0);
    scope_box_layout->addWidget(scope_row);
    scope_box_layout->addWidget(datasets_);
    add_row("書き出す明細", scope_box);
    scope_box->setVisible(!setup.companions.empty());

    private_share_ = new QCheckBox("家事分 (journal.txt の [家事按分]) を事業主貸にする");
    private_share_->setObjectName("journal_private_share");
    private_share_->setFont(arial(10));
    private_share_->setChecked(setup.settings.private_share);
    add_row("家事按分", private_share_);

    names_ = new QTableWidget(0, 2);
    names_->setObjectName("journal_names");
    names_->setFont(arial(11));
    names_->setHorizontalHeaderLabels({"科目", "会計ソフトの科目名 (空欄はそのまま)"});
    names_->horizontalHeader()->setFont(arial(10, true));
    names_->horizontalHeader()->setStretchLastSection(true);
    names_->verticalHeader()->setVisible(false);
    names_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    names_->verticalHeader()->setDefaultSectionSize(30);
    names_->setMaximumHeight(140);
    // Names saved earlier count as typed, so they show up again in the table and go back out
    // through settings(). This has to precede the first refresh().
    for (const auto& [account, name] : setup.settings.account_names) names_typed_[account] = name;
    add_row("科目名の対応がない科目", names_);
    layout->addLayout(form);

    auto* heading = new QLabel("プレビュー (先頭の仕訳)");
    heading->setFont(arial(10, true));
    layout->addWidget(heading);
    table_ = new QTableWidget;
    table_->setObjectName("journal_preview");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFont(arial(11));
    table_->horizontalHeader()->setFont(arial(10, true));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(30);
    layout->addWidget(table_, 1);
    count_ = plain_label(10);
    left_out_ = plain_label(10);
    problems_ = plain_label(10);
    problems_->setStyleSheet(QString("color: %1;").arg(PROBLEM_COLOUR));
    notices_ = plain_label(10);
    notices_->setStyleSheet(QString("color: %1;").arg(NOTICE_COLOUR));
    layout->addWidget(count_);
    layout->addWidget(left_out_);
    layout->addWidget(problems_);
    layout->addWidget(notices_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    export_ = widgets::coloured_button("エクスポート", widgets::ACCEPT_BACKGROUND, "6px 20px");
    cancel_ = widgets::coloured_button("キャンセル", widgets::DISMISS_BACKGROUND, "6px 20px");
    export_->setObjectName("journal_export");
    cancel_->setObjectName("journal_cancel");
    buttons->addWidget(export_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // Both buttons just close the dialog with a result; nothing is written here. The choices can
    // still be read afterwards through choice().
    connect(export_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Takes no arguments, so it fits signals that carry different ones.
    const auto changed = [this] { refresh(); };
    connect(format_, &QComboBox::currentIndexChanged, this, changed);
    connect(date_, &QComboBox::currentIndexChanged, this, changed);
    connect(description_, &QComboBox::currentIndexChanged, this, changed);
    connect(memo_, &QComboBox::currentIndexChanged, this, changed);
    connect(counter_, &QLineEdit::textChanged, this, changed);
    connect(unclassified_, &QLineEdit::textChanged, this, changed);
    connect(year_, &QSpinBox::valueChanged, this, changed);
    connect(private_share_, &QCheckBox::toggled, this, changed);
    // Column 1 holds the name to write; column 0 is the account and serves as the key. The text
    // goes into the map before refresh(), because that refills the table from the map and replaces
    // the items read here. A cleared name is stored as empty and later skipped.
    connect(names_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column != 1) return;
        const QTableWidgetItem* account = names_->item(row, 0);
        const QTableWidgetItem* name = names_->item(row, 1);
        if (!account || !name) return;
        names_typed_[account->text().toStdString()] = name->text().trimmed().toStdString();
        refresh();
    });
    // Covers both a tick in the first column and an edited counter account in the second.
    connect(datasets_, &QTableWidget::itemChanged, this, changed);
    // Changing the choice toggles two buttons, one off and one on. Reacting to the one that goes
    // on computes the preview once instead of twice.
    connect(scope, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (!on) return;
        datasets_->setEnabled(!current_only_->isChecked());
        refresh();
    });
    // Watching one button is enough: the two exclude each other, so this one toggles on every
    // switch between them.
    connect(use_account_, &QRadioButton::toggled, this, [this](bool on) {
        unclassified_->setEnabled(on);
        refresh();
    });
    refresh();
}

// Reads the form back into settings, the reverse of what the constructor does. Nothing is cached
// except the typed names, so the result matches the widgets at the moment of the call.
exports::JournalSettings JournalDialog::settings() const {
    exports::JournalSettings settings;
    const auto& formats = exports::journal_formats();
    // A box without a selection reports -1, which would become a huge number as an unsigned index.
    // The lower bound of 0 makes it the first entry; the column boxes below do the same.
    settings.format =
        formats[static_cast<std::size_t>(std::max(0, format_->currentIndex()))].format;
    settings.counter_account = counter_->text().trimmed().toStdString();
    settings.date_column = static_cast<std::size_t>(std::max(0, date_->currentIndex()));
    settings.description_column =
        static_cast<std::size_t>(std::max(0, description_->currentIndex()));
    if (memo_->currentIndex() > 0)
        settings.memo_column = static_cast<std::size_t>(memo_->currentIndex() - 1);
    // A blank account leaves the setting unset, which is also how the form stores the choice to
    // leave unclassified rows out.
    const std::string account = unclassified_->text().trimmed().toStdString();
    if (use_account_->isChecked() && !account.empty()) settings.unclassified_account = account;
    // NO_YEAR is a marker inside the dialog and must not leave it as a real year; the setting
    // stays unset instead.
    if (year_->value() != NO_YEAR) settings.year = year_->value();
    settings.private_share = private_share_->isChecked();
    for (const auto& [from, to] : names_typed_)
        if (!to.empty()) settings.account_names[from] = to;
    return settings;
}

// Adds the other statements to the settings. With the current dataset alone the list stays empty,
// whatever is ticked in the disabled table.
JournalChoice JournalDialog::choice() const {
    JournalChoice choice(settings());
    if (current_only_->isChecked()) return choice;
    for (int r = 0; r < datasets_->rowCount(); ++r) {
        const QTableWidgetItem* name = datasets_->item(r, 0);
        const QTableWidgetItem* counter = datasets_->item(r, 1);
        // Ticks count solely for the chosen statements. With three rows and the second ticked,
        // that choice adds one statement, while the choice of all adds three.
        if (!name || (chosen_datasets_->isChecked() && name->checkState() != Qt::Checked)) continue;
        // A blank counter account is passed on as an empty string; judging it is left to the
        // previewer.
        choice.others.push_back(
            {name->text().toStdString(),
             counter ? counter->text().trimmed().toStdString() : std::string()});
    }
    return choice;
}

void JournalDialog::show_unmapped(const std::vector<std::string>& accounts) {
    // An account whose name was typed stays listed, so the name can be changed again.
    std::vector<std::string> shown = accounts;
    // If the preview reports A, and the map holds names for A and B and an empty one for C, the
    // table lists A and B. Reported accounts come first, the others follow in the map's order.
    for (const auto& [account, name] : names_typed_)
        if (!name.empty() && std::find(shown.begin(), shown.end(), account) == shown.end())
            shown.push_back(account);
    // Placing items makes the table report changed cells, and that handler calls refresh(), which
    // comes back here. Without the blocker the two would call each other without end.
    const QSignalBlocker quiet(names_);
    names_->setRowCount(static_cast<int>(shown.size()));
    for (std::size_t r = 0; r < shown.size(); ++r) {
        auto* account = new QTableWidgetItem(qt_text(shown[r]));
        // The account is the key under which the typed name is stored, so the user must not change
        // it.
        account->setFlags(account->flags() & ~Qt::ItemIsEditable);
        names_->setItem(static_cast<int>(r), 0, account);
        auto typed = names_typed_.find(shown[r]);
        names_->setItem(static_cast<int>(r), 1,
                        new QTableWidgetItem(
                            qt_text(typed == names_typed_.end() ? std::string() : typed->second)));
    }
}

// Runs in full on each change, even on every letter typed, and directly in the window's thread, so
// the time the previewer takes is felt while typing.
void JournalDialog::refresh() {
    const JournalPreview preview = preview_(choice());
    // Clearing removes the old headings and cells but keeps the table's size, so the counts are
    // set anew before the cells are filled.
    table_->clear();
    table_->setColumnCount(static_cast<int>(preview.headings.size()));
    table_->setRowCount(static_cast<int>(preview.rows.size()));
    for (std::size_t c = 0; c < preview.headings.size(); ++c)
        table_->setHorizontalHeaderItem(static_cast<int>(c),
                                        new QTableWidgetItem(qt_text(preview.headings[c])));
    for (std::size_t r = 0; r < preview.rows.size(); ++r)
        for (std::size_t c = 0; c < preview.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(qt_text(preview.rows[r][c]));
            item->setTextAlignment(
                Qt::AlignVCenter |
                (static_cast<int>(c) == AMOUNT_COLUMN ? Qt::AlignRight : Qt::AlignLeft));
            table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    table_->resizeColumnsToContents();
    // Fitted columns get 16 pixels of extra room: one fitted to 84 ends up 100 wide.
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, table_->columnWidth(c) + 16);
    count_->setText(qt_text("書き出す仕訳: " + std::to_string(preview.entry_count) + "件"));
    left_out_->setText(
        preview.left_out.empty()
            ? QString("書き出さない行はありません")
            : qt_text("書き出さない行\n" + joined(preview.left_out, SHOWN_LEFT_OUT)));
    // Problems and notices differ in effect: any problem disables the export button below, while
    // notices are shown and leave it usable.
    problems_->setText(qt_text(joined(preview.problems)));
    problems_->setVisible(!preview.problems.empty());
    // Copied so that the request for a year can be put in front of the previewer's own notices.
    std::vector<std::string> notices = preview.notices;
    if (preview.needs_year)
        notices.insert(notices.begin(), "年のない日付があります。年を指定してください");
    notices_->setText(qt_text(joined(notices)));
    notices_->setVisible(!notices.empty());
    // Comes after the preview, since the previewer is what tells which accounts still lack a name
    // for these choices.
    show_unmapped(preview.unmapped_accounts);
    export_->setEnabled(preview.problems.empty());
}

}  // namespace moricca::app::gui
