#pragma once
// Store look-ups of an import: an earlier copy of the same content, and a free name.

#include <optional>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"

namespace moricca::datasets {

/// The first dataset, in store order, whose hash equals `file_hash`. Records without a
/// hash, or with the empty hash of the merged view, never match.
std::optional<std::string> find_duplicate_dataset(const Store& store, std::string_view file_hash);

/// A file name without its last extension; a name whose only dots lead it (".csv",
/// "..csv") keeps its whole text.
std::string dataset_base_name(std::string_view file_name);

/// `base` when the store does not hold it, else the first free "{base}_1", "{base}_2", ...
std::string unique_dataset_name(const Store& store, const std::string& base);

}  // namespace moricca::datasets
