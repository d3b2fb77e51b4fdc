#include "ai/prompt.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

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
    // The template's indentation is part of the prompt the services have been asked with.
    constexpr std::string_view TEMPLATE =
        R"(あなたは会計の専門家です。以下の店名・取引先を、指定された科目リストに基づいて分類してください。

    # 指示
    - 以下の「分類する店名」を、「利用可能な科目」のいずれかに分類してください。
    - 分類が困難な場合は、以下の基準で判断してください：
        - お預かり金額や収入系の列に数字がある場合は「雑収入」を選択。
        - お支払い金額や支出系の列に数字がある場合は「雑費」を選択。
    - 「分類例」を参考に、各科目の意味を推測してください。
    - 回答はJSON形式のみで出力してください。説明文や前置きは不要です。

    # 利用可能な科目
    {accounts}

    # 分類例 (既存のルール)
    {examples}

    # 分類する店名
    {shops}

    # 出力形式 (JSONのみ)
    {
      "店名1": "科目名",
      "店名2": "科目名",
      ...
    }
    )";
    const std::pair<std::string_view, std::string> fields[] = {
        {"{accounts}", account_list(rules, symbols)},
        {"{examples}", examples_block(rules)},
        {"{shops}", shop_block(shops)}};
    // Each field is filled once, in order, so a shop name that looks like a field stays as it is.
    std::string prompt;
    std::size_t from = 0;
    for (const auto& [field, value] : fields) {
        std::size_t at = TEMPLATE.find(field, from);
        prompt.append(TEMPLATE, from, at - from);
        prompt += value;
        from = at + field.size();
    }
    prompt.append(TEMPLATE, from);
    return prompt;
}

}  // namespace moricca::ai
