#include "rules/classify_rows.hpp"

#include <thread>
#include <unordered_map>

#include "text/side_by_side.hpp"

namespace moricca::rules {

namespace {

// From this many rows on, the second half of a table is gone through on a thread of
// its own.
constexpr std::size_t SPLIT_ROWS = std::size_t{1} << 16;

// The distinct shop names of rows [begin, end), in the order they first come; each
// row's entry in `numbers` is set to its shop's place in that list.
std::vector<std::string_view> number_shops(const statements::Table& data,
                                           const ShopColumns& columns, std::size_t begin,
                                           std::size_t end, std::vector<std::uint32_t>& numbers) {
    std::vector<std::string_view> shops;
    std::unordered_map<std::string_view, std::uint32_t> number_of;
    for (std::size_t row = begin; row < end; ++row) {
        std::string_view shop = columns.shop_name(data, row);
        auto [it, added] = number_of.try_emplace(shop, static_cast<std::uint32_t>(shops.size()));
        if (added) shops.push_back(shop);
        numbers[row] = it->second;
    }
    return shops;
}

}  // namespace

RowClassification classify_rows(const statements::Table& data, const ShopColumns& columns,
                                const Classifier& classifier) {
    const std::size_t rows = data.row_count();
    RowClassification result;
    result.row_account.resize(rows);
    const bool split = rows >= SPLIT_ROWS && std::thread::hardware_concurrency() != 1;
    const std::size_t middle = split ? rows / 2 : rows;

    std::vector<std::string_view> first_shops;
    std::vector<std::string_view> later_shops;
    auto first = [&] { first_shops = number_shops(data, columns, 0, middle, result.row_account); };
    if (split)
        text::run_side_by_side(first, [&] {
            later_shops = number_shops(data, columns, middle, rows, result.row_account);
        });
    else
        first();

    // The first half's shops come before the second half's, so shops and accounts are
    // met in the order of their first rows, as in one pass.
    std::unordered_map<std::string_view, std::uint32_t> account_of_shop;
    std::unordered_map<std::string_view, std::uint32_t> place_of_account;
    auto accounts_of = [&](const std::vector<std::string_view>& shops) {
        std::vector<std::uint32_t> accounts(shops.size());
        for (std::size_t i = 0; i < shops.size(); ++i) {
            auto [known, added] = account_of_shop.try_emplace(shops[i], 0);
            if (added) {
                std::string_view account = classifier.classify(shops[i]);
                auto [place, new_account] = place_of_account.try_emplace(
                    account, static_cast<std::uint32_t>(result.accounts.size()));
                if (new_account) result.accounts.push_back(account);
                known->second = place->second;
            }
            accounts[i] = known->second;
        }
        return accounts;
    };
    const std::vector<std::uint32_t> first_accounts = accounts_of(first_shops);
    const std::vector<std::uint32_t> later_accounts = accounts_of(later_shops);
    for (std::size_t row = 0; row < middle; ++row)
        result.row_account[row] = first_accounts[result.row_account[row]];
    for (std::size_t row = middle; row < rows; ++row)
        result.row_account[row] = later_accounts[result.row_account[row]];
    return result;
}

}  // namespace moricca::rules
