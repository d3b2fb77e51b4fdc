// Definition-file loaders, the reload command and the classification helpers.
#include <ostream>
#include <system_error>
#include <unordered_set>

#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "rules/classify.hpp"
#include "rules/key_file.hpp"
#include "rules/keywords.hpp"
#include "rules/rule_file.hpp"
#include "rules/symbols.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::app {

namespace {

// What reading one definition file gave.
struct DefinitionText {
    // Tells which string below is filled; absent leaves both empty.
    enum class Kind { absent, read, failed } kind;
    std::string text;   ///< the file's text (byte-order mark removed), when read
    std::string error;  ///< the reason, when it failed
};

// A missing file is not an error; anything else (a folder, no permission, not
// UTF-8) is a failure with its reason.
DefinitionText read_definition_file(const std::filesystem::path& path) {
    std::error_code error;
    // The error code keeps status() from throwing and is not read itself. A failure other than a
    // missing file, such as a folder that may not be entered, does not give not_found and goes on
    // to the read, which reports the reason.
    auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return {DefinitionText::Kind::absent, {}, {}};
    try {
        return {DefinitionText::Kind::read, text::read_utf8_regular_file(path), {}};
    } catch (const text::FileError& e) {
        // Only FileError becomes a result; other exceptions, such as std::bad_alloc, pass on to
        // the caller.
        return {DefinitionText::Kind::failed, {}, reason(e)};
    }
}

// The detail of a failed read, on the error stream.
void write_trace(std::ostream& err, const char* where, const std::string& error) {
    err << "error in " << where << ": " << error << std::endl;
}

// `error` with every key value the file's bytes hold and every key in use replaced
// by "***", so that no key reaches a message even through the file's path.
std::string key_free_error(const std::string& error, const std::filesystem::path& path,
                           const rules::ApiKeys& keys) {
    std::string bytes;
    try {
        // Reads the raw bytes without a UTF-8 check, because bad encoding may be the very error
        // being reported and a checked read would fail on it again.
        bytes = text::read_regular_file(path);
    } catch (const text::FileError&) {
        // Nothing could be read, so the message cannot hold anything from the file.
    }
    // The keys in use are added as lines of prefix and value, so redact_keys() receives them in
    // one text with the file's own content. The leading newline keeps them apart from a last line
    // that has no line end.
    bytes += "\n" + std::string(rules::OPENAI_KEY_PREFIX) + keys.openai;
    bytes += "\n" + std::string(rules::GEMINI_KEY_PREFIX) + keys.gemini;
    bytes += "\n" + std::string(rules::LOCAL_KEY_PREFIX) + keys.local;
    return rules::redact_keys(error, bytes);
}

}  // namespace

// Puts the built-in values in place, then lets each loader replace its own part. A loader that
// fails does not stop the next, and the messages come back in loading order for the caller to
// show.
std::vector<Message> Moricca::load_definition_files() {
    std::vector<Message> messages;
    // An outcome without a message, such as a missing optional file, adds nothing to the list.
    auto keep = [&messages](const Outcome& outcome) {
        if (outcome.message) messages.push_back(*outcome.message);
    };
    load_kamoku_symbols();
    state_.kamoku_data.clear();
    state_.shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
    state_.payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
    state_.income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
    // This loader and load_kamoku_symbols() return no outcome; their failures go to the console
    // and never become a message box.
    load_kamoku_file();
    keep(load_key_file());
    // The key file may name a local model for the AI selector.
    notify(&ViewListener::ai_models_changed);
    keep(load_shop_keywords());
    keep(load_totalling_keywords());
    return messages;
}

// Replaces symbols and types together on every path, so the two tables always come from the same
// source.
void Moricca::load_kamoku_symbols() {
    const auto path = state_.app_base_dir / std::string(rules::SYMBOL_FILE_NAME);
    // The built-in symbols come without types, so types left from an earlier load must go too.
    auto use_defaults = [this] {
        state_.KAMOKU_SYMBOLS = rules::kamoku_symbols_default();
        state_.KAMOKU_TYPES.clear();
    };
    DefinitionText file = read_definition_file(path);
    if (file.kind == DefinitionText::Kind::absent) {
        console_.out << "警告: " << path.string() << " が見つかりません。デフォルト値を使用します。"
                     << std::endl;
        use_defaults();
        return;
    }
    // The user's notice goes to the output stream, and the same reason goes to the error stream
    // with the name of the loader.
    if (file.kind == DefinitionText::Kind::failed) {
        console_.out << "kamokuset.txtの読み込みエラー: " << file.error << std::endl;
        console_.out << "デフォルト値を使用します。" << std::endl;
        write_trace(console_.err, "load_kamoku_symbols", file.error);
        use_defaults();
        return;
    }
    rules::SymbolFile symbols = rules::parse_symbol_file(file.text);
    state_.KAMOKU_SYMBOLS = std::move(symbols.symbols);
    state_.KAMOKU_TYPES = std::move(symbols.types);
    // Bound after the move above, so the counts below describe the table now in use.
    const rules::TypeTable& types = state_.KAMOKU_TYPES;
    console_.out << "科目シンボルを読み込みました: " << state_.KAMOKU_SYMBOLS.size() << "科目"
                 << std::endl;
    console_.out << "科目タイプ: " << rules::count_of_type(types, rules::KAMOKU_TYPE_EXPENSE)
                 << "支出, " << rules::count_of_type(types, rules::KAMOKU_TYPE_INCOME) << "収入, "
                 << rules::count_of_type(types, rules::KAMOKU_TYPE_EXCLUDED) << "集計外"
                 << std::endl;
}

// The old rules are dropped before the file is looked at. Unlike the keyword lists there is no
// built-in set, so a missing or unreadable file leaves no rules at all.
void Moricca::load_kamoku_file() {
    state_.kamoku_data.clear();
    const auto path = state_.app_base_dir / std::string(rules::RULE_FILE_NAME);
    DefinitionText file = read_definition_file(path);
    if (file.kind == DefinitionText::Kind::absent) {
        console_.out << "警告: " << path.string() << " が見つかりません" << std::endl;
        return;
    }
    if (file.kind == DefinitionText::Kind::failed) {
        console_.out << "kamoku.txtの読み込みエラー: " << file.error << std::endl;
        write_trace(console_.err, "load_kamoku_file", file.error);
        return;
    }
    state_.kamoku_data = rules::parse_rule_file(file.text);
    console_.out << "科目データを読み込みました: " << state_.kamoku_data.size() << "科目, "
                 << rules::pattern_count(state_.kamoku_data) << "店舗" << std::endl;
}

// Reads the keys straight into the state and reports on the status line; only a failed read also
// returns a message.
Outcome Moricca::load_key_file() {
    const auto path = state_.app_base_dir / std::string(rules::KEY_FILE_NAME);
    std::error_code ignored;
    // A missing key file is not a failure: the status line mentions it, the outcome is a success
    // and the keys in use stay as they were.
    if (std::filesystem::status(path, ignored).type() == std::filesystem::file_type::not_found) {
        set_status("key.txtが見つかりません", StatusKind::error);
        return Outcome::success();
    }
    try {
        // Lines before a point where the file stops being UTF-8 are taken.
        rules::read_key_file(path, state_.api_keys);
    } catch (const text::FileError& e) {
        // Made once, after the read has stored whatever keys it took, so those keys are among the
        // ones replaced. Both the status line and the message must use this string and not the
        // plain reason.
        const std::string error = key_free_error(reason(e), path, state_.api_keys);
        set_status("key.txtの読み込みエラー: " + error, StatusKind::error);
        return Outcome::failure("key.txtの読み込みに失敗: " + error);
    }
    // Only the OpenAI and Gemini entries count here; a file with nothing but a local entry gets
    // the notice below.
    if (!state_.api_keys.openai.empty() || !state_.api_keys.gemini.empty())
        set_status("APIキーを読み込みました", StatusKind::success);
    else
        set_status("key.txtに有効なAPIキーが見つかりませんでした", StatusKind::notice);
    return Outcome::success();
}

// Ends with either the file's keywords or the built-in ones, never an empty list from the file.
Outcome Moricca::load_shop_keywords() {
    const auto path = state_.app_base_dir / std::string(rules::SHOP_KEYWORD_FILE_NAME);
    DefinitionText file = read_definition_file(path);
    // Set before the checks, so each early return below leaves the built-in list in force and
    // drops one loaded earlier.
    state_.shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
    if (file.kind == DefinitionText::Kind::absent) {
        console_.out << "情報: " << path.string()
                     << " が見つかりません。デフォルトの店名キーワードを使用します。" << std::endl;
        return Outcome::success();
    }
    // A failure is both printed and returned, whereas a missing or empty file is only printed and
    // counts as a success.
    if (file.kind == DefinitionText::Kind::failed) {
        console_.out << "shop_keywords.txtの読み込みエラー: " << file.error << std::endl;
        return Outcome::failure("shop_keywords.txtの読み込みに失敗: " + file.error);
    }
    std::vector<std::string> keywords = rules::parse_shop_keywords(file.text);
    if (keywords.empty()) {
        console_.out << "警告: shop_keywords.txt は空です。デフォルト値を使用します。" << std::endl;
        return Outcome::success();
    }
    // The local list is moved from here, so the lines below must count and print the state's copy.
    state_.shop_keywords = std::move(keywords);
    console_.out << "shop_keywords.txtから " << state_.shop_keywords.size()
                 << " 個のキーワードを読み込みました: "
                 << rules::format_keyword_list(state_.shop_keywords) << std::endl;
    set_status("店名キーワード(shop_keywords.txt)を読み込みました", StatusKind::success);
    return Outcome::success();
}

// Loads the payment and income lists from one file, each with its own fallback. A file with three
// payment keywords and no income ones gives those three plus the built-in income list, and still
// counts as loaded.
Outcome Moricca::load_totalling_keywords() {
    const auto path = state_.app_base_dir / std::string(rules::TOTALLING_FILE_NAME);
    DefinitionText file = read_definition_file(path);
    // As with the shop keywords, both lists are reset first so that every early return leaves the
    // built-in values.
    state_.payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
    state_.income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
    if (file.kind == DefinitionText::Kind::absent) {
        console_.out << "情報: " << path.string()
                     << " が見つかりません。デフォルトの集計キーワードを使用します。" << std::endl;
        return Outcome::success();
    }
    if (file.kind == DefinitionText::Kind::failed) {
        console_.out << "totalling.txtの読み込みエラー: " << file.error << std::endl;
        return Outcome::failure("totalling.txtの読み込みに失敗: " + file.error);
    }
    rules::TotallingKeywords keywords = rules::parse_totalling_keywords(file.text);
    // Each section that is absent keeps the built-in list.
    auto take = [this](std::vector<std::string>& found, std::vector<std::string>& target,
                       const char* kind, const char* section) {
        // The target already holds the built-in list, so returning without touching it is the
        // whole fallback.
        if (found.empty()) {
            console_.out << "totalling.txtに[" << section
                         << "]キーワードが見つかりません。デフォルト値を使用します。" << std::endl;
            return false;
        }
        target = std::move(found);
        console_.out << "totalling.txtから " << target.size() << " 個の" << kind
                     << "キーワードを読み込みました: " << rules::format_keyword_list(target)
                     << std::endl;
        return true;
    };
    // Each call gets its own variable because both must run; written directly into the || below, a
    // found payment section would skip the income one.
    bool found_payment = take(keywords.payment, state_.payment_keywords, "支出", "支出");
    bool found_income = take(keywords.income, state_.income_keywords, "収入", "収入");
    if (found_payment || found_income)
        set_status("集計キーワード(totalling.txt)を読み込みました", StatusKind::success);
    return Outcome::success();
}

// Reads the keyword, symbol and rule files again while the program runs. The key file is not read,
// so the keys in use stay. Only the two keyword loaders can contribute messages.
std::vector<Message> Moricca::reload_definitions() {
    console_.out << "定義ファイルを再読み込みします..." << std::endl;
    std::vector<Message> messages;
    // The braced list is evaluated from left to right and completely before the loop starts, so
    // both loaders have run by the time the first message is collected.
    for (const Outcome& outcome : {load_shop_keywords(), load_totalling_keywords()})
        if (outcome.message) messages.push_back(*outcome.message);
    load_kamoku_symbols();
    load_kamoku_file();
    set_status("定義ファイル (keywords, totalling, kamoku) を再読み込みしました",
               StatusKind::success);
    // Comes after all four loaders, so that the redraw sees the new definitions; with no dataset
    // selected there is nothing to draw.
    if (state_.current_dataset) render_table();
    return messages;
}

// The result is made into a string of its own, so the caller does not depend on the table or the
// keyword list staying unchanged.
std::string Moricca::_get_shop_name_from_row(const statements::Table& data, std::size_t row,
                                             const std::vector<std::string>& headers) const {
    return std::string(rules::get_shop_name_from_row(data, row, headers, state_.shop_keywords));
}

// Meant for a single name. A loop over many rows builds one rules::Classifier instead, as
// extract_unclassified_shops() does.
std::string Moricca::classify_shop(std::string_view shop_name) const {
    return std::string(rules::classify_shop(state_.kamoku_data, shop_name));
}

std::string Moricca::_format_kamoku_with_symbol(std::string_view kamoku) const {
    return rules::format_kamoku_with_symbol(state_.KAMOKU_SYMBOLS, kamoku);
}

// Returns each unclassified shop of the current dataset once, in order of first appearance. Rows
// A, B, A, C with only A classified give B, C.
std::vector<std::string> Moricca::extract_unclassified_shops() const {
    const auto& current = state_.current_dataset;
    // No selection and a selected empty name are treated alike; a name the store does not hold
    // also gives an empty list below.
    if (!current || current->empty()) return {};
    const datasets::Dataset* record = state_.datasets.find(*current);
    if (!record) return {};
    // The column lookup and the classifier are built once here and serve every row of the loop.
    const rules::ShopColumns columns(record->headers, state_.shop_keywords);
    const rules::Classifier classifier(state_.kamoku_data);
    // Holds views rather than copies, so the text behind them must stay in place until the loop
    // ends; nothing in the loop changes the dataset.
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> shops;
    for (std::size_t row = 0; row < record->data.row_count(); ++row) {
        std::string_view shop = columns.shop_name(record->data, row);
        // Classified names are remembered as well, so a shop that fills a thousand rows is
        // classified once.
        if (shop.empty() || seen.contains(shop)) continue;
        seen.insert(shop);
        // Copies the view into a string, which lets the result outlive the dataset's text.
        if (classifier.classify(shop) == rules::UNCLASSIFIED) shops.emplace_back(shop);
    }
    return shops;
}

// Answers from the types load_kamoku_symbols() stored; after a fallback to the built-in symbols
// that table is empty.
bool Moricca::is_income_kamoku(std::string_view kamoku_name) const {
    return rules::is_income_kamoku(state_.KAMOKU_TYPES, kamoku_name);
}

}  // namespace moricca::app
