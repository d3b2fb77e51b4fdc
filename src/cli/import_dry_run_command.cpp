// moricca-cli inspect FILE [layout options]: what an import of FILE would do, as one
// JSON object, without storing anything.
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/statement_layouts.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "cli/layout_options.hpp"

namespace moricca::cli {

namespace {
// Rows shown of the statement's start.
constexpr std::size_t FIRST_ROWS = 5;

// Builds the report from what read_statement found. Keys are printed in the order they are
// assigned here, because ordered_json keeps insertion order.
nlohmann::ordered_json inspection(const app::State& state, const app::StatementImport& import) {
    const statements::Statement& statement = import.statement;
    const bool no_heading = import.layout && import.layout->no_heading;
    nlohmann::ordered_json out;
    out["file"] = import.path.filename().string();
    out["encoding"] = statements::encoding_name(statement.encoding);
    // Any separator other than a tab is reported as "comma".
    out["separator"] = statement.separator == '\t' ? "tab" : "comma";
    out["heading_line"] = no_heading ? nlohmann::ordered_json(nullptr)
                                     : nlohmann::ordered_json(statement.skipped_lines + 1);
    out["preamble_lines"] = statement.skipped_lines;
    out["preamble"] = statement.preamble;
    out["trailing_lines"] = statement.trailer.size();
    out["trailer"] = statement.trailer;
    // No layout means the columns were found from the statement itself. When there is one,
    // layout_remembered tells a stored layout from one given by options.
    out["layout"] = !import.layout ? "detected" : import.layout_remembered ? "remembered" : "given";
    const std::vector<std::string> roles = app::column_roles(state, import);
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    // roles is indexed alongside headers, so column_roles must return at least one entry per
    // heading.
    for (std::size_t i = 0; i < statement.headers.size(); ++i)
        columns.push_back({{"index", i}, {"heading", statement.headers[i]}, {"role", roles[i]}});
    out["columns"] = columns;
    out["rows"] = statement.data.row_count();
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // A statement with fewer than FIRST_ROWS rows shows all of them; "rows" above still gives the
    // full count.
    for (std::size_t r = 0; r < statement.data.row_count() && r < FIRST_ROWS; ++r)
        rows.push_back(statement.data.row(r));
    out["first_rows"] = rows;
    out["shop_column_found"] = import.shop_column_found;
    out["notes"] = import.notes;
    // Null when the statement matches no stored dataset.
    out["duplicate_of"] = import.duplicate_of ? nlohmann::ordered_json(*import.duplicate_of)
                                              : nlohmann::ordered_json(nullptr);
    return out;
}
}  // namespace

// Calls read_statement but not add_statement, the second half of import_statement, so the
// session's store gains no dataset. Arguments and layout are checked before the session starts.
int run_inspect(const Invocation& call) {
    std::string error;
    auto args = parse_arguments(call.args, LAYOUT_VALUE_OPTIONS, LAYOUT_FLAG_OPTIONS, error);
    if (!args) return usage_error("inspect: " + error);
    if (args->positional.size() != 1) return usage_error("inspect: give exactly one FILE");
    std::optional<statements::StatementLayout> layout;
    if (!layout_from_arguments(*args, layout, error)) return usage_error("inspect: " + error);

    Session session(call.dir);
    app::Result<app::StatementImport> read =
        session.app.read_statement(args->positional.front(), layout);
    if (!read) {
        report(read.outcome);
        return EXIT_FAILED;
    }
    std::cout << inspection(session.app.state(), *read).dump(2, ' ', false) << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
