// Definition-file loaders, the reload command and the classification helpers.
#include <ostream>
#include <system_error>
#include <unordered_set>

#include "app/moricca.hpp"
#include "rules/classify.hpp"
#include "rules/key_file.hpp"
#include "rules/keywords.hpp"
#include "rules/rule_file.hpp"
#include "rules/symbols.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::app {

namespace {

// A missing file is not an error; anything else (a folder, no permission) is left
// to the read, which reports it.
bool is_absent(const std::filesystem::path& path) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    return status.type() == std::filesystem::file_type::not_found;
}

std::filesystem::path definition_file(const Moricca& app, std::string_view name) {
    return app.app_base_dir / std::string(name);
}

// The detail of a failed read, on the error stream.
void write_trace(std::ostream& err, const char* where, const std::exception& e) {
    err << "error in " << where << ": " << e.what() << std::endl;
}

// The text of a failed key-file read, with every key value the file's bytes hold
// and every key in use replaced by "***", so that no key reaches a message.
std::string key_free_error(const text::FileError& e, const std::filesystem::path& path,
                           const rules::ApiKeys& keys) {
    std::string bytes;
    try {
        bytes = text::read_file(path);
    } catch (const text::FileError&) {
        // Nothing could be read, so the message cannot hold anything from the file.
    }
    bytes += "\n" + std::string(rules::OPENAI_KEY_PREFIX) + keys.openai;
    bytes += "\n" + std::string(rules::GEMINI_KEY_PREFIX) + keys.gemini;
    return rules::redact_keys(e.what(), bytes);
}

}  // namespace

void Moricca::load_kamoku_symbols() {
    const auto path = definition_file(*this, rules::SYMBOL_FILE_NAME);
    auto use_defaults = [&] {
        KAMOKU_SYMBOLS = rules::kamoku_symbols_default();
        KAMOKU_TYPES.clear();
    };
    if (is_absent(path)) {
        console().out << "警告: " << path.string()
                      << " が見つかりません。デフォルト値を使用します。" << std::endl;
        use_defaults();
        return;
    }
    rules::SymbolFile file;
    try {
        file = rules::parse_symbol_file(text::read_utf8_file(path));
    } catch (const text::FileError& e) {
        console().out << "kamokuset.txtの読み込みエラー: " << e.what() << std::endl;
        console().out << "デフォルト値を使用します。" << std::endl;
        write_trace(console().err, "load_kamoku_symbols", e);
        use_defaults();
        return;
    }
    KAMOKU_SYMBOLS = std::move(file.symbols);
    KAMOKU_TYPES = std::move(file.types);
    console().out << "科目シンボルを読み込みました: " << KAMOKU_SYMBOLS.size() << "科目"
                  << std::endl;
    console().out << "科目タイプ: "
                  << rules::count_of_type(KAMOKU_TYPES, rules::KAMOKU_TYPE_EXPENSE) << "支出, "
                  << rules::count_of_type(KAMOKU_TYPES, rules::KAMOKU_TYPE_INCOME) << "収入, "
                  << rules::count_of_type(KAMOKU_TYPES, rules::KAMOKU_TYPE_EXCLUDED) << "集計外"
                  << std::endl;
}

void Moricca::load_kamoku_file() {
    kamoku_data.clear();
    const auto path = definition_file(*this, rules::RULE_FILE_NAME);
    if (is_absent(path)) {
        console().out << "警告: " << path.string() << " が見つかりません" << std::endl;
        return;
    }
    try {
        kamoku_data = rules::read_rule_file(path);
    } catch (const text::FileError& e) {
        console().out << "kamoku.txtの読み込みエラー: " << e.what() << std::endl;
        write_trace(console().err, "load_kamoku_file", e);
        return;
    }
    console().out << "科目データを読み込みました: " << kamoku_data.size() << "科目, "
                  << rules::pattern_count(kamoku_data) << "店舗" << std::endl;
}

void Moricca::load_key_file() {
    const auto path = definition_file(*this, rules::KEY_FILE_NAME);
    if (is_absent(path)) {
        set_status("key.txtが見つかりません", COLOUR_ERROR);
        return;
    }
    // The whole file is read and checked before any line is looked at, so a read
    // or decoding failure comes before the first line: no key changes then.
    std::string content;
    try {
        content = text::read_utf8_file(path);
    } catch (const text::FileError& e) {
        const std::string error = key_free_error(e, path, api_keys);
        dialogs().error("key.txtの読み込みに失敗: " + error);
        set_status("key.txtの読み込みエラー: " + error, COLOUR_ERROR);
        return;
    }
    rules::apply_key_file(content, api_keys);
    if (!api_keys.openai.empty() || !api_keys.gemini.empty())
        set_status("APIキーを読み込みました", COLOUR_SUCCESS);
    else
        set_status("key.txtに有効なAPIキーが見つかりませんでした", COLOUR_NOTICE);
}

void Moricca::load_shop_keywords() {
    const auto path = definition_file(*this, rules::SHOP_KEYWORD_FILE_NAME);
    if (is_absent(path)) {
        console().out << "情報: " << path.string()
                      << " が見つかりません。デフォルトの店名キーワードを使用します。" << std::endl;
        shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
        return;
    }
    std::vector<std::string> keywords;
    try {
        keywords = rules::parse_shop_keywords(text::read_utf8_file(path));
    } catch (const text::FileError& e) {
        console().out << "shop_keywords.txtの読み込みエラー: " << e.what() << std::endl;
        dialogs().error(std::string("shop_keywords.txtの読み込みに失敗: ") + e.what());
        shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
        return;
    }
    if (keywords.empty()) {
        console().out << "警告: shop_keywords.txt は空です。デフォルト値を使用します。"
                      << std::endl;
        shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
        return;
    }
    shop_keywords = std::move(keywords);
    console().out << "shop_keywords.txtから " << shop_keywords.size()
                  << " 個のキーワードを読み込みました: "
                  << rules::format_keyword_list(shop_keywords) << std::endl;
    set_status("店名キーワード(shop_keywords.txt)を読み込みました", COLOUR_SUCCESS);
}

void Moricca::load_totalling_keywords() {
    const auto path = definition_file(*this, rules::TOTALLING_FILE_NAME);
    if (is_absent(path)) {
        console().out << "情報: " << path.string()
                      << " が見つかりません。デフォルトの集計キーワードを使用します。" << std::endl;
        payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
        income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
        return;
    }
    rules::TotallingKeywords keywords;
    try {
        keywords = rules::parse_totalling_keywords(text::read_utf8_file(path));
    } catch (const text::FileError& e) {
        console().out << "totalling.txtの読み込みエラー: " << e.what() << std::endl;
        dialogs().error(std::string("totalling.txtの読み込みに失敗: ") + e.what());
        payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
        income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
        return;
    }
    const bool found_payment = !keywords.payment.empty();
    const bool found_income = !keywords.income.empty();
    if (found_payment) {
        payment_keywords = std::move(keywords.payment);
        console().out << "totalling.txtから " << payment_keywords.size()
                      << " 個の支出キーワードを読み込みました: "
                      << rules::format_keyword_list(payment_keywords) << std::endl;
    } else {
        console().out
            << "totalling.txtに[支出]キーワードが見つかりません。デフォルト値を使用します。"
            << std::endl;
        payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
    }
    if (found_income) {
        income_keywords = std::move(keywords.income);
        console().out << "totalling.txtから " << income_keywords.size()
                      << " 個の収入キーワードを読み込みました: "
                      << rules::format_keyword_list(income_keywords) << std::endl;
    } else {
        console().out
            << "totalling.txtに[収入]キーワードが見つかりません。デフォルト値を使用します。"
            << std::endl;
        income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
    }
    if (found_payment || found_income)
        set_status("集計キーワード(totalling.txt)を読み込みました", COLOUR_SUCCESS);
}

void Moricca::reload_definition_files() {
    console().out << "定義ファイルを再読み込みします..." << std::endl;
    load_shop_keywords();
    load_totalling_keywords();
    load_kamoku_symbols();
    load_kamoku_file();
    set_status("定義ファイル (keywords, totalling, kamoku) を再読み込みしました", COLOUR_SUCCESS);
    if (current_dataset) render_table();
}

std::string Moricca::_get_shop_name_from_row(const datasets::Table& data, std::size_t row,
                                             const std::vector<std::string>& headers) const {
    return std::string(rules::get_shop_name_from_row(data, row, headers, shop_keywords));
}

std::string Moricca::classify_shop(std::string_view shop_name) const {
    return std::string(rules::classify_shop(kamoku_data, shop_name));
}

std::string Moricca::_format_kamoku_with_symbol(std::string_view kamoku) const {
    return rules::format_kamoku_with_symbol(KAMOKU_SYMBOLS, kamoku);
}

std::vector<std::string> Moricca::extract_unclassified_shops() const {
    if (!current_dataset || current_dataset->empty()) return {};
    const datasets::Dataset* record = datasets.find(*current_dataset);
    if (!record) return {};
    const rules::ShopColumns columns(record->headers, shop_keywords);
    const rules::Classifier classifier(kamoku_data);
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> shops;
    for (std::size_t row = 0; row < record->data.row_count(); ++row) {
        std::string_view shop = columns.shop_name(record->data, row);
        if (shop.empty() || seen.contains(shop)) continue;
        seen.insert(shop);
        if (classifier.classify(shop) == rules::UNCLASSIFIED) shops.emplace_back(shop);
    }
    return shops;
}

bool Moricca::is_income_kamoku(std::string_view kamoku_name) const {
    return rules::is_income_kamoku(KAMOKU_TYPES, kamoku_name);
}

}  // namespace moricca::app
