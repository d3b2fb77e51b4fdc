#pragma once
// A map from text to value that keeps the order in which keys were first added.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moricca::text {

template <class Value>
class OrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    const Value* find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    Value* find(std::string_view key) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    /// The value under `key`, added at the end (default-constructed) when absent.
    Value& operator[](std::string_view key) {
        auto [it, added] = index_.try_emplace(std::string(key), entries_.size());
        if (added) entries_.emplace_back(std::string(key), Value{});
        return entries_[it->second].second;
    }
    /// Sets the value; a present key keeps its place.
    void set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    const Entry& at_position(std::size_t i) const { return entries_[i]; }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace moricca::text
