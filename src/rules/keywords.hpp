#pragma once
// The header keyword files: shop_keywords.txt (shop-name column) and totalling.txt
// (payment and income amount columns).

#include <string>
#include <string_view>
#include <vector>

namespace moricca::rules {

extern const std::vector<std::string> PAYMENT_KEYWORDS_DEFAULT;
extern const std::vector<std::string> INCOME_KEYWORDS_DEFAULT;

inline constexpr std::string_view SHOP_KEYWORD_FILE_NAME = "shop_keywords.txt";
inline constexpr std::string_view TOTALLING_FILE_NAME = "totalling.txt";

/// The keywords of a shop keyword file in file order: every stripped line that is
/// neither empty nor begins with "#". Duplicates stay.
std::vector<std::string> parse_shop_keywords(std::string_view text);

struct TotallingKeywords {
    std::vector<std::string> payment;
    std::vector<std::string> income;
};

/// The keywords under "[支出]" and "[収入]" of a totalling file, in file order.
TotallingKeywords parse_totalling_keywords(std::string_view text);

/// A keyword list as the console shows it: ['支払', '出金'].
std::string format_keyword_list(const std::vector<std::string>& keywords);

}  // namespace moricca::rules
