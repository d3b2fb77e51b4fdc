#pragma once
// Coloured buttons and backgrounds shared by the window and the program's dialogs.

class QPushButton;
class QString;
class QWidget;

namespace moricca::widgets {

/// Background of the button that goes ahead (追加, 読み込む, エクスポート, 保存 ...).
inline constexpr const char* ACCEPT_BACKGROUND = "#27ae60";
/// Background of the button that closes or cancels.
inline constexpr const char* DISMISS_BACKGROUND = "#95a5a6";

/// A flat button with white text on `background`, lighter under the pointer,
/// darker while pressed and grey while disabled; `padding` as in a style sheet
/// ("vertical horizontal").
QPushButton* coloured_button(const QString& text, const char* background,
                             const char* padding = "5px 10px");

/// Paints `widget`'s background in `colour`.
void fill_background(QWidget* widget, const char* colour);

}  // namespace moricca::widgets
