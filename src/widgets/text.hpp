#pragma once
// Turning the core's UTF-8 texts into Qt's.

#include <QString>
#include <string>
#include <string_view>

namespace moricca::widgets {

/// A UTF-8 text as a QString.
inline QString qt_text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

/// A text for a label that would read '&' as a shortcut marker: every '&' doubled.
inline QString literal_label(std::string_view s) { return qt_text(s).replace('&', "&&"); }

}  // namespace moricca::widgets
