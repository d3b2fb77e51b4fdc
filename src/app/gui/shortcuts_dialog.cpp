#include "app/gui/shortcuts_dialog.hpp"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace moricca::app::gui {

namespace {

// The visible name of an action, without the "&" that marks its mnemonic.
QString plain(const QAction* action) {
    QString text = action->text();
    text.remove('&');
    return text;
}

void collect(const QList<QAction*>& actions, const QString& path, std::vector<ShortcutRow>& rows) {
    for (const QAction* action : actions) {
        if (action->isSeparator()) continue;
        const QString here = path.isEmpty() ? plain(action) : path + " > " + plain(action);
        if (const QMenu* menu = action->menu()) {
            collect(menu->actions(), here, rows);
            continue;
        }
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        if (!keys.isEmpty()) rows.push_back({here, keys.join("、")});
    }
}

}  // namespace

std::vector<ShortcutRow> shortcut_rows(const QMenuBar* bar) {
    std::vector<ShortcutRow> rows;
    collect(bar->actions(), {}, rows);
    rows.push_back({"シート > セルの編集を確定", "Enter"});
    return rows;
}

ShortcutsDialog::ShortcutsDialog(const std::vector<ShortcutRow>& rows, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("キーボードショートカット");
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    table->setObjectName("shortcut_table");
    table->setHorizontalHeaderLabels({"操作", "キー"});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows[row].command));
        table->setItem(row, 1, new QTableWidgetItem(rows[row].keys));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(480, 420);
}

}  // namespace moricca::app::gui
