#pragma once
// Qt's own texts (standard buttons, file dialogs) in Japanese.

class QCoreApplication;

namespace moricca::app::gui {

/// Installs Qt's Japanese translations into `application`; false when the translation
/// files are not installed (the standard texts then stay English).
bool install_japanese_translations(QCoreApplication& application);

}  // namespace moricca::app::gui
