#include "datasets/store_lookup.hpp"

#include <gtest/gtest.h>

using namespace moricca::datasets;

namespace {

Dataset with_hash(std::optional<std::string> hash) {
    Dataset d;
    d.hash = std::move(hash);
    return d;
}

TEST(FindDuplicate, FirstMatchInStoreOrder) {
    Store store;
    store.put("none", with_hash(std::nullopt));
    store.put("merged", with_hash(""));
    store.put("b", with_hash("h1"));
    store.put("a", with_hash("h1"));
    EXPECT_EQ(find_duplicate_dataset(store, "h1"), "b");
    EXPECT_EQ(find_duplicate_dataset(store, "h2"), std::nullopt);
    EXPECT_EQ(find_duplicate_dataset(store, ""), std::nullopt);
}

TEST(BaseName, DropsOnlyTheLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.csv", "a"},   {"a.b.txt", "a.b"},   {"statement", "statement"},
        {".csv", ".csv"}, {"..csv", "..csv"},   {".a.csv", ".a"},
        {"a.", "a"},      {"明細.CSV", "明細"}, {"a b.csv", "a b"},
    };
    for (auto [file, base] : cases) EXPECT_EQ(dataset_base_name(file), base) << file;
}

TEST(UniqueName, CountsUpFromOne) {
    Store store;
    EXPECT_EQ(unique_dataset_name(store, "a"), "a");
    store.put("a", Dataset{});
    EXPECT_EQ(unique_dataset_name(store, "a"), "a_1");
    store.put("a_1", Dataset{});
    store.put("a_3", Dataset{});
    EXPECT_EQ(unique_dataset_name(store, "a"), "a_2");
}

}  // namespace
