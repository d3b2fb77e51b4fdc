#pragma once
// The table of the window's keyboard shortcuts, gathered from its menus so that it
// always lists every one the window has.

#include <QDialog>
#include <QString>
#include <vector>

class QMenuBar;

namespace moricca::app::gui {

/// One shortcut: where the command is ("ファイル > プロジェクトを開く") and its keys.
struct ShortcutRow {
    QString command;
    QString keys;
};

/// Every shortcut of the menus under `bar`, in menu order, then the keys the sheet
/// handles itself.
std::vector<ShortcutRow> shortcut_rows(const QMenuBar* bar);

/// "キーボードショートカット": a read-only table of `rows`.
class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    ShortcutsDialog(const std::vector<ShortcutRow>& rows, QWidget* parent = nullptr);
};

}  // namespace moricca::app::gui
