/*
 * Builds a statement layout from command-line options and refuses values it cannot use. Whether
 * any layout option was given is settled first, because no layout at all lets the import find its
 * own. The options are then checked one by one into a local layout, which reaches the caller only
 * when all have passed. The first bad value ends the work with its message in `error`.
 */
#include "cli/layout_options.hpp"

#include <charconv>

#include "statements/statement_layouts.hpp"

namespace moricca::cli {

namespace {
std::optional<std::size_t> count_of(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    // Digits only, up to the end: "12a", "-1", "+1" and an empty text give nullopt, and so does a
    // number too large for size_t. Zero is accepted here; --heading-line refuses it itself.
    if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
    return value;
}
}  // namespace

bool layout_from_arguments(const Arguments& args,
                           std::optional<statements::StatementLayout>& layout, std::string& error) {
    // Clears what the caller passed in. As the result is assigned only at the end, `layout` is
    // also empty whenever false is returned.
    layout.reset();
    bool given = args.flag("--no-heading");
    for (auto option : LAYOUT_VALUE_OPTIONS) given = given || args.value(option).has_value();
    // True with an empty `layout` means that nothing was asked for, which is not an error.
    if (!given) return true;

    statements::StatementLayout chosen;
    chosen.no_heading = args.flag("--no-heading");
    if (auto line = args.value("--heading-line")) {
        auto number = count_of(*line);
        // Lines count from 1, so 0 is refused, while --trailing-lines below accepts 0 as a count.
        if (!number || *number == 0) {
            error = "--heading-line needs a line number from 1, not " + *line;
            return false;
        }
        chosen.first_line = number;
    }
    if (auto trailing = args.value("--trailing-lines")) {
        auto number = count_of(*trailing);
        if (!number) {
            error = "--trailing-lines needs a count, not " + *trailing;
            return false;
        }
        chosen.trailing_lines = *number;
    }
    if (auto columns = args.value("--columns")) {
        auto roles = statements::parse_roles(*columns);
        if (!roles) {
            error =
                "--columns takes roles among 日付,店名,支払金額,入金金額,符号付き金額,"
                "入出金区分,金額,日付(年),日付(月),日付(日),そのまま: " +
                *columns;
            return false;
        }
        chosen.roles = std::move(*roles);
    }
    // Without a heading line there are no names to tell columns by, so their roles must be given.
    // Tested after --columns is parsed, because it looks at the parsed roles. The reverse is
    // allowed: --columns may come without --no-heading.
    if (chosen.no_heading && chosen.roles.empty()) {
        error = "--no-heading needs --columns";
        return false;
    }
    if (auto name = args.value("--encoding")) {
        chosen.encoding = statements::encoding_of_name(*name);
        // An unknown name leaves the optional empty, which must be refused here; left that way it
        // would look as if no encoding had been given.
        if (!chosen.encoding) {
            error =
                "--encoding must be utf-8-sig, utf-8, shift-jis, cp932, euc-jp, "
                "iso-2022-jp, utf-16-le or utf-16-be, not " +
                *name;
            return false;
        }
    }
    if (auto separator = args.value("--separator")) {
        if (*separator != "tab" && *separator != "comma") {
            error = "--separator must be tab or comma, not " + *separator;
            return false;
        }
        chosen.separator = *separator == "tab" ? '\t' : ',';
    }
    layout = std::move(chosen);
    return true;
}

}  // namespace moricca::cli
