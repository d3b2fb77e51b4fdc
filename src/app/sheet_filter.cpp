#include "app/sheet_filter.hpp"

namespace moricca::app {

std::vector<std::size_t> unclassified_rows(const Sheet& sheet) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < sheet.row_count(); ++row)
        if (sheet.row_unclassified(row)) rows.push_back(row);
    return rows;
}

void filter_unclassified(Sheet& sheet, bool only_unclassified) {
    sheet.filtered = only_unclassified && sheet.dataset;
    sheet.shown = sheet.filtered ? unclassified_rows(sheet) : std::vector<std::size_t>{};
}

std::string sheet_status(const std::string& name, const Sheet& sheet) {
    std::string text = "「" + name + "」を表示中 (" + std::to_string(sheet.row_count()) + "行, " +
                       std::to_string(sheet.classified) + "行分類済み)";
    if (sheet.filtered) text += " — 未分類のみ表示: " + std::to_string(sheet.shown.size()) + "行";
    return text;
}

}  // namespace moricca::app
