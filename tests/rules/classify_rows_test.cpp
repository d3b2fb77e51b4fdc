#include "rules/classify_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "rules/rule_file.hpp"

using moricca::statements::Table;
using namespace moricca::rules;

namespace {

// Rows whose shops come in a shuffled cycle, with shops and an account first met in
// the second half, rows with no shop cell and rows whose shop is blank.
Table statement(std::size_t rows) {
    Table table;
    for (std::size_t r = 0; r < rows; ++r) {
        std::string shop;
        const std::size_t pick = (r * 7919) % 61;
        if (r * 4 >= rows * 3 && pick % 5 == 0)
            shop = "後半だけの店 " + std::to_string(pick);
        else if (pick == 3)
            shop = "";
        else
            shop = "店" + std::to_string(pick) + (pick % 3 == 0 ? " コンビニ" : " 書店");
        if (pick == 7)
            table.append_row(std::vector<std::string>{"2024/01/0" + std::to_string(r % 9)});
        else
            table.append_row(std::vector<std::string>{"2024/01/01", shop, std::to_string(r)});
    }
    return table;
}

}  // namespace

TEST(ClassifyRows, GiveEveryRowWhatOnePassOverTheRowsGives) {
    const RuleSet rules = parse_rule_file(
        "[消耗品費=コンビニ]\n[新聞図書費=書店]\n[雑費=後半だけの店 1]\n[会議費=店12]\n");
    const Classifier classifier(rules);
    const ShopColumns columns({"利用日", "利用店名", "金額"}, {"店名"});
    // Around the length from which the rows are split between two threads.
    for (std::size_t rows : {0, 1, 100, 65'535, 65'536, 150'001}) {
        SCOPED_TRACE(rows);
        const Table data = statement(rows);
        std::vector<std::uint32_t> row_account;
        std::vector<std::string_view> accounts;
        std::unordered_map<std::string_view, std::uint32_t> place;
        for (std::size_t r = 0; r < rows; ++r) {
            std::string_view account = classify_shop(rules, columns.shop_name(data, r));
            auto [it, added] =
                place.try_emplace(account, static_cast<std::uint32_t>(accounts.size()));
            if (added) accounts.push_back(account);
            row_account.push_back(it->second);
        }
        RowClassification classified = classify_rows(data, columns, classifier);
        EXPECT_EQ(classified.accounts, accounts);
        EXPECT_TRUE(classified.row_account == row_account);
    }
}
