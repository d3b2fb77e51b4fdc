// Definition-file loaders and the classification helpers (stubs until built).
#include "app/moricca.hpp"
#include "rules/classify.hpp"
#include "rules/keywords.hpp"

namespace moricca::app {

void Moricca::load_kamoku_symbols() {}
void Moricca::load_kamoku_file() {}
void Moricca::load_key_file() {}
void Moricca::load_shop_keywords() {}
void Moricca::load_totalling_keywords() {}
void Moricca::reload_definition_files() { not_available("読み込み"); }
std::string Moricca::_get_shop_name_from_row(const datasets::Table&, std::size_t,
                                             const std::vector<std::string>&) const {
    return {};
}
std::string Moricca::classify_shop(std::string_view) const { return std::string(rules::UNCLASSIFIED); }
std::string Moricca::_format_kamoku_with_symbol(std::string_view kamoku) const {
    return std::string(kamoku);
}
std::vector<std::string> Moricca::extract_unclassified_shops() const { return {}; }
bool Moricca::is_income_kamoku(std::string_view) const { return false; }

}  // namespace moricca::app

namespace moricca::rules {
const std::vector<std::string> SHOP_KEYWORDS_DEFAULT;
const std::vector<std::string> PAYMENT_KEYWORDS_DEFAULT;
const std::vector<std::string> INCOME_KEYWORDS_DEFAULT;
std::string_view get_shop_name_from_row(const datasets::Table&, std::size_t,
                                        const std::vector<std::string>&,
                                        const std::vector<std::string>&) {
    return {};
}
struct Classifier::Index {};
Classifier::Classifier(const RuleSet&) {}
Classifier::~Classifier() = default;
std::string_view Classifier::classify(std::string_view) const { return UNCLASSIFIED; }
}  // namespace moricca::rules
