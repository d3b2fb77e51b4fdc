// The window program.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string_view>

#include "app/app_dir.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/qt_dialogs.hpp"
#include "app/gui/translations.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"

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
    // So is the counter account of the journal export, per company: a flat list of
    // company and account pairs, since a company may hold characters keys may not.
    std::map<std::string, std::string> counters;
    const QStringList pairs = settings.value("journal_counters").toStringList();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        counters[pairs[i].toStdString()] = pairs[i + 1].toStdString();
    app.set_journal_counters(std::move(counters));
    app.keep_journal_counters_with([&settings](const std::map<std::string, std::string>& list) {
        QStringList entries;
        for (const auto& [company, account] : list)
            entries << QString::fromStdString(company) << QString::fromStdString(account);
        settings.setValue("journal_counters", entries);
    });
    // So are the folders file dialogs last used, per kind of file.
    FileFolders& folders = app.file_folders();
    folders.set_home(QFile::encodeName(QDir::homePath()).toStdString());
    for (FileKind kind : FILE_KINDS) {
        const QString key =
            "folders/" + QString::fromUtf8(file_kind_key(kind).data(), file_kind_key(kind).size());
        std::vector<std::filesystem::path> list;
        for (const QString& entry : settings.value(key).toStringList())
            list.emplace_back(QFile::encodeName(entry).toStdString());
        folders.set_recent(kind, std::move(list));
    }
    folders.keep_with([&settings](FileKind kind, const std::vector<std::filesystem::path>& list) {
        QStringList entries;
        for (const auto& path : list) entries.push_back(QFile::decodeName(path.c_str()));
        settings.setValue(
            "folders/" + QString::fromUtf8(file_kind_key(kind).data(), file_kind_key(kind).size()),
            entries);
    });
    dialogs.set_main_window(&window);
    window.place_on_screen();
    commands.start_up();
    window.show();
    // A project file named on the command line (a file manager's double click) opens
    // once the window is up, so its reports have the window to belong to.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) {
        std::filesystem::path project(QFile::encodeName(arguments.at(1)).toStdString());
        QTimer::singleShot(0, &window, [&commands, project] {
            try {
                commands.open_project_named(project);
            } catch (const std::exception& e) {
                std::cerr << "コマンド「プロジェクトを開く」でエラー: " << reason(e) << std::endl;
            }
        });
    }
    return application.exec();
}
