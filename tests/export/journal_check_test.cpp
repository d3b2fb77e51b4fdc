// Texts fit_journal must replace or refuse however the entries are built: line
// separators in a description, blanks at the ends of an hledger account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/journal.hpp"

using namespace moricca;
using exports::JournalFormat;
using exports::JournalProblemKind;

namespace {

struct TextCase {
    const char* name;
    JournalFormat format;
    std::string debit;
    std::string description;
    std::vector<JournalProblemKind> kinds;  // empty: written as it is
    std::string written = {};               // the description written, when replaced
};

TEST(FitJournalTexts, ReplacesLineSeparatorsAndRefusesBlanksAroundHledgerAccounts) {
    const TextCase cases[] = {
        {"U+2028 in mf",
         JournalFormat::mf,
         "消耗品費",
         "文具\u2028店",
         {JournalProblemKind::replaced},
         "文具 店"},
        {"U+2029 in mf",
         JournalFormat::mf,
         "消耗品費",
         "文具\u2029店",
         {JournalProblemKind::replaced},
         "文具 店"},
        {"U+2028 in hledger",
         JournalFormat::hledger,
         "消耗品費",
         "文具\u2028店",
         {JournalProblemKind::replaced},
         "文具 店"},
        {"U+2029 in yayoi",
         JournalFormat::yayoi,
         "消耗品費",
         "\u2029文具店",
         {JournalProblemKind::replaced},
         " 文具店"},
        {"U+2028 in freee",
         JournalFormat::freee,
         "消耗品費",
         "文具店\u2028",
         {JournalProblemKind::replaced},
         "文具店 "},
        {"leading space",
         JournalFormat::hledger,
         " 消耗品費",
         "文具店",
         {JournalProblemKind::unusable_text}},
        {"trailing space",
         JournalFormat::hledger,
         "消耗品費 ",
         "文具店",
         {JournalProblemKind::unusable_text}},
        {"trailing ideographic space",
         JournalFormat::hledger,
         "消耗品費\u3000",
         "文具店",
         {JournalProblemKind::unusable_text}},
        {"leading tab",
         JournalFormat::hledger,
         "\t消耗品費",
         "文具店",
         {JournalProblemKind::replaced, JournalProblemKind::unusable_text}},
        {"inner space", JournalFormat::hledger, "消耗 品費", "文具 店", {}},
        {"spaces in mf", JournalFormat::mf, " 消耗品費 ", "文具店", {}},
        {"plain", JournalFormat::hledger, "消耗品費", "文具店", {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        exports::JournalEntry entry;
        entry.row = 3;
        entry.date = {2024, 4, 1};
        entry.debit = c.debit;
        entry.credit = "未払金";
        entry.amount = 1078;
        entry.description = c.description;
        exports::JournalEntries journal;
        journal.entries.push_back(entry);

        std::vector<JournalProblemKind> kinds;
        for (const auto& problem : exports::fit_journal(journal, c.format)) {
            kinds.push_back(problem.kind);
            EXPECT_EQ(problem.rows, std::vector<std::size_t>{3});
        }
        EXPECT_EQ(kinds, c.kinds);
        if (!c.written.empty()) {
            EXPECT_EQ(journal.entries[0].description, c.written);
        }
    }
}

}  // namespace
