#include "datasets/arrange.hpp"

#include <algorithm>
#include <numeric>

namespace moricca::datasets {

std::optional<ArrangeOrder> arrange_order_from_value(std::string_view value) {
    for (const auto& choice : ARRANGE_CHOICES)
        if (choice.value == value) return choice.order;
    return std::nullopt;
}

namespace {

// Sorts positions by a key taken once per entry. A descending order is the same
// stable sort with the comparison reversed, so ties keep their store order there too.
template <class Key>
void sort_by(std::vector<std::size_t>& positions, const std::vector<Key>& keys, bool descending) {
    if (descending)
        std::stable_sort(positions.begin(), positions.end(),
                         [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
    else
        std::stable_sort(positions.begin(), positions.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
}

}  // namespace

std::vector<std::size_t> arranged_positions(const Store& store, ArrangeOrder order) {
    std::vector<std::size_t> positions(store.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    bool descending = order == ArrangeOrder::name_desc || order == ArrangeOrder::date_desc ||
                      order == ArrangeOrder::rows_desc;
    switch (order) {
        case ArrangeOrder::name:
        case ArrangeOrder::name_desc: {
            std::vector<std::string_view> keys;
            for (const auto& [name, record] : store) keys.push_back(name);
            sort_by(positions, keys, descending);
            break;
        }
        case ArrangeOrder::date:
        case ArrangeOrder::date_desc: {
            std::vector<std::string_view> keys;
            for (const auto& [name, record] : store)
                keys.push_back(record->created ? std::string_view(*record->created) : "");
            sort_by(positions, keys, descending);
            break;
        }
        case ArrangeOrder::rows:
        case ArrangeOrder::rows_desc: {
            std::vector<std::size_t> keys;
            for (const auto& [name, record] : store) keys.push_back(record->data.row_count());
            sort_by(positions, keys, descending);
            break;
        }
    }
    return positions;
}

void arrange_store(Store& store, ArrangeOrder order) {
    std::vector<std::size_t> positions = arranged_positions(store, order);
    store.reorder(positions);
}

std::optional<Refusal> check_arrange(const Store& store) {
    if (store.empty()) return information_box("データセットがありません");
    return std::nullopt;
}

std::optional<Refusal> check_current_dataset(const Store& store,
                                             const std::optional<std::string>& current) {
    // A current name that has left the store counts as none: there is nothing to act on.
    if (!current || !store.contains(*current))
        return warning_box("データセットが選択されていません");
    return std::nullopt;
}

RenameCheck check_rename(const Store& store, std::string_view current,
                         const std::optional<std::string>& answer) {
    if (!answer || answer->empty() || *answer == current)
        return {RenameCheck::Outcome::stop_silently, {}};
    if (store.contains(*answer))
        return {RenameCheck::Outcome::refuse, error_box("その名前は既に使用されています")};
    return {RenameCheck::Outcome::rename, {}};
}

std::string rename_status(std::string_view new_name) {
    return "名前を「" + std::string(new_name) + "」に変更しました";
}

std::string delete_question(std::string_view name) {
    return "「" + std::string(name) + "」を削除しますか?";
}

}  // namespace moricca::datasets
