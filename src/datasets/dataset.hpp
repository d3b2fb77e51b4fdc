#pragma once
// The dataset record and the ordered store of datasets.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "statements/table.hpp"

namespace moricca::datasets {

/// One imported or merged table.
struct Dataset {
    std::vector<std::string> headers;
    statements::Table data;
    /// Local creation time, "YYYY-MM-DDTHH:MM:SS[.ffffff]"; absent in some project records.
    std::optional<std::string> created;
    /// Content hash (32 hex digits), empty for the merged view; absent in some project records.
    std::optional<std::string> hash;
    /// Member keys in the order a project file gave them (empty: the built-in order
    /// headers, data, created, hash). Members other than those four, and any of them
    /// whose value was not text, are kept in `extra` and written back unchanged.
    std::vector<std::string> member_order;
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
};

/// The record member that holds the role of each column (texts, one per heading)
/// when the statement was read by a layout the user gave.
inline constexpr std::string_view ROLES_MEMBER = "roles";

/// The lines a statement had above its heading (the record's "preamble" member, an
/// array of rows of texts), one line per row with its cells separated by commas; empty
/// when the record has none. Values of other shapes are skipped.
std::string preamble_text(const Dataset& dataset);

/// Ordered map from dataset name to record, in insertion order. Storing under a
/// name that is present keeps its place. Records are shared so that a view drawing
/// one keeps it alive while the store changes.
class Store {
public:
    using Entry = std::pair<std::string, std::shared_ptr<Dataset>>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    const Dataset* find(std::string_view name) const;
    Dataset* find(std::string_view name);
    std::shared_ptr<Dataset> find_shared(std::string_view name) const;
    /// Adds at the end, or replaces in place when the name is present.
    Dataset& put(std::string name, Dataset dataset);
    bool erase(std::string_view name);
    /// Moves the record under `old_name` to the end of the order under `new_name`.
    /// False (and nothing changes) when `old_name` is absent or `new_name` is taken.
    bool rename(std::string_view old_name, std::string new_name);
    /// Puts the entries in the order of `order`, a permutation of their positions.
    void reorder(std::span<const std::size_t> order);
    void clear() {
        entries_.clear();
        positions_.clear();
    }
    std::vector<std::string> names() const;

    // Entries are read-only: a name changed in place would leave the index behind.
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }
    const Entry& front() const { return entries_.front(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    /// Positions in `entries_` from position `from` on are taken afresh.
    void index_from(std::size_t from);

    std::vector<Entry> entries_;
    /// Name → position in `entries_`, so a store of many datasets is not searched
    /// entry by entry.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> positions_;
};

}  // namespace moricca::datasets
