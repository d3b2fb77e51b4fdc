#include "datasets/dataset.hpp"

#include <stdexcept>

namespace moricca::datasets {

std::string preamble_text(const Dataset& dataset) {
    if (!dataset.extra.is_object()) return {};
    auto found = dataset.extra.find("preamble");
    if (found == dataset.extra.end() || !found->is_array()) return {};
    std::string text;
    for (const auto& row : *found) {
        if (!row.is_array()) continue;
        std::string line;
        for (const auto& cell : row)
            if (cell.is_string()) line += (line.empty() ? "" : ",") + cell.get<std::string>();
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

const Dataset* Store::find(std::string_view name) const {
    auto it = positions_.find(name);
    return it == positions_.end() ? nullptr : entries_[it->second].second.get();
}

Dataset* Store::find(std::string_view name) {
    return const_cast<Dataset*>(std::as_const(*this).find(name));
}

std::shared_ptr<Dataset> Store::find_shared(std::string_view name) const {
    auto it = positions_.find(name);
    return it == positions_.end() ? nullptr : entries_[it->second].second;
}

void Store::index_from(std::size_t from) {
    for (std::size_t i = from; i < entries_.size(); ++i)
        positions_.insert_or_assign(entries_[i].first, i);
}

Dataset& Store::put(std::string name, Dataset dataset) {
    auto record = std::make_shared<Dataset>(std::move(dataset));
    auto [it, added] = positions_.try_emplace(name, entries_.size());
    if (!added) return *(entries_[it->second].second = std::move(record));
    return *entries_.emplace_back(std::move(name), std::move(record)).second;
}

bool Store::erase(std::string_view name) {
    auto it = positions_.find(name);
    if (it == positions_.end()) return false;
    std::size_t position = it->second;
    positions_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    index_from(position);
    return true;
}

bool Store::rename(std::string_view old_name, std::string new_name) {
    auto it = positions_.find(old_name);
    if (it == positions_.end() || contains(new_name)) return false;
    std::size_t position = it->second;
    positions_.erase(it);
    std::shared_ptr<Dataset> record = std::move(entries_[position].second);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    entries_.emplace_back(std::move(new_name), std::move(record));
    index_from(position);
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
    index_from(0);
}

std::vector<std::string> Store::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

}  // namespace moricca::datasets
