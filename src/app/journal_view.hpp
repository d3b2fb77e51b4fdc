#pragma once
// What the journal export dialog shows, every text made ready, so the dialog only
// lays it out and gathers the choices.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/journal.hpp"

namespace moricca::app {

/// Another statement written into the same file, with its own counter account.
struct JournalCompanion {
    std::string dataset;
    std::string counter_account;

    bool operator==(const JournalCompanion&) const = default;
};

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
    /// The other imported statements that can go into the same file, in store order,
    /// each with the counter account remembered for its company (or none).
    std::vector<JournalCompanion> companions;
};

/// What the journal dialog returns: the choices for the current dataset, and the
/// other statements written into the same file.
struct JournalChoice {
    JournalChoice() = default;
    /// The current dataset alone.
    JournalChoice(exports::JournalSettings chosen)  // NOLINT: the usual choice
        : settings(std::move(chosen)) {}

    exports::JournalSettings settings;
    /// Each takes the format, the year, the names and the choice for 未分類 rows from
    /// `settings`, its columns from its own headings.
    std::vector<JournalCompanion> others;

    bool operator==(const JournalChoice&) const = default;
};

/// The first entries as they would be written, and what is left out and why.
struct JournalPreview {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::size_t entry_count = 0;
    /// One line per row left out, with its reason ("3行目: 金額を読めません「abc」").
    std::vector<std::string> left_out;
    /// What keeps the file from being written; empty when it can be.
    std::vector<std::string> problems;
    /// What is changed to fit the format, and warnings that do not stop the export.
    std::vector<std::string> notices;
    /// The accounts of the statement that have no name for the accounting program
    /// in journal.txt or the settings; they are written as they are.
    std::vector<std::string> unmapped_accounts;
    /// Some dates have no year and no row gives one: the year must be chosen.
    bool needs_year = false;
};

/// One dataset of a journal export, with its own choices (its counter account).
struct JournalPart {
    std::string dataset;
    exports::JournalSettings settings;
};

/// A journal export made ready before anything is written.
struct JournalExport {
    exports::JournalFormat format = exports::JournalFormat::yayoi;
    /// The bytes of each file; more than one when split.
    std::vector<std::string> files;
    std::size_t entry_count = 0;
    /// One line per row left out, with its reason.
    std::vector<std::string> left_out;
    /// Rows left out for another reason than 未分類 rows the settings skip.
    std::size_t rows_missing = 0;
    /// What was changed to fit the format, and warnings that do not stop the export.
    std::vector<std::string> notices;
    /// More entries than the program imports from one file (弥生: 1,000).
    bool over_entry_limit = false;
};

/// Computes the preview for the choices the dialog holds.
using JournalPreviewer = std::function<JournalPreview(const JournalChoice&)>;

}  // namespace moricca::app
