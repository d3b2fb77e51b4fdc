#pragma once
// The fonts the window names "Arial".

#include <QFont>

namespace moricca::widgets {

/// "Arial" at `point_size`: Liberation Sans (its metric twin) first and the colour
/// emoji font for the account symbols; Japanese falls back to the CJK fonts.
QFont arial(int point_size, bool bold = false);

/// Width in pixels of `chars` average characters of `font` (the "0" digit, as
/// character widths of widgets are measured).
int char_width(const QFont& font, int chars);

}  // namespace moricca::widgets
