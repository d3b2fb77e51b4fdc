// moricca-cli show INPUT [--dataset NAME] [--sort INDEX [--desc]] [layout options]: the sheet as
// the window shows it, as CSV, sorted first as one or two clicks on a heading sort it.
#include <charconv>
#include <iostream>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "cli/layout_options.hpp"
#include "cli/sheet_output.hpp"

namespace moricca::cli {

namespace {
// A display column index: digits only, from 0.
std::optional<int> column_index(const std::string& text) {
    int index = -1;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, index);
    if (text.empty() || error != std::errc() || rest != end || index < 0) return std::nullopt;
    return index;
}
}  // namespace

int run_show(const Invocation& call) {
    // The sort options are checked before the input is loaded, so a usage error comes first.
    std::string error;
    std::set<std::string_view> values = {"--dataset", "--sort"};
    std::set<std::string_view> flags = {"--desc"};
    values.insert(LAYOUT_VALUE_OPTIONS.begin(), LAYOUT_VALUE_OPTIONS.end());
    flags.insert(LAYOUT_FLAG_OPTIONS.begin(), LAYOUT_FLAG_OPTIONS.end());
    auto parsed = parse_arguments(call.args, values, flags, error);
    std::optional<int> sort_index;
    if (parsed) {
        std::optional<std::string> sort = parsed->value("--sort");
        if (sort && !(sort_index = column_index(*sort)))
            return usage_error("show: --sort needs a column index from 0, not " + *sort);
        if (parsed->flag("--desc") && !sort) return usage_error("show: --desc needs --sort");
    }

    int status = EXIT_OK;
    std::optional<LoadedInput> input =
        load_command_input("show", call, {"--sort"}, {"--desc"}, status, true);
    if (!input) return status;
    app::Moricca& app = input->app();
    if (sort_index) {
        // The first click sorts ascending, the second descending.
        const int clicks = input->args.flag("--desc") ? 2 : 1;
        for (int click = 0; click < clicks; ++click)
            if (!report(app.sort_rows(*sort_index))) return EXIT_FAILED;
    }
    return write_sheet(app);
}

}  // namespace moricca::cli
