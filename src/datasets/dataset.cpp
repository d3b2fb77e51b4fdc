#include "datasets/dataset.hpp"

#include <algorithm>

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

std::vector<std::string> Store::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

}  // namespace moricca::datasets
