// moricca-cli ai INPUT --model MODEL [--dataset NAME] [--approve-all]: the window's AI
// request without its question; the proposals as one JSON object on stdout.
#include <iostream>
#include <nlohmann/json.hpp>

#include "ai/client.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"

namespace moricca::cli {

namespace {

using Json = nlohmann::ordered_json;

// Shop → proposed value, in answer order; values that were not text come back as
// the JSON they were.
std::string proposals_json(const ai::ReviewRows& rows, const rules::ApiKeys& keys) {
    Json proposals = Json::object();
    for (const auto& row : rows)
        proposals[row.shop] = row.account_is_text ? Json(row.account) : Json::parse(row.account);
    return ai::redact(proposals.dump(2, ' ', false, Json::error_handler_t::replace),
                      {keys.gemini, keys.openai});
}

}  // namespace

int run_ai(const Invocation& call) {
    // The model is checked before the input is loaded, so a usage error comes first.
    std::string error;
    auto parsed = parse_arguments(call.args, {"--dataset", "--model"}, {"--approve-all"}, error);
    std::optional<std::string> model = parsed ? parsed->value("--model") : std::nullopt;
    if (parsed && (!model || model->empty())) return usage_error("ai: --model is required");

    int status = EXIT_OK;
    std::optional<LoadedInput> input =
        load_command_input("ai", call, {"--model"}, {"--approve-all"}, status);
    if (!input) return status;
    app::Moricca& app = input->app();
    const Arguments* args = &input->args;

    app.set_ai_model(*model);
    app::Result<app::AiRequest> prepared = app.prepare_ai_request();
    // Stopped at one of the checks, or nothing is unclassified.
    if (!prepared) return report(prepared.outcome) ? EXIT_OK : EXIT_FAILED;
    const std::atomic<bool> never_cancelled{false};
    app::Result<ai::ReviewRows> rows = app.run_ai_request(*prepared, never_cancelled);
    if (!rows) {
        report(rows.outcome);
        std::cerr << app.status().text << std::endl;
        return EXIT_FAILED;
    }
    std::cout << proposals_json(*rows, app.state().api_keys) << std::endl;
    if (!std::cout) return EXIT_FAILED;
    if (!args->flag("--approve-all")) return EXIT_OK;

    ai::ApprovedMap approved;
    for (const auto& row : *rows)
        if (row.enabled && row.ticked) approved.set(row.shop, row.account);
    app::Outcome outcome = app.approve_classifications(approved);
    report(outcome);
    if (outcome.ok || (outcome.message && outcome.message->kind == app::MessageKind::error))
        std::cerr << app.status().text << std::endl;
    return outcome.ok ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
