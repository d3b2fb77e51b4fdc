#include "rules/keywords.hpp"

#include "text/unicode.hpp"

namespace moricca::rules {

const std::vector<std::string> PAYMENT_KEYWORDS_DEFAULT = {"支払", "支出", "出金"};
const std::vector<std::string> INCOME_KEYWORDS_DEFAULT = {"入金", "収入", "お預り"};

namespace {
bool is_skipped(std::string_view line) { return line.empty() || line.front() == '#'; }
}  // namespace

std::vector<std::string> parse_shop_keywords(std::string_view text) {
    std::vector<std::string> keywords;
    for (std::string_view raw : text::split_lines(text)) {
        std::string_view line = text::strip(raw);
        if (!is_skipped(line)) keywords.emplace_back(line);
    }
    return keywords;
}

TotallingKeywords parse_totalling_keywords(std::string_view text) {
    TotallingKeywords keywords;
    std::vector<std::string>* section = nullptr;
    for (std::string_view raw : text::split_lines(text)) {
        std::string_view line = text::strip(raw);
        if (is_skipped(line)) continue;
        if (line == "[支出]") {
            section = &keywords.payment;
        } else if (line == "[収入]") {
            section = &keywords.income;
        } else if (section) {
            section->emplace_back(line);
        }
    }
    return keywords;
}

std::string format_keyword_list(const std::vector<std::string>& keywords) {
    std::string out = "[";
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) out += ", ";
        out += '\'';
        out += keywords[i];
        out += '\'';
    }
    out += ']';
    return out;
}

}  // namespace moricca::rules
