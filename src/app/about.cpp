#include "app/about.hpp"

#include <array>

#ifndef MORICCA_VERSION
#error "MORICCA_VERSION is set by the build"
#endif

namespace moricca::app {

std::string_view version() { return MORICCA_VERSION; }

std::string build_date() {
    // __DATE__ reads "Dec  8 2026".
    static constexpr std::array<std::string_view, 12> MONTHS = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string_view date = __DATE__;
    std::size_t month = 0;
    while (month < MONTHS.size() && MONTHS[month] != date.substr(0, 3)) ++month;
    std::string day(date.substr(4, 2));
    if (day[0] == ' ') day[0] = '0';
    const std::string number = std::to_string(month + 1);
    return std::string(date.substr(7, 4)) + "-" + (month + 1 < 10 ? "0" : "") + number + "-" + day;
}

const std::vector<ShippedLibrary>& shipped_libraries() {
    static const std::vector<ShippedLibrary> LIBRARIES = {
        {"Qt", "LGPLv3"},
        {"ICU", "Unicode ライセンス"},
        {"nlohmann json", "MIT ライセンス"},
        {"libcurl", "curl ライセンス"},
        {"OpenSSL", "Apache License 2.0"},
    };
    return LIBRARIES;
}

std::string about_text() {
    std::string text = "Moricca バージョン " + std::string(version()) + "\n";
    text += "ビルド日: " + build_date() + "\n";
    // No licence has been chosen for the program itself yet.
    text += "ライセンス: 未定\n\n";
    text += "同梱のライブラリ:\n";
    for (const ShippedLibrary& library : shipped_libraries())
        text += std::string(library.name) + ": " + std::string(library.licence) + "\n";
    return text;
}

}  // namespace moricca::app
