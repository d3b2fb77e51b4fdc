// The window program.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "app/app_dir.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/qt_dialogs.hpp"
#include "app/moricca.hpp"

namespace {
bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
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
    using namespace moricca::app;
    gui::QtDialogs dialogs;
    Moricca app(executable_dir(), dialogs, Console{std::cout, std::cerr});
    gui::MainWindow window(app);
    dialogs.set_main_window(&window);
    window.place_on_screen();
    app.start_up();
    window.show();
    return application.exec();
}
