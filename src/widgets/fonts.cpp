#include "widgets/fonts.hpp"

#include <QFontMetrics>
#include <QStringList>

namespace moricca::widgets {

QFont arial(int point_size, bool bold) {
    QFont font;
    // Naming "Arial" itself makes fontconfig pick the emoji font for digits.
    font.setFamilies(QStringList{"Liberation Sans", "Noto Color Emoji"});
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

int char_width(const QFont& font, int chars) {
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * chars;
}

}  // namespace moricca::widgets
