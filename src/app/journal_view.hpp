#pragma once
// What the journal export dialog shows, every text made ready, so the dialog only
// lays it out and gathers the choices.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "export/journal.hpp"

namespace moricca::app {

/// The dialog's starting point for the current dataset.
struct JournalSetup {
    std::string title;
    /// The dataset's columns, offered for the date, the 摘要 and the memo.
    std::vector<std::string> columns;
    /// The choices preselected: the date column from its heading, the 摘要 from the
    /// shop-name column, the counter account remembered for the dataset's company.
    exports::JournalSettings settings;
    /// The company identifier of the dataset name, the counter account's key.
    std::string company;
};

/// The first entries as they would be written, and what is left out and why.
struct JournalPreview {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::size_t entry_count = 0;
    /// One line per reason rows are left out ("金額なし: 2行"), rows with an
    /// unreadable date named.
    std::vector<std::string> left_out;
    /// What keeps the file from being written; empty when it can be.
    std::vector<std::string> problems;
};

/// Computes the preview for the choices the dialog holds.
using JournalPreviewer = std::function<JournalPreview(const exports::JournalSettings&)>;

}  // namespace moricca::app
