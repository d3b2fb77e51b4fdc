#include "rules/symbols.hpp"

#include <optional>

#include "text/unicode.hpp"

namespace moricca::rules {

namespace {
std::optional<std::string_view> section_group(std::string_view line) {
    if (line == "[支出]") return KAMOKU_TYPE_EXPENSE;
    if (line == "[収入]") return KAMOKU_TYPE_INCOME;
    if (line == "[集計外]") return KAMOKU_TYPE_EXCLUDED;
    if (line == "[未分類]") return KAMOKU_TYPE_UNCLASSIFIED;
    return std::nullopt;
}
}  // namespace

SymbolFile parse_symbol_file(std::string_view text) {
    SymbolFile file;
    std::optional<std::string_view> group;
    for (std::string_view raw : text::split_lines(text)) {
        std::string_view line = text::strip(raw);
        if (line.empty() || line.front() == '#') continue;
        if (auto section = section_group(line)) {
            group = section;
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = text::strip(line.substr(0, equals));
        file.symbols.set(name, std::string(text::strip(line.substr(equals + 1))));
        if (group) file.types.set(name, std::string(*group));
    }
    return file;
}

bool is_income_kamoku(const TypeTable& types, std::string_view kamoku_name) {
    const std::string* group = types.find(kamoku_name);
    return group && *group == KAMOKU_TYPE_INCOME;
}

std::size_t count_of_type(const TypeTable& types, std::string_view group) {
    std::size_t count = 0;
    for (const auto& [name, type] : types)
        if (type == group) ++count;
    return count;
}

}  // namespace moricca::rules
