#include "ai/prompt.hpp"

#include <algorithm>

namespace moricca::ai {

namespace {
constexpr std::size_t EXAMPLES_PER_ACCOUNT = 5;

std::string join(const std::vector<std::string>& items, std::size_t count, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < count && i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}
}  // namespace

std::string account_list(const rules::RuleSet& rules, const rules::SymbolTable& symbols) {
    std::vector<std::string> names;
    for (const auto& [account, patterns] : rules) names.push_back(account);
    for (const auto& [account, symbol] : symbols) names.push_back(account);
    // Byte order of valid UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return join(names, names.size(), ", ");
}

std::string examples_block(const rules::RuleSet& rules) {
    std::string out;
    for (const auto& [account, patterns] : rules) {
        if (account == rules::UNCLASSIFIED || patterns.empty()) continue;
        if (!out.empty()) out += '\n';
        out += "  - " + account + " (例: " + join(patterns, EXAMPLES_PER_ACCOUNT, ", ") + ")";
    }
    return out.empty() ? "（分類例なし）" : out;
}

std::string shop_block(const std::vector<std::string>& shops) {
    std::string out;
    for (std::size_t i = 0; i < shops.size(); ++i) {
        if (i > 0) out += '\n';
        out += "- " + shops[i];
    }
    return out;
}

std::string build_prompt(const rules::RuleSet& rules, const rules::SymbolTable& symbols,
                         const std::vector<std::string>& shops) {
    std::string p;
    p += "あなたは会計の専門家です。以下の店名・取引先を、指定された科目リストに基づいて分類してく"
         "ださい。\n";
    p += "\n";
    p += "    # 指示\n";
    p += "    - 以下の「分類する店名」を、「利用可能な科目」のいずれかに分類してください。\n";
    p += "    - 分類が困難な場合は、以下の基準で判断してください：\n";
    p += "        - お預かり金額や収入系の列に数字がある場合は「雑収入」を選択。\n";
    p += "        - お支払い金額や支出系の列に数字がある場合は「雑費」を選択。\n";
    p += "    - 「分類例」を参考に、各科目の意味を推測してください。\n";
    p += "    - 回答はJSON形式のみで出力してください。説明文や前置きは不要です。\n";
    p += "\n";
    p += "    # 利用可能な科目\n";
    p += "    " + account_list(rules, symbols) + "\n";
    p += "\n";
    p += "    # 分類例 (既存のルール)\n";
    p += "    " + examples_block(rules) + "\n";
    p += "\n";
    p += "    # 分類する店名\n";
    p += "    " + shop_block(shops) + "\n";
    p += "\n";
    p += "    # 出力形式 (JSONのみ)\n";
    p += "    {\n";
    p += "      \"店名1\": \"科目名\",\n";
    p += "      \"店名2\": \"科目名\",\n";
    p += "      ...\n";
    p += "    }\n";
    p += "    ";
    return p;
}

}  // namespace moricca::ai
