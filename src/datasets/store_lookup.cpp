#include "datasets/store_lookup.hpp"

namespace moricca::datasets {

std::optional<std::string> find_duplicate_dataset(const Store& store, std::string_view file_hash) {
    if (file_hash.empty()) return std::nullopt;
    for (const auto& [name, record] : store)
        if (record->hash && *record->hash == file_hash) return name;
    return std::nullopt;
}

std::string dataset_base_name(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return std::string(file_name);
    if (file_name.find_first_not_of('.') >= dot) return std::string(file_name);
    return std::string(file_name.substr(0, dot));
}

std::string unique_dataset_name(const Store& store, const std::string& base) {
    if (!store.contains(base)) return base;
    for (std::size_t n = 1;; ++n) {
        std::string name = base + "_" + std::to_string(n);
        if (!store.contains(name)) return name;
    }
}

}  // namespace moricca::datasets
