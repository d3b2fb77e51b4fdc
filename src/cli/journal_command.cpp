// moricca-cli export journal INPUT --format yayoi|mf|freee|hledger --counter ACCOUNT
//   [--dataset NAME] [--with NAME=ACCOUNT,...] [--unclassified skip|ACCOUNT]
//   [--year YYYY] [--private-share] [--allow-skipped] [--split] [-o OUT]: the window's journal
//   export
// with the dialog's preselected columns, byte for byte.
#include <charconv>
#include <iostream>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "text/unicode.hpp"

namespace moricca::cli {

namespace {
// What the status line names when the file goes to standard output.
constexpr const char* STANDARD_OUTPUT = "標準出力";

std::optional<int> year_of(const std::string& text) {
    int year = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), year);
    // The whole text must be a number from 1000 to 9999. "2024x" fails because parsing stops
    // before the end, and "24" and "-2024" fail on the range.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || year < 1000 ||
        year > 9999)
        return std::nullopt;
    return year;
}

// "NAME=ACCOUNT,NAME=ACCOUNT" into pairs; nothing when a piece has no "=".
std::optional<std::vector<std::pair<std::string, std::string>>> parts_of(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::size_t start = 0;
    // The bound includes text.size() so that an empty last piece is still looked at: in "A=B," the
    // second round starts at 4, the size, finds an empty piece without "=" and refuses the list.
    // After a proper last piece `start` is size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        // Splits at the last "=", so a name may contain one and an account may not: "a=b=cash"
        // gives the name "a=b" and the account "cash". Neither can contain a comma.
        const std::size_t equals = piece.rfind('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string name(text::strip(piece.substr(0, equals)));
        std::string counter(text::strip(piece.substr(equals + 1)));
        // Checked after stripping, so a side made of blanks alone is refused like a missing one.
        if (name.empty() || counter.empty()) return std::nullopt;
        parts.emplace_back(std::move(name), std::move(counter));
        start = end + 1;
    }
    return parts;
}
}  // namespace

// Loads INPUT first, then checks the option values, so a failed input is reported ahead of a wrong
// --format. The application then works in three steps: journal_setup gives the starting settings,
// journal_parts applies the choice, and journal_export produces the files' bytes. Each step needs
// the result of the one before and ends the command if there is none.
int run_export_journal(const Invocation& call) {
    int status = EXIT_OK;
    std::optional<LoadedInput> input =
        load_command_input("export journal", call,
                           {"--format", "--counter", "--unclassified", "--year", "--with", "-o"},
                           {"--allow-skipped", "--split", "--private-share"}, status);
    if (!input) return status;
    app::Moricca& app = input->app();

    const std::optional<std::string> format_name = input->args.value("--format");
    if (!format_name) return usage_error("export journal: give --format yayoi|mf|freee|hledger");
    const std::optional<exports::JournalFormat> format =
        exports::journal_format_named(*format_name);
    if (!format)
        return usage_error("export journal: --format takes yayoi, mf, freee or hledger, not " +
                           *format_name);
    const std::optional<std::string> counter = input->args.value("--counter");
    if (!counter || counter->empty())
        return usage_error("export journal: give the counter account with --counter");
    std::optional<int> year;
    if (std::optional<std::string> text = input->args.value("--year")) {
        year = year_of(*text);
        if (!year) return usage_error("export journal: --year takes a year such as 2024");
    }
    std::vector<std::pair<std::string, std::string>> others;
    if (std::optional<std::string> text = input->args.value("--with")) {
        auto parsed = parts_of(*text);
        if (!parsed)
            return usage_error("export journal: --with takes NAME=ACCOUNT[,NAME=ACCOUNT...]");
        others = std::move(*parsed);
    }

    app::Result<app::JournalSetup> setup = app.journal_setup();
    // No value with a successful outcome ends the command with exit status 0 and no journal; the
    // two steps below follow the same rule.
    if (!setup) return report(setup.outcome) ? EXIT_OK : EXIT_FAILED;
    // Starts from the setup's settings and overrides what the command line decides, so fields not
    // assigned below keep the setup's values.
    exports::JournalSettings settings = setup->settings;
    settings.format = *format;
    settings.counter_account = *counter;
    // Stays unset without --year; no year is made up here.
    settings.year = year;
    settings.private_share = input->args.flag("--private-share");
    if (std::optional<std::string> unclassified = input->args.value("--unclassified")) {
        if (unclassified->empty())
            return usage_error("export journal: --unclassified takes skip or an account");
        // "skip" leaves unclassified_account as the setup gave it, the same as not giving the
        // option. An account whose name is exactly "skip" therefore cannot be chosen.
        if (*unclassified != "skip") settings.unclassified_account = *unclassified;
    }
    // The choice is made from settings, so every override has to be in place by this line.
    app::JournalChoice choice(settings);
    for (const auto& [name, account] : others) choice.others.push_back({name, account});
    app::Result<std::vector<app::JournalPart>> parts = app.journal_parts(choice);
    if (!parts) return report(parts.outcome) ? EXIT_OK : EXIT_FAILED;

    app::Result<app::JournalExport> journal =
        app.journal_export(*parts, input->args.flag("--split"));
    if (!journal) return report(journal.outcome) ? EXIT_OK : EXIT_FAILED;
    // Every row left out and every change is said before anything is written.
    for (const auto& line : journal->left_out) std::cerr << "仕訳にしない行: " << line << '\n';
    for (const auto& line : journal->notices) std::cerr << "注意: " << line << '\n';
    // Stops both ways of writing, to a file and to standard output, unless --allow-skipped accepts
    // the gap. The lines above have already named the rows, so the user can see what would be
    // missing before repeating the command.
    if (journal->rows_missing > 0 && !input->args.flag("--allow-skipped")) {
        std::cerr << journal->rows_missing
                  << "行が仕訳になりません。書き出していません (そのまま書き出すには "
                     "--allow-skipped)"
                  << std::endl;
        return EXIT_FAILED;
    }

    if (std::optional<std::string> out = input->args.value("-o")) {
        // Takes the same parts the journal was built from, so they must not change between the two
        // calls.
        if (!report(app.write_journal(*out, *journal, *parts))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
        return EXIT_OK;
    }
    // Several files written one after another to standard output could not be told apart. The test
    // is on the number of files, not on --split, so a split that yields one file still goes
    // through.
    if (journal->files.size() > 1)
        return usage_error("export journal: --split needs -o to name the files");
    const std::string& bytes = journal->files.front();
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    // A failed write ends here, before the line that says the journal was exported.
    if (!std::cout) return EXIT_FAILED;
    std::cerr << STANDARD_OUTPUT << " に仕訳データをエクスポートしました";
    // Reached with left-out rows when --allow-skipped was given or when rows_missing is 0, so the
    // count is repeated beside the success message.
    if (!journal->left_out.empty())
        std::cerr << " (" << journal->left_out.size() << "行は仕訳にしていません)";
    std::cerr << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
