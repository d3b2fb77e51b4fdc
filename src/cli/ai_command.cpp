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
    std::string error;
    auto args = parse_arguments(call.args, {"--dataset", "--model"}, {"--approve-all"}, error);
    if (!args) return usage_error("ai: " + error);
    if (args->positional.size() != 1) return usage_error("ai: give exactly one INPUT");
    std::optional<std::string> model = args->value("--model");
    if (!model || model->empty()) return usage_error("ai: --model is required");

    Session session(call.dir);
    app::Moricca& app = session.app;
    CliDialogs& dialogs = session.dialogs;
    if (!load_input(session, args->positional.front(), args->value("--dataset")))
        return EXIT_FAILED;

    app.ai_model = *model;
    dialogs.error_shown = false;
    dialogs.yes_no_answer = true;
    app.classify_unclassified_with_ai();
    if (dialogs.error_shown) {
        std::cerr << app.status().text << std::endl;
        return EXIT_FAILED;
    }
    if (!dialogs.approve) {
        // Stopped at one of the checks; its box is already on standard error.
        return app.current_dataset && !app.current_dataset->empty() ? EXIT_OK : EXIT_FAILED;
    }
    std::cout << proposals_json(dialogs.review_rows, app.api_keys) << std::endl;
    if (!std::cout) return EXIT_FAILED;
    if (!args->flag("--approve-all")) return EXIT_OK;

    ai::ApprovedMap approved;
    for (const auto& row : dialogs.review_rows)
        if (row.enabled && row.ticked) approved.set(row.shop, row.account);
    bool closed = dialogs.approve(approved);
    if (closed || dialogs.error_shown) std::cerr << app.status().text << std::endl;
    return closed ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
