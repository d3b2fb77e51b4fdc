// moricca-cli export sheet|columns|summary INPUT [--dataset NAME] [--columns LIST] [-o OUT]:
// the window's three CSV exports, byte for byte.
#include <charconv>
#include <iostream>
#include <map>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

namespace {

// The first argument is looked up here as typed, so the match is exact and case matters.
const std::map<std::string, app::ExportKind, std::less<>> KINDS = {
    {"sheet", app::ExportKind::current_sheet},
    {"columns", app::ExportKind::selected_columns},
    {"summary", app::ExportKind::kamoku_summary},
};

// What the status line names when the file goes to standard output.
constexpr const char* STANDARD_OUTPUT = "標準出力";

// The display indexes of "0,2,3"; nullopt with `error` set when an item is no index
// of the sheet. An empty list chooses no column.
std::optional<std::vector<std::size_t>> parse_columns(std::string_view list, std::size_t count,
                                                      std::string& error) {
    // "0,2,3" gives {0, 2, 3} in the order written. A repeated index stays in the list, which is
    // harmless because the caller only sets a flag for it twice.
    std::vector<std::size_t> columns;
    if (list.empty()) return columns;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = list.find(',', start);
        // After the last comma the count passed to substr is far larger than what is left, and
        // substr cuts it to the end of the list.
        std::string_view item = list.substr(start, comma - start);
        std::size_t index = 0;
        auto [end, failure] = std::from_chars(item.data(), item.data() + item.size(), index);
        // from_chars takes no sign or leading space for an unsigned number and stops at the first
        // character that is no digit. So "-1", " 2" and "2x" all fail, the last because `end`
        // falls short of the item's end. An item too large for size_t fails through `failure`. The
        // empty test catches "0,,2" and a trailing comma as in "0,".
        if (item.empty() || failure != std::errc() || end != item.data() + item.size()) {
            error = "--columns takes display column indexes separated by commas, not \"" +
                    std::string(item) + "\"";
            return std::nullopt;
        }
        // Indexes start at 0, so a sheet of 4 columns takes 0 to 3 and refuses 4.
        if (index >= count) {
            error = "--columns: the sheet has no column " + std::to_string(index) + " (it has " +
                    std::to_string(count) + ", from 0)";
            return std::nullopt;
        }
        columns.push_back(index);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return columns;
}

}  // namespace

int run_export(const Invocation& call) {
    if (call.args.empty()) return usage_error("export: give sheet, columns or summary");
    auto kind = KINDS.find(call.args.front());
    if (kind == KINDS.end())
        return usage_error("export: give sheet, columns or summary, not " + call.args.front());
    // The kind is dropped so that INPUT is the one positional argument load_command_input expects.
    Invocation rest{{call.args.begin() + 1, call.args.end()}, call.dir};

    int status = EXIT_OK;
    std::optional<LoadedInput> input =
        load_command_input("export", rest, {"--columns", "-o"}, {}, status);
    // `status` already holds the exit status that load_command_input chose, and the reason has
    // been printed.
    if (!input) return status;
    app::Moricca& app = input->app();

    if (std::optional<std::string> list = input->args.value("--columns")) {
        if (kind->second != app::ExportKind::selected_columns)
            return usage_error("export: --columns is only for columns");
        std::string error;
        // The index limit is the column count of the loaded sheet, which is why the list can be
        // checked only after INPUT is loaded.
        const std::size_t count = app.sheet().column_count();
        std::optional<std::vector<std::size_t>> chosen = parse_columns(*list, count, error);
        if (!chosen) return usage_error("export: " + error);
        // The same flags the column check boxes set.
        for (std::size_t column = 0; column < count; ++column)
            app.set_column_checked(column, false);
        // Every flag was cleared first, so exactly the listed columns are checked, whatever
        // loading left set. With "2" on a sheet of 4, columns 0, 1 and 3 end unchecked. Without
        // --columns the flags stay as loading left them.
        for (std::size_t column : *chosen) app.set_column_checked(column, true);
    }

    if (std::optional<std::string> out = input->args.value("-o")) {
        if (!report(app.export_to(*out, kind->second))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
        return EXIT_OK;
    }
    app::Result<app::ExportFile> file = app.export_file(kind->second);
    // A result without a file can still carry a successful outcome; its message is printed,
    // nothing is written and the exit status is 0.
    if (!file) return report(file.outcome) ? EXIT_OK : EXIT_FAILED;
    std::cout.write(file->bytes.data(), static_cast<std::streamsize>(file->bytes.size()));
    std::cout.flush();
    // Tested after the flush, because a write that only filled the buffer may fail just then. The
    // success line below must not appear for output that did not arrive.
    if (!std::cout) return EXIT_FAILED;
    app.report_export(STANDARD_OUTPUT, *file);
    std::cerr << app.status().text << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
