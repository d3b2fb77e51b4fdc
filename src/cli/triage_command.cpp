// moricca-cli suggest INPUT [--dataset NAME]: the unclassified shops with their
// proposals, as the triage panel lists them, as one JSON object.
// moricca-cli learn --account NAME FRAGMENT... [--force]: rules made by hand, with
// the rule dialog's checks.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "text/json.hpp"

namespace moricca::cli {

namespace {

using Json = nlohmann::ordered_json;

// A whole amount as an integer, so yen read as 1200 rather than 1200.0.
Json amount(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace

int run_suggest(const Invocation& call) {
    int status = EXIT_OK;
    std::optional<LoadedInput> input = load_command_input("suggest", call, {}, {}, status);
    if (!input) return status;
    app::Moricca& app = input->app();
    std::shared_ptr<app::TriageSession> session = app.start_triage();
    const app::TriageView view = app.triage_view(*session);

    // Built in one pass: the object's own insert searches every earlier member.
    text::JsonBuilder out;
    out.start_object();
    for (const app::TriageLine& line : view.lines) {
        Json entry = Json::object();
        entry["rows"] = line.rows;
        entry["payment_total"] = amount(line.payment_total);
        if (line.suggestion) {
            entry["candidate"] = line.suggestion->account;
            entry["reason"] = line.suggestion->reason();
            entry["score"] = std::round(line.suggestion->score * 1000) / 1000;
        } else {
            entry["candidate"] = nullptr;
            entry["reason"] = nullptr;
            entry["score"] = nullptr;
        }
        std::string shop = line.shop;
        out.key(shop);
        out.value(std::move(entry));
    }
    out.end_object();
    std::cout << out.take().dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    std::cout.flush();
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

int run_learn(const Invocation& call) {
    std::string error;
    std::optional<Arguments> args = parse_arguments(call.args, {"--account"}, {"--force"}, error);
    if (!args) return usage_error("learn: " + error);
    std::optional<std::string> account = args->value("--account");
    if (!account) return usage_error("learn: --account NAME is required");
    if (args->positional.empty()) return usage_error("learn: give at least one FRAGMENT");

    Session session(call.dir);
    app::Moricca& app = session.app;
    if (!report(app.learn_rules(*account, args->positional, args->flag("--force"))))
        return EXIT_FAILED;
    std::cerr << app.status().text << std::endl;
    return EXIT_OK;
}

}  // namespace moricca::cli
