// moricca-cli export journal INPUT --format yayoi|mf|freee|hledger --counter ACCOUNT
//   [--dataset NAME] [--unclassified skip|ACCOUNT] [-o OUT]: the window's journal export
// with the dialog's preselected columns, byte for byte.
#include <iostream>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

namespace {
// What the status line names when the file goes to standard output.
constexpr const char* STANDARD_OUTPUT = "標準出力";
}  // namespace

int run_export_journal(const Invocation& call) {
    int status = EXIT_OK;
    std::optional<LoadedInput> input = load_command_input(
        "export journal", call, {"--format", "--counter", "--unclassified", "-o"}, {}, status);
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

    app::Result<app::JournalSetup> setup = app.journal_setup();
    if (!setup) return report(setup.outcome) ? EXIT_OK : EXIT_FAILED;
    exports::JournalSettings settings = setup->settings;
    settings.format = *format;
    settings.counter_account = *counter;
    if (std::optional<std::string> unclassified = input->args.value("--unclassified")) {
        if (unclassified->empty())
            return usage_error("export journal: --unclassified takes skip or an account");
        if (*unclassified != "skip") settings.unclassified_account = *unclassified;
    }

    if (std::optional<std::string> out = input->args.value("-o")) {
        if (!report(app.export_journal_to(*out, settings))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
        return EXIT_OK;
    }
    app::Result<app::ExportFile> file = app.journal_export_file(settings);
    if (!file) return report(file.outcome) ? EXIT_OK : EXIT_FAILED;
    std::cout.write(file->bytes.data(), static_cast<std::streamsize>(file->bytes.size()));
    std::cout.flush();
    if (!std::cout) return EXIT_FAILED;
    std::cerr << STANDARD_OUTPUT << " に仕訳データをエクスポートしました" << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
