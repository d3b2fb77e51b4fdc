#pragma once
// What the import preview shows, every text made ready, so the dialog only lays it
// out and gathers the choice: how a statement file is laid out.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "statements/decode.hpp"
#include "statements/heading.hpp"

namespace moricca::app {

/// How many lines of a statement the preview shows.
inline constexpr std::size_t PREVIEW_LINES = 20;

/// One encoding the preview offers: its label and the encoding it reads with
/// (nullopt: found out as the import does).
struct EncodingChoice {
    std::string label;
    std::optional<statements::Encoding> encoding;
};

/// One separator the preview offers (nullopt: found out as the import does).
struct SeparatorChoice {
    std::string label;
    std::optional<char> separator;
};

/// What the user chose in the preview.
struct LayoutChoice {
    statements::StatementLayout layout;
    /// Add the shop column's heading to shop_keywords.txt (offered when it is not a
    /// shop keyword).
    bool add_shop_keyword = false;

    bool operator==(const LayoutChoice&) const = default;
};

/// The preview's starting point for one file.
struct LayoutSetup {
    std::string title;
    std::vector<EncodingChoice> encodings;
    std::vector<SeparatorChoice> separators;
    /// The roles a column can be given, in the order offered.
    std::vector<std::string> roles;
    /// How the import reads the file now (or as its company's layout says).
    LayoutChoice choice;
};

/// What one line of the preview is under the choice.
enum class PreviewLineKind { preamble, heading, row, trailer };

/// One of the first lines of the file, as the choice reads it.
struct PreviewLine {
    /// File line, from 1 (blank lines are not shown, so numbers may jump).
    std::size_t number = 0;
    std::vector<std::string> cells;
    PreviewLineKind kind = PreviewLineKind::row;
    /// The account of a row (with its symbol); empty for other lines.
    std::string account;
};

/// The file's first lines read by one choice, and what the import would make of them.
struct LayoutPreview {
    std::vector<PreviewLine> lines;
    /// The widest of the lines shown (the number of role boxes).
    std::size_t column_count = 0;
    /// The last line number the heading (or first row) may be on.
    std::size_t last_line = 1;
    /// The headings the dataset would get.
    std::vector<std::string> headings;
    /// The lines at the end that are not rows, as they would be kept aside.
    std::vector<std::string> trailer;
    /// The shop column's heading when it is not a shop keyword: it can be added.
    std::optional<std::string> shop_heading_to_add;
    /// Which columns are summed, and other things worth knowing.
    std::vector<std::string> notices;
    /// What keeps the file from being read so; empty when it can be.
    std::vector<std::string> problems;
};

/// Computes the preview for the choice the dialog holds.
using LayoutPreviewer = std::function<LayoutPreview(const LayoutChoice&)>;

}  // namespace moricca::app
