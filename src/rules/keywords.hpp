#pragma once
// Header keywords of the amount columns.

#include <string>
#include <vector>

namespace moricca::rules {

extern const std::vector<std::string> PAYMENT_KEYWORDS_DEFAULT;
extern const std::vector<std::string> INCOME_KEYWORDS_DEFAULT;

}  // namespace moricca::rules
