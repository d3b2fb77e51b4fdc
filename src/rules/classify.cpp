#include "rules/classify.hpp"

#include "rules/normalise.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

const std::vector<std::string> SHOP_KEYWORDS_DEFAULT = {"摘要",   "適用",   "入出金内容", "店名",
                                                        "利用先", "取引先", "内容"};

const SymbolTable& kamoku_symbols_default() {
    static const SymbolTable table = [] {
        // Code points spelled out: several symbols differ from look-alikes only by a
        // variation selector or a joiner.
        static const char* const entries[][2] = {
            {"研究資料費", "\U0001F4D6"},
            {"支払手数料", "\U0001F4B8"},
            {"人件費", "\U0001F464"},
            {"通信費", "\U0001F4E1"},
            {"水道光熱費", "\U0001F4A7"},
            {"医療費", "\U0001F48A"},
            {"食費", "\U0001F374"},
            {"接待交際費", "\U0001F37A"},
            {"雑費", "\U0001F9FE"},
            {"保険料", "\U0001F6E1"},
            {"旅費交通費", "\U0001F683"},
            {"地代家賃", "\U0001F3E0"},
            {"銀行引落", "\U0001F3E6"},
            {"消耗品費", "\U0001F58A"},
            {"荷造費", "\U0001F4E6"},
            {"事務用品費", "\U0001F4CE"},
            {"広告宣伝費", "\U0001F4E3"},
            {"修繕費", "\U0001F527"},
            {"車両費", "\U0001F698"},
            {"燃料費", "\u26FD"},
            {"教育研修費", "\U0001F468\u200D\U0001F3EB"},
            {"福利厚生費", "\U0001F389"},
            {"税金", "\U0001F4B2"},
            {"図書費", "\U0001F4D6"},
            {"会議費", "\U0001F91D"},
            {"賃借料", "\U0001F3E0"},
            {"外注費", "\u2699\uFE0F"},
            {"システム利用料", "\U0001F4BB"},
            {"カード引落", "\u30FB"},
            {"集計外", "\u30FB"},
            {"事業主貸", "\u30FB"},
            {"売上高", "\U0001F4B0"},
            {"雑収入", "\U0001F4A1"},
            {"補助金", "\U0001F4B5"},
            {"支払利息", "\U0001F4B0"},
            {"事業主借", "\u30FB"},
            {"未分類", "\u2753"},
        };
        SymbolTable symbols;
        for (const auto& [account, symbol] : entries) symbols.set(account, symbol);
        return symbols;
    }();
    return table;
}

ShopColumns::ShopColumns(const std::vector<std::string>& headers,
                         const std::vector<std::string>& shop_keywords)
    : rank_(headers.size(), NOT_TRIED) {
    // A column that matches several keywords is tried at its first place; trying it
    // again later would find the same empty cell.
    for (const auto& keyword : shop_keywords)
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (rank_[i] == NOT_TRIED && headers[i].find(keyword) != std::string::npos) {
                rank_[i] = candidates_.size();
                candidates_.push_back(i);
            }
}

namespace {
// The first cell with visible content, when no keyword column has a filled cell.
std::string_view first_visible_cell(const statements::Table& data, std::size_t row) {
    for (std::size_t column = 0; column < data.cell_count(row); ++column) {
        std::string_view cell = data.cell(row, column);
        if (!text::is_blank(cell)) return cell;
    }
    return {};
}
}  // namespace

std::string_view ShopColumns::shop_name(const statements::Table& data, std::size_t row) const {
    std::size_t cells = data.cell_count(row);
    if (cells < candidates_.size()) {
        // A short row under a wide header: the row's own cells are fewer than the
        // columns to try, so look at those and take the one tried first.
        std::size_t best = NOT_TRIED;
        std::size_t column = 0;
        for (std::size_t c = 0; c < cells && c < rank_.size(); ++c)
            if (rank_[c] < best && !data.cell(row, c).empty()) {
                best = rank_[c];
                column = c;
            }
        if (best != NOT_TRIED) return data.cell(row, column);
    } else {
        for (std::size_t c : candidates_) {
            if (c >= cells) continue;
            std::string_view cell = data.cell(row, c);
            if (!cell.empty()) return cell;
        }
    }
    return first_visible_cell(data, row);
}

std::string_view get_shop_name_from_row(const statements::Table& data, std::size_t row,
                                        const std::vector<std::string>& headers,
                                        const std::vector<std::string>& shop_keywords) {
    std::size_t cells = data.cell_count(row);
    for (const auto& keyword : shop_keywords) {
        for (std::size_t column = 0; column < headers.size() && column < cells; ++column) {
            if (headers[column].find(keyword) == std::string::npos) continue;
            std::string_view cell = data.cell(row, column);
            if (!cell.empty()) return cell;
        }
    }
    return first_visible_cell(data, row);
}

std::string normalise_shop_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    detail::for_each_kept_byte(text, [&](unsigned char c) { out += static_cast<char>(c); });
    return out;
}

std::string_view classify_shop(const RuleSet& rules, std::string_view shop_name) {
    if (shop_name.empty()) return UNCLASSIFIED;
    const std::string name = normalise_shop_name(shop_name);
    std::string pattern;
    for (const auto& [account, patterns] : rules) {
        for (const auto& raw : patterns) {
            pattern.clear();
            detail::for_each_kept_byte(raw,
                                       [&](unsigned char c) { pattern += static_cast<char>(c); });
            if (pattern.empty() || name.empty()) continue;
            if (name.find(pattern) != std::string::npos || pattern.find(name) != std::string::npos)
                return account;
        }
    }
    return UNCLASSIFIED;
}

std::string format_kamoku_with_symbol(const SymbolTable& symbols, std::string_view kamoku) {
    const std::string* symbol = symbols.find(kamoku);
    if (!symbol || symbol->empty() || kamoku == UNCLASSIFIED) return std::string(kamoku);
    std::string shown = *symbol;
    shown += ' ';
    shown += kamoku;
    return shown;
}

}  // namespace moricca::rules
