// moricca-cli ai INPUT --model MODEL [--base-url URL] [--batch-size N] [--dataset NAME]
// [--approve-all [--approve-new-accounts]] [--forget-declined]: the window's AI request
// without its question; the proposals as one JSON object on stdout. --approve-all
// approves only the pairs the review would show ticked and lists the others.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "ai/answer_check.hpp"
#include "ai/batches.hpp"
#include "ai/client.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/input.hpp"
#include "text/json.hpp"

namespace moricca::cli {

namespace {

using Json = nlohmann::ordered_json;

// Shop → proposed value, in answer order; values that were not text come back as
// the JSON they were. Built in one pass: the object's own insert searches every
// earlier member.
std::string proposals_json(const ai::ReviewRows& rows, const rules::ApiKeys& keys) {
    text::JsonBuilder proposals;
    proposals.start_object();
    for (const auto& row : rows) {
        std::string shop = row.shop;
        proposals.key(shop);
        proposals.value(row.account_is_text ? Json(row.account) : text::parse_json(row.account));
    }
    proposals.end_object();
    return ai::redact(proposals.take().dump(2, ' ', false, Json::error_handler_t::replace),
                      {keys.gemini, keys.openai, keys.local});
}

// The --model value that names key.txt's local model.
constexpr std::string_view LOCAL_MODEL_OPTION = "local";

// The names --model takes without --base-url: the selector's models, then "local".
std::string offered_models() {
    std::string list;
    for (const std::string& name : app::AI_MODELS) list += name + ", ";
    return list + std::string(LOCAL_MODEL_OPTION);
}

bool offered_model(std::string_view model) {
    return model == LOCAL_MODEL_OPTION ||
           std::find(app::AI_MODELS.begin(), app::AI_MODELS.end(), model) != app::AI_MODELS.end();
}

// The model the request goes to: "local" for key.txt's local model, and any model
// at --base-url through the local client. Returns false after writing why not.
bool choose_model(app::Moricca& app, const std::string& model,
                  const std::optional<std::string>& base_url) {
    if (model == LOCAL_MODEL_OPTION) {
        const rules::ApiKeys& keys = app.state().api_keys;
        std::string base = base_url ? *base_url : keys.local_api_base;
        if (keys.local_model.empty() || base.empty()) {
            std::cerr << (base_url ? "key.txtにLOCAL_MODELが設定されていません"
                                   : "key.txtにLOCAL_API_BASEとLOCAL_MODELが設定されていません")
                      << std::endl;
            return false;
        }
        app.set_local_model(std::move(base), keys.local_model);
        app.set_ai_model(ai::local_model_label(app.state().api_keys.local_model));
    } else if (base_url) {
        app.set_local_model(*base_url, model);
        app.set_ai_model(ai::local_model_label(model));
    } else {
        app.set_ai_model(model);
    }
    return true;
}

// Empties the list of declined shops and says so; false after writing why not.
bool forget_declined(app::Moricca& app) {
    const bool done = report(app.forget_declined_shops());
    if (done) std::cerr << app.status().text << std::endl;
    return done;
}

bool forget_declined(const std::filesystem::path& dir) {
    app::Moricca app(dir, app::Console{std::cerr, std::cerr});
    return forget_declined(app);
}

// The pairs --approve-all left for the user, with the reason of each.
void list_left_out(const ai::ReviewRows& rows, const ai::ApprovedMap& approved,
                   const rules::ApiKeys& keys) {
    std::string lines;
    std::size_t count = 0;
    for (const auto& row : rows) {
        if (row.enabled && approved.contains(row.shop)) continue;
        ++count;
        lines += "  " + row.shop + " → " + row.account;
        if (!row.reason.empty()) lines += " (" + row.reason + ")";
        lines += "\n";
    }
    if (count == 0) return;
    std::cerr << ai::redact("承認しなかった組: " + std::to_string(count) + "件\n" + lines,
                            {keys.gemini, keys.openai, keys.local})
              << std::flush;
}

}  // namespace

int run_ai(const Invocation& call) {
    // The options are checked before the input is loaded, so a usage error comes first.
    const std::set<std::string_view> values = {"--model", "--base-url", "--batch-size"};
    const std::set<std::string_view> flags = {"--approve-all", "--approve-new-accounts",
                                              "--forget-declined"};
    std::string error;
    std::set<std::string_view> all_values = values;
    all_values.insert("--dataset");
    auto parsed = parse_arguments(call.args, all_values, flags, error);
    std::optional<std::string> model = parsed ? parsed->value("--model") : std::nullopt;
    // --forget-declined alone empties the list and asks nothing.
    if (parsed && parsed->flag("--forget-declined") && parsed->positional.empty() &&
        parsed->values.empty())
        return forget_declined(call.dir) ? EXIT_OK : EXIT_FAILED;
    if (parsed && (!model || model->empty())) return usage_error("ai: --model is required");
    if (parsed && parsed->flag("--approve-new-accounts") && !parsed->flag("--approve-all"))
        return usage_error("ai: --approve-new-accounts needs --approve-all");
    std::optional<std::string> base_url = parsed ? parsed->value("--base-url") : std::nullopt;
    if (base_url) {
        if (std::string problem = ai::local_base_problem(*base_url); !problem.empty())
            return usage_error("ai: --base-url: " + problem);
    }
    std::optional<std::size_t> batch_size;
    if (auto text = parsed ? parsed->value("--batch-size") : std::nullopt) {
        batch_size = ai::parse_batch_size(*text);
        if (!batch_size) return usage_error("ai: --batch-size needs a whole number from 1");
    }
    // At --base-url any model the endpoint serves may be named.
    if (parsed && !base_url && !offered_model(*model))
        return usage_error("ai: --model must be one of: " + offered_models());

    int status = EXIT_OK;
    std::optional<LoadedInput> input = load_command_input("ai", call, values, flags, status);
    if (!input) return status;
    app::Moricca& app = input->app();
    const Arguments* args = &input->args;

    if (args->flag("--forget-declined") && !forget_declined(app)) return EXIT_FAILED;
    if (!choose_model(app, *model, base_url)) return EXIT_FAILED;
    app::Result<app::AiRequest> prepared = app.prepare_ai_request(batch_size);
    // Stopped at one of the checks, or nothing is unclassified.
    if (!prepared) return report(prepared.outcome) ? EXIT_OK : EXIT_FAILED;
    const std::atomic<bool> never_cancelled{false};
    app::Result<ai::ReviewRows> rows =
        app.run_ai_request(*prepared, never_cancelled, [](std::size_t number, std::size_t count) {
            std::cerr << "AIで分類中... (" << number << "/" << count << ")" << std::endl;
        });
    if (!rows) {
        report(rows.outcome);
        std::cerr << app.status().text << std::endl;
        return EXIT_FAILED;
    }
    // Some batches failed: their report, and the answers of the others are used.
    const bool partial = rows.outcome.message.has_value();
    if (partial) {
        report(rows.outcome);
        std::cerr << app.status().text << std::endl;
    }
    std::cout << proposals_json(*rows, app.state().api_keys) << std::endl;
    if (!std::cout) return EXIT_FAILED;
    if (!args->flag("--approve-all")) return partial ? EXIT_FAILED : EXIT_OK;

    // Pairs that do not fit the request are never approved unseen: they are listed.
    const ai::ApprovedMap approved =
        ai::approvable_pairs(*rows, args->flag("--approve-new-accounts"));
    app::Outcome outcome = app.approve_classifications(approved);
    report(outcome);
    if (outcome.ok || (outcome.message && outcome.message->kind == app::MessageKind::error))
        std::cerr << app.status().text << std::endl;
    list_left_out(*rows, approved, app.state().api_keys);
    return outcome.ok && !partial ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
