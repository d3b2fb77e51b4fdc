#include "widgets/colours.hpp"

#include <QColor>
#include <QPalette>
#include <QPushButton>
#include <QString>

namespace moricca::widgets {

namespace {
// A button that cannot be pressed looks it: grey, whatever its colour.
constexpr const char* DISABLED_BACKGROUND = "#bdc3c7";
constexpr const char* DISABLED_TEXT = "#f4f6f6";
}  // namespace

QPushButton* coloured_button(const QString& text, const char* background, const char* padding) {
    auto* button = new QPushButton(text);
    QColor colour(background);
    button->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border: none;"
                                  " padding: %4; }"
                                  " QPushButton:hover { background-color: %2; }"
                                  " QPushButton:pressed { background-color: %3; }"
                                  " QPushButton:disabled { background-color: %5; color: %6; }")
                              .arg(colour.name(), colour.lighter(110).name(),
                                   colour.darker(115).name(), QString(padding), DISABLED_BACKGROUND,
                                   DISABLED_TEXT));
    // A dialog's Return key must not press a coloured button on its own.
    button->setAutoDefault(false);
    return button;
}

void fill_background(QWidget* widget, const char* colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace moricca::widgets
