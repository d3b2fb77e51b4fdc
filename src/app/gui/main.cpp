// The window program.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "app/app_dir.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/qt_dialogs.hpp"
#include "app/gui/translations.hpp"
#include "app/moricca.hpp"

namespace {
bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A display server, or a platform plugin that needs none (offscreen, vnc, ...).
bool has_display() {
    if (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) return true;
    if (!is_set("QT_QPA_PLATFORM")) return false;
    std::string_view platform = std::getenv("QT_QPA_PLATFORM");
    return !platform.starts_with("xcb") && !platform.starts_with("wayland");
}
}  // namespace

int main(int argc, char** argv) {
    if (!has_display()) {
        std::cerr << "No display found: start it under a virtual display with "
                     "'xvfb-run -a scripts/moricca.sh run'."
                  << std::endl;
        return 1;
    }
    QApplication application(argc, argv);
    moricca::app::gui::install_japanese_translations(application);
    using namespace moricca::app;
    gui::QtDialogs dialogs;
    Moricca app(executable_dir(), Console{std::cout, std::cerr});
    Commands commands(app, dialogs);
    gui::MainWindow window(commands);
    // The recent list is kept between runs in the user's settings.
    QSettings settings("Moricca", "Moricca");
    std::vector<std::filesystem::path> recent;
    for (const QString& entry : settings.value("recent_projects").toStringList())
        recent.emplace_back(QFile::encodeName(entry).toStdString());
    app.set_recent_projects(recent);
    window.keep_recent_projects_with([&settings](const std::vector<std::filesystem::path>& list) {
        QStringList entries;
        for (const auto& path : list) entries.push_back(QFile::decodeName(path.c_str()));
        settings.setValue("recent_projects", entries);
    });
    dialogs.set_main_window(&window);
    window.place_on_screen();
    commands.start_up();
    window.show();
    return application.exec();
}
