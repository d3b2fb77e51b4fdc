#include "app/statement_layouts.hpp"

#include <exception>
#include <system_error>

#include "app/reasons.hpp"
#include "datasets/merge.hpp"
#include "datasets/store_lookup.hpp"
#include "export/totals.hpp"
#include "rules/classify.hpp"
#include "rules/keywords.hpp"
#include "text/files.hpp"

namespace moricca::app {

namespace {
std::filesystem::path book_path(const State& state) {
    return state.app_base_dir / statements::STATEMENT_LAYOUTS_FILE_NAME;
}
}  // namespace

std::string company_of_statement(const std::filesystem::path& statement_file) {
    return datasets::get_company_identifier(
        datasets::dataset_base_name(statement_file.filename().string()));
}

statements::LayoutBook read_layout_book(const State& state) {
    const std::filesystem::path path = book_path(state);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    return statements::parse_statement_layouts(text::read_utf8_file(path));
}

std::optional<statements::StatementLayout> remembered_layout(
    const State& state, const std::filesystem::path& statement_file) {
    try {
        const statements::LayoutBook book = read_layout_book(state);
        if (const auto* layout =
                statements::find_layout(book, company_of_statement(statement_file)))
            return *layout;
    } catch (const std::exception&) {
        // An unreadable layout file leaves the import to find the heading itself.
    }
    return std::nullopt;
}

Outcome remember_layout(const State& state, const std::filesystem::path& statement_file,
                        const statements::StatementLayout& layout) {
    try {
        statements::LayoutBook book = read_layout_book(state);
        statements::put_layout(book, company_of_statement(statement_file), layout);
        text::write_file_atomic(book_path(state), statements::statement_layouts_text(book));
        return Outcome::success();
    } catch (const std::exception& e) {
        return Outcome::failure(std::string(statements::STATEMENT_LAYOUTS_FILE_NAME) +
                                "の保存に失敗: " + reason(e));
    }
}

bool is_shop_keyword_heading(const State& state, std::string_view heading) {
    for (const auto& keyword : state.shop_keywords)
        if (heading.find(keyword) != heading.npos) return true;
    return false;
}

Outcome add_shop_keyword(Moricca& app, const std::string& keyword) {
    const auto path = app.state().app_base_dir / std::string(rules::SHOP_KEYWORD_FILE_NAME);
    try {
        std::string text;
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            text = text::read_utf8_file(path);
        } else {
            for (const auto& builtin : rules::SHOP_KEYWORDS_DEFAULT) text += builtin + "\n";
        }
        if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\n";
        text += keyword + "\n";
        text::write_file_atomic(path, text);
    } catch (const std::exception& e) {
        return Outcome::failure("shop_keywords.txtの保存に失敗: " + reason(e));
    }
    Outcome loaded = app.load_shop_keywords();
    if (loaded.ok) app.render_table();
    return loaded;
}

std::string no_shop_column_warning(const std::string& file_name) {
    return "警告: " + file_name + ": 店名の列が見つかりません。";
}

std::vector<std::string> column_roles(const State& state, const StatementImport& import) {
    const auto& headers = import.statement.headers;
    std::vector<std::string> roles(headers.size(), std::string(statements::ROLE_KEEP));
    if (import.layout && !import.layout->roles.empty()) {
        for (std::size_t i = 0; i < roles.size() && i < import.layout->roles.size(); ++i)
            roles[i] = import.layout->roles[i];
        return roles;
    }
    const auto amounts = exports::without_wordy_columns(
        exports::amount_columns(headers, state.payment_keywords, state.income_keywords),
        import.statement.data);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (amounts[i] == exports::AmountColumn::payment) roles[i] = statements::ROLE_PAYMENT;
        if (amounts[i] == exports::AmountColumn::income) roles[i] = statements::ROLE_INCOME;
    }
    [&] {
        for (const auto& keyword : state.shop_keywords)
            for (std::size_t i = 0; i < headers.size(); ++i)
                if (headers[i].find(keyword) != std::string::npos) {
                    roles[i] = statements::ROLE_SHOP;
                    return;
                }
    }();
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (roles[i] == statements::ROLE_KEEP && headers[i].find("日") != std::string::npos) {
            roles[i] = statements::ROLE_DATE;
            break;
        }
    return roles;
}

std::string remembered_layout_note(const std::string& company) {
    return "「" + company + "」の明細レイアウトを適用しました";
}

}  // namespace moricca::app
