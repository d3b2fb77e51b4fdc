#include "datasets/dataset.hpp"

#include <algorithm>
#include <stdexcept>

namespace moricca::datasets {

const Dataset* Store::find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? nullptr : it->second.get();
}

Dataset* Store::find(std::string_view name) {
    return const_cast<Dataset*>(std::as_const(*this).find(name));
}

std::shared_ptr<Dataset> Store::find_shared(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? nullptr : it->second;
}

Dataset& Store::put(std::string name, Dataset dataset) {
    auto record = std::make_shared<Dataset>(std::move(dataset));
    for (auto& e : entries_)
        if (e.first == name) return *(e.second = std::move(record));
    return *entries_.emplace_back(std::move(name), std::move(record)).second;
}

bool Store::erase(std::string_view name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == name; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool Store::rename(std::string_view old_name, std::string new_name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == old_name; });
    if (it == entries_.end() || contains(new_name)) return false;
    std::shared_ptr<Dataset> record = std::move(it->second);
    entries_.erase(it);
    entries_.emplace_back(std::move(new_name), std::move(record));
    return true;
}

void Store::reorder(std::span<const std::size_t> order) {
    if (order.size() != entries_.size())
        throw std::invalid_argument("store order has the wrong length");
    std::vector<bool> seen(entries_.size());
    for (std::size_t i : order) {
        if (i >= entries_.size() || seen[i])
            throw std::invalid_argument("store order is not a permutation");
        seen[i] = true;
    }
    std::vector<Entry> entries;
    entries.reserve(entries_.size());
    for (std::size_t i : order) entries.push_back(std::move(entries_[i]));
    entries_ = std::move(entries);
}

std::vector<std::string> Store::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

}  // namespace moricca::datasets
