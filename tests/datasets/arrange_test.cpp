#include "datasets/arrange.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace moricca::datasets;

namespace {

Dataset record(std::size_t rows, std::optional<std::string> created) {
    Dataset d;
    d.headers = {"h"};
    for (std::size_t i = 0; i < rows; ++i) d.data.append_row({"cell"});
    d.created = std::move(created);
    return d;
}

// Ties in every key: x and B share a time, y and w have none, x and z share a row
// count, y and w share another.
Store tie_store() {
    Store store;
    store.put("x", record(10, "2024-05-02T10:00:00"));
    store.put("y", record(5, std::nullopt));
    store.put("z", record(10, "2024-05-01T09:00:00.500000"));
    store.put("B", record(0, "2024-05-02T10:00:00"));
    store.put("w", record(5, std::nullopt));
    return store;
}

TEST(Arrange, EveryOrderIsOneStableSort) {
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"name", {"B", "w", "x", "y", "z"}}, {"name_desc", {"z", "y", "x", "w", "B"}},
        {"date", {"y", "w", "z", "x", "B"}}, {"date_desc", {"x", "B", "z", "y", "w"}},
        {"rows", {"B", "y", "w", "x", "z"}}, {"rows_desc", {"x", "z", "y", "w", "B"}},
    };
    for (const auto& [value, expected] : cases) {
        Store store = tie_store();
        std::optional<ArrangeOrder> order = arrange_order_from_value(value);
        ASSERT_TRUE(order) << value;
        arrange_store(store, *order);
        EXPECT_EQ(store.names(), expected) << value;
    }
}

TEST(Arrange, NamesCompareByCodePoint) {
    Store store;
    for (const char* name : {"亜", "a", "_統合ビュー", "あ", "B", "10", "9"})
        store.put(name, Dataset{});
    arrange_store(store, ArrangeOrder::name);
    EXPECT_EQ(store.names(),
              (std::vector<std::string>{"10", "9", "B", "_統合ビュー", "a", "あ", "亜"}));
}

TEST(Arrange, KeepsRecordsUnderTheirNames) {
    Store store = tie_store();
    const Dataset* z = store.find("z");
    arrange_store(store, ArrangeOrder::name_desc);
    EXPECT_EQ(store.find("z"), z);
    EXPECT_EQ(store.find("z")->data.row_count(), 10u);
    EXPECT_EQ(store.find("z")->created, "2024-05-01T09:00:00.500000");
}

TEST(Arrange, ChoicesInDialogOrder) {
    std::vector<std::string_view> values;
    for (const auto& choice : ARRANGE_CHOICES) values.push_back(choice.value);
    EXPECT_EQ(values, (std::vector<std::string_view>{"name", "name_desc", "date", "date_desc",
                                                     "rows", "rows_desc"}));
    EXPECT_EQ(ARRANGE_CHOICES[0].label, "名前順（昇順 A→Z）");
    EXPECT_EQ(ARRANGE_CHOICES[5].label, "行数順（多い→少ない）");
    EXPECT_EQ(arrange_order_from_value("Name"), std::nullopt);
    EXPECT_EQ(arrange_order_from_value(""), std::nullopt);
}

TEST(Arrange, EmptyStoreIsRefused) {
    Store store;
    EXPECT_EQ(check_arrange(store),
              (Refusal{Refusal::Box::information, "情報", "データセットがありません"}));
    store.put("a", Dataset{});
    EXPECT_EQ(check_arrange(store), std::nullopt);
}

TEST(StoreReorder, RefusesWhatIsNotAPermutation) {
    Store store = tie_store();
    const std::vector<std::size_t> bad[] = {{0, 1, 2, 3}, {0, 1, 2, 3, 3}, {0, 1, 2, 3, 5}};
    for (const auto& order : bad) EXPECT_THROW(store.reorder(order), std::invalid_argument);
    EXPECT_EQ(store.names(), (std::vector<std::string>{"x", "y", "z", "B", "w"}));
}

TEST(Rename, MovesTheRecordToTheEnd) {
    Store store;
    store.put("a", record(2, "2024-01-01T00:00:00"));
    store.put("b", Dataset{});
    store.put("c", Dataset{});
    const Dataset* a = store.find("a");
    EXPECT_TRUE(store.rename("a", "z"));
    EXPECT_EQ(store.names(), (std::vector<std::string>{"b", "c", "z"}));
    EXPECT_EQ(store.find("z"), a);
    EXPECT_FALSE(store.contains("a"));

    EXPECT_FALSE(store.rename("b", "c"));
    EXPECT_FALSE(store.rename("missing", "d"));
    EXPECT_EQ(store.names(), (std::vector<std::string>{"b", "c", "z"}));
}

TEST(Rename, ChecksTheAnswer) {
    Store store;
    store.put("a", Dataset{});
    store.put("b", Dataset{});
    using O = RenameCheck::Outcome;
    const std::pair<std::optional<std::string>, O> cases[] = {
        {std::nullopt, O::stop_silently},  // prompt cancelled
        {"", O::stop_silently},
        {"a", O::stop_silently},
        {"b", O::refuse},
        {"a ", O::rename},  // white space is part of the name
        {"b\u3000", O::rename},
        {" ", O::rename},
        {"c", O::rename},
    };
    for (const auto& [answer, outcome] : cases) {
        RenameCheck check = check_rename(store, "a", answer);
        EXPECT_EQ(check.outcome, outcome) << answer.value_or("(cancelled)");
        if (outcome == O::refuse) {
            EXPECT_EQ(check.refusal,
                      (Refusal{Refusal::Box::error, "エラー", "その名前は既に使用されています"}));
        }
    }
}

TEST(Rename, NeedsACurrentDataset) {
    Store store;
    store.put("a", Dataset{});
    const Refusal none{Refusal::Box::warning, "警告", "データセットが選択されていません"};
    EXPECT_EQ(check_current_dataset(store, std::nullopt), none);
    EXPECT_EQ(check_current_dataset(store, "gone"), none);
    EXPECT_EQ(check_current_dataset(store, "a"), std::nullopt);
}

TEST(DatasetCommandTexts, NameInCornerBrackets) {
    EXPECT_EQ(rename_status("新 名"), "名前を「新 名」に変更しました");
    EXPECT_EQ(delete_question("a"), "「a」を削除しますか?");
}

}  // namespace
