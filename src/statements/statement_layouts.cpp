/*
 * Translates statement layouts to and from "key=value" text, in two forms: a file with one block
 * per company and a single line for a prompt. Both readers pass their pairs to apply_line and both
 * writers take theirs from layout_lines, so a new key has to be added to these two functions
 * together. The readers differ in strictness: the file reader passes over a pair that apply_line
 * refuses, while the line reader rejects the whole line.
 */
#include "statements/statement_layouts.hpp"

#include <charconv>

#include "text/unicode.hpp"

namespace moricca::statements {

namespace {

constexpr std::string_view HEADING_KEY = "見出し";
constexpr std::string_view FIRST_ROW_KEY = "先頭の行";
constexpr std::string_view ROLES_KEY = "列";
constexpr std::string_view TRAILING_KEY = "末尾の行";
constexpr std::string_view ENCODING_KEY = "エンコーディング";
constexpr std::string_view SEPARATOR_KEY = "区切り";
constexpr std::string_view NO_HEADING = "なし";
constexpr std::string_view TAB = "タブ";
constexpr std::string_view COMMA = "カンマ";

// The digits must fill the whole text: "12a", "-1", an empty text and a number too large for
// size_t all give nullopt.
std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || rest != text.data() + text.size())
        return std::nullopt;
    return value;
}

// False when the key is unknown or its value is not one it takes.
bool apply_line(StatementLayout& layout, std::string_view key, std::string_view value) {
    if (key == HEADING_KEY) {
        if (value == NO_HEADING) {
            // A first_line set earlier stays and now means the first row. A numeric heading
            // further on switches no_heading off again, so the later line decides.
            layout.no_heading = true;
            return true;
        }
        auto line = number(value);
        if (!line || *line == 0) return false;
        layout.no_heading = false;
        layout.first_line = line;
        return true;
    }
    if (key == FIRST_ROW_KEY) {
        auto line = number(value);
        if (!line || *line == 0) return false;
        layout.first_line = line;
        return true;
    }
    if (key == ROLES_KEY) {
        // Roles are replaced only when the whole list parses; one bad name keeps the earlier list.
        auto roles = parse_roles(value);
        if (!roles) return false;
        layout.roles = std::move(*roles);
        return true;
    }
    if (key == TRAILING_KEY) {
        // Zero is accepted here, unlike for the line numbers above, which count from 1.
        auto lines = number(value);
        if (!lines) return false;
        layout.trailing_lines = *lines;
        return true;
    }
    if (key == ENCODING_KEY) {
        layout.encoding = encoding_of_name(value);
        return layout.encoding.has_value();
    }
    if (key == SEPARATOR_KEY) {
        if (value != TAB && value != COMMA) return false;
        layout.separator = value == TAB ? '\t' : ',';
        return true;
    }
    return false;
}

// The key lines of one layout, without line ends.
std::vector<std::string> layout_lines(const StatementLayout& layout) {
    std::vector<std::string> lines;
    auto add = [&](std::string_view key, const std::string& value) {
        lines.push_back(std::string(key) + "=" + value);
    };
    if (layout.no_heading) {
        add(HEADING_KEY, std::string(NO_HEADING));
        if (layout.first_line) add(FIRST_ROW_KEY, std::to_string(*layout.first_line));
    } else if (layout.first_line) {
        add(HEADING_KEY, std::to_string(*layout.first_line));
    }
    if (!layout.roles.empty()) {
        std::string roles;
        for (std::size_t i = 0; i < layout.roles.size(); ++i)
            roles += (i > 0 ? "," : "") + layout.roles[i];
        add(ROLES_KEY, roles);
    }
    // Zero is the default and is left out, so that an empty layout yields no lines.
    if (layout.trailing_lines > 0) add(TRAILING_KEY, std::to_string(layout.trailing_lines));
    if (layout.encoding) add(ENCODING_KEY, std::string(encoding_name(*layout.encoding)));
    if (layout.separator) add(SEPARATOR_KEY, std::string(*layout.separator == '\t' ? TAB : COMMA));
    return lines;
}

}  // namespace

std::optional<std::vector<std::string>> parse_roles(std::string_view text) {
    std::vector<std::string> roles;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma this takes the rest of the text. An empty part is not a role, so
        // an empty text or a trailing comma refuses the list.
        std::string_view role = text::strip(text.substr(0, comma));
        if (!is_role(role)) return std::nullopt;
        roles.emplace_back(role);
        if (comma == text.npos) break;
        text.remove_prefix(comma + 1);
    }
    return roles;
}

LayoutBook parse_statement_layouts(std::string_view text) {
    LayoutBook book;
    std::optional<std::string> company;
    StatementLayout layout;
    // Stores the block read so far, if there is one, and resets both variables for the next. It
    // runs at each block heading and once more after the loop, without which the last block would
    // be lost.
    auto close = [&] {
        if (company) put_layout(book, std::move(*company), std::move(layout));
        company.reset();
        layout = {};
    };
    for (std::string_view raw : text::split_lines(text)) {
        std::string_view line = text::strip(raw);
        if (line.empty() || line.front() == '#') continue;
        // A bare "[]" names no company: it starts no block, and the lines after it still belong to
        // the block before.
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            close();
            company = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const std::size_t equals = line.find('=');
        // Pairs ahead of the first block heading have no company to go to and are dropped.
        if (!company || equals == line.npos) continue;
        apply_line(layout, text::strip(line.substr(0, equals)),
                   text::strip(line.substr(equals + 1)));
    }
    close();
    return book;
}

std::string statement_layouts_text(const LayoutBook& book) {
    std::string out =
        "# Moricca 明細レイアウトファイル\n"
        "#\n"
        "# 会社ごと([ ]の中はファイル名の先頭の英字、英字がなければファイル名)に、\n"
        "# 明細の読み方を覚えています。次にその会社の明細を読み込むときに使われます。\n"
        "# 見出し=見出しの行番号、または なし / 先頭の行=見出しがないときの最初の行\n"
        "# 列=各列の役割 (日付, 店名, 支払金額, 入金金額, 符号付き金額, 入出金区分, 金額,\n"
        "#     日付(年), 日付(月), 日付(日), そのまま) / 末尾の行=明細でない最後の行の数\n"
        "# エンコーディング=utf-8, shift-jis, cp932 など / 区切り=カンマ または タブ\n";
    for (const auto& [company, layout] : book) {
        out += "\n[" + company + "]\n";
        for (const auto& line : layout_lines(layout)) out += line + "\n";
    }
    return out;
}

std::string layout_line(const StatementLayout& layout) {
    std::string out;
    for (const auto& line : layout_lines(layout)) out += (out.empty() ? "" : "; ") + line;
    return out;
}

std::optional<StatementLayout> parse_layout_line(std::string_view line) {
    StatementLayout layout;
    bool any = false;
    while (!line.empty()) {
        const std::size_t end = line.find_first_of(";\n");
        std::string_view item = text::strip(line.substr(0, end));
        line.remove_prefix(end == line.npos ? line.size() : end + 1);
        // Empty items are passed over, so "見出し=4;" reads like "見出し=4".
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        if (equals == item.npos) return std::nullopt;
        if (!apply_line(layout, text::strip(item.substr(0, equals)),
                        text::strip(item.substr(equals + 1))))
            return std::nullopt;
        any = true;
    }
    // A text of blanks and separators alone is no layout. The empty text that layout_line gives
    // for an empty layout therefore does not read back as one.
    if (!any) return std::nullopt;
    return layout;
}

// The pointer leads into the book, so it must not be used after put_layout has appended an entry,
// which may move the others.
const StatementLayout* find_layout(const LayoutBook& book, std::string_view company) {
    for (const auto& entry : book)
        if (entry.first == company) return &entry.second;
    return nullptr;
}

void put_layout(LayoutBook& book, std::string company, StatementLayout layout) {
    // Replacing in place keeps the company's position, and with it the block order when the book
    // is written out.
    for (auto& entry : book)
        if (entry.first == company) {
            entry.second = std::move(layout);
            return;
        }
    book.emplace_back(std::move(company), std::move(layout));
}

}  // namespace moricca::statements
