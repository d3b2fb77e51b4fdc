#include "ai/declined.hpp"

#include <system_error>
#include <unordered_set>

#include "text/file_lock.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {

constexpr std::string_view HEADER =
    "# "
    "AI分類の確認で見送った店舗です。次からの確認では「前回見送り」としてチェックなしで表示されます"
    "。\n"
    "# 1行に1店舗: 日付<TAB>モデル<TAB>提案された科目<TAB>店名 (行を消すとその店舗を忘れます)\n";

// A field as one line can hold it: line breaks, and tabs but in the last field,
// become spaces.
std::string one_field(std::string_view s, bool last = false) {
    std::string out(text::strip(s));
    for (char& c : out)
        if ((c == '\t' && !last) || c == '\n' || c == '\r') c = ' ';
    return out;
}

std::filesystem::path file_in(const std::filesystem::path& dir) {
    return dir / std::string(DECLINED_FILE_NAME);
}

void write_list(const std::filesystem::path& path, const DeclinedShops& shops) {
    text::write_file_atomic(path, text::to_platform_line_ends(declined_shops_text(shops)));
}

}  // namespace

DeclinedShops parse_declined_shops(std::string_view text) {
    DeclinedShops shops;
    for (std::string_view line : text::split_lines(text::skip_bom(text))) {
        std::string_view stripped = text::strip(line);
        if (stripped.empty() || stripped.starts_with('#')) continue;
        std::string_view fields[3];
        std::string_view rest = line;
        bool complete = true;
        for (std::string_view& field : fields) {
            std::size_t tab = rest.find('\t');
            if (tab == std::string_view::npos) {
                complete = false;
                break;
            }
            field = text::strip(rest.substr(0, tab));
            rest.remove_prefix(tab + 1);
        }
        std::string_view shop = text::strip(rest);
        if (!complete || shop.empty()) continue;
        shops.set(shop, {std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    }
    return shops;
}

std::string declined_shops_text(const DeclinedShops& shops) {
    std::string out(HEADER);
    for (const auto& [shop, entry] : shops)
        out += one_field(entry.date) + "\t" + one_field(entry.model) + "\t" +
               one_field(entry.account) + "\t" + one_field(shop, true) + "\n";
    return out;
}

DeclinedShops read_declined_shops(const std::filesystem::path& dir) {
    const std::filesystem::path path = file_in(dir);
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() ==
        std::filesystem::file_type::not_found)
        return {};
    return parse_declined_shops(text::read_utf8_regular_file(path));
}

void update_declined_shops(const std::filesystem::path& dir, const DeclinedShops& declined,
                           const std::vector<std::string>& approved) {
    const std::filesystem::path path = file_in(dir);
    std::error_code error;
    const bool exists = std::filesystem::symlink_status(path, error).type() !=
                        std::filesystem::file_type::not_found;
    if (declined.empty() && !exists) return;
    const text::FileLock lock(path);
    const DeclinedShops before = read_declined_shops(dir);
    std::unordered_set<std::string_view> now_rules;
    for (const std::string& shop : approved) now_rules.insert(text::strip(shop));
    DeclinedShops after;
    auto keep = [&](std::string_view shop, const DeclinedShop& entry) {
        if (!now_rules.contains(shop)) after.set(shop, entry);
    };
    for (const auto& [shop, entry] : before) keep(shop, entry);
    for (const auto& [shop, entry] : declined) keep(text::strip(shop), entry);
    if (after == before) return;
    write_list(path, after);
}

std::size_t forget_declined_shops(const std::filesystem::path& dir) {
    const std::filesystem::path path = file_in(dir);
    const text::FileLock lock(path);
    const DeclinedShops before = read_declined_shops(dir);
    if (before.empty()) return 0;
    write_list(path, {});
    return before.size();
}

}  // namespace moricca::ai
