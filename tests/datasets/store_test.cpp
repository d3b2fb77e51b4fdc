#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "datasets/dataset.hpp"

namespace moricca::datasets {
namespace {

// Random puts, erasures, renames and reorders, each followed by a comparison with a
// plain list of (name, tag) pairs: every name is found, in order, with its record.
TEST(Store, LookUpsFollowEveryChangeOfTheOrder) {
    std::mt19937 random(7);
    Store store;
    std::vector<std::pair<std::string, std::string>> model;
    auto name_of = [&] { return "n" + std::to_string(random() % 60); };
    auto find_in_model = [&](const std::string& name) {
        return std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == name; });
    };
    for (int step = 0; step < 3000; ++step) {
        std::string name = name_of();
        switch (random() % 4) {
            case 0: {
                Dataset d;
                d.hash = "h" + std::to_string(step);
                store.put(name, d);
                auto it = find_in_model(name);
                if (it == model.end())
                    model.emplace_back(name, *d.hash);
                else
                    it->second = *d.hash;
                break;
            }
            case 1: {
                auto it = find_in_model(name);
                EXPECT_EQ(store.erase(name), it != model.end());
                if (it != model.end()) model.erase(it);
                break;
            }
            case 2: {
                std::string new_name = name_of();
                auto it = find_in_model(name);
                bool possible = it != model.end() && find_in_model(new_name) == model.end();
                EXPECT_EQ(store.rename(name, new_name), possible);
                if (possible) {
                    std::string tag = it->second;
                    model.erase(it);
                    model.emplace_back(new_name, tag);
                }
                break;
            }
            case 3: {
                std::vector<std::size_t> order(model.size());
                std::iota(order.begin(), order.end(), std::size_t{0});
                std::shuffle(order.begin(), order.end(), random);
                store.reorder(order);
                std::vector<std::pair<std::string, std::string>> reordered;
                for (std::size_t i : order) reordered.push_back(model[i]);
                model = std::move(reordered);
                break;
            }
        }
        ASSERT_EQ(store.size(), model.size()) << "step " << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(store.names()[i], model[i].first);
            const Dataset* found = store.find(model[i].first);
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(found->hash, model[i].second);
        }
        for (int n = 0; n < 60; ++n) {
            std::string other = "n" + std::to_string(n);
            ASSERT_EQ(store.contains(other), find_in_model(other) != model.end());
        }
    }
}

}  // namespace
}  // namespace moricca::datasets
