// moricca-cli year INPUT... --year YYYY [--format csv|json] [-o FILE]: the year's
// books of every statement the inputs hold, as the window's year view with every
// dataset it ticks at first; the CSV byte for byte as the view saves it.
#include <charconv>
#include <iostream>

#include "app/year_books.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

namespace {
constexpr const char* STANDARD_OUTPUT = "標準出力";
}

int run_year(const Invocation& call) {
    std::string error;
    auto arguments = parse_arguments(call.args, {"--year", "--format", "-o"}, {}, error);
    if (!arguments) return usage_error("year: " + error);
    if (arguments->positional.empty()) return usage_error("year: no input given");
    const std::optional<std::string> year_text = arguments->value("--year");
    if (!year_text) return usage_error("year: give the year with --year");
    int year = 0;
    const auto parsed =
        std::from_chars(year_text->data(), year_text->data() + year_text->size(), year);
    if (parsed.ec != std::errc() || parsed.ptr != year_text->data() + year_text->size() ||
        year_text->size() != 4)
        return usage_error("year: --year takes a year such as 2024");
    const std::string format = arguments->value("--format").value_or("csv");
    if (format != "csv" && format != "json")
        return usage_error("year: --format takes csv or json, not " + format);

    Session session(call.dir);
    app::Moricca& app = session.app;
    for (const auto& input : arguments->positional) {
        // A statement imported twice is stored twice, as the window stores it when
        // told to; the year's books count it once.
        const bool loaded = is_project_file(input) ? load_input(session, input, std::nullopt)
                                                   : report(import_statement(app, input, true));
        if (!loaded) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
    }
    app::YearBooks books(app);
    app::YearChoice choice;
    choice.year = year;
    for (const auto& dataset : books.setup().datasets) {
        if (dataset.chosen)
            choice.datasets.push_back(dataset.name);
        else
            std::cerr << app::same_content_note(dataset) << '\n';
    }
    app::Result<exports::YearTotals> totals = books.totals(choice);
    if (!totals) return report(totals.outcome) ? EXIT_OK : EXIT_FAILED;
    const app::YearBooksView view = books.view(*totals);
    for (const auto& note : view.notes) std::cerr << note << '\n';
    const std::string bytes = format == "json" ? exports::year_totals_json(*totals) : view.csv;

    if (std::optional<std::string> out = arguments->value("-o")) {
        if (!report(books.write(*out, bytes))) return EXIT_FAILED;
        std::cerr << app.status().text << std::endl;
        return EXIT_OK;
    }
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) return EXIT_FAILED;
    std::cerr << STANDARD_OUTPUT << " に年間集計をエクスポートしました" << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
