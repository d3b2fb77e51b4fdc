// The AI classification request and the review dialog's approve action.
#include <string>

#include "ai/answer_check.hpp"
#include "ai/batches.hpp"
#include "ai/declined.hpp"
#include "ai/prompt.hpp"
#include "ai/reply.hpp"
#include "ai/rule_append.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "text/clock.hpp"

namespace moricca::app {

std::vector<std::string> Moricca::ai_model_names() const {
    std::vector<std::string> names = AI_MODELS;
    if (state_.api_keys.has_local_model())
        names.push_back(ai::local_model_label(state_.api_keys.local_model));
    return names;
}

void Moricca::set_local_model(std::string api_base, std::string model) {
    state_.api_keys.local_api_base = std::move(api_base);
    state_.api_keys.local_model = std::move(model);
    notify(&ViewListener::ai_models_changed);
}

Result<AiRequest> Moricca::prepare_ai_request(std::optional<std::size_t> batch_size) const {
    if (!state_.current_dataset || state_.current_dataset->empty())
        return Outcome::failure(warning_message("データセットを選択してください"));
    if (state_.ai_model.empty())
        return Outcome::failure(warning_message("AIモデルを選択してください"));
    AiRequest prepared;
    prepared.shops = extract_unclassified_shops();
    if (prepared.shops.empty())
        return Outcome::success(info_message(TITLE_INFO, "未分類の項目はありません"));
    if (!batch_size) {
        batch_size = ai::DEFAULT_BATCH_SIZE;
        if (!state_.api_keys.ai_batch_size.empty())
            batch_size = ai::parse_batch_size(state_.api_keys.ai_batch_size);
        if (!batch_size)
            return Outcome::failure(warning_message(
                "key.txtのAI_BATCH_SIZEが正しくありません (1以上の整数を指定してください)"));
    }

    // The request runs off the event loop in the window: it gets copies of all it needs.
    ai::ClassificationRequest& request = prepared.request;
    request.model = state_.ai_model;
    request.prompt = ai::build_prompt(state_.kamoku_data, state_.KAMOKU_SYMBOLS, prepared.shops);
    request.gemini_base = ai_service.gemini_api_base;
    request.openai_base = ai_service.openai_api_base;
    request.keys = state_.api_keys;
    request.ca_file = ai_service.ca_file;
    request.idle_timeout_seconds = ai_service.idle_timeout_seconds;
    if (prepared.shops.size() > *batch_size) {
        // Each batch is asked exactly as the one request would ask for its shops.
        for (const auto& shops : ai::split_batches(prepared.shops, *batch_size)) {
            ai::ClassificationRequest batch = request;
            batch.prompt = ai::build_prompt(state_.kamoku_data, state_.KAMOKU_SYMBOLS, shops);
            prepared.batches.push_back(std::move(batch));
        }
    }
    return prepared;
}

void Moricca::begin_ai_request() {
    set_status("AIで分類中...", StatusKind::notice);
    notify(&ViewListener::repaint_now);
}

void Moricca::check_ai_answers(ai::ReviewRows& rows, const std::vector<std::string>& asked) {
    ai::DeclinedShops declined;
    try {
        declined = ai::read_declined_shops(state_.app_base_dir);
    } catch (const std::exception& e) {
        // The review still opens; only the marks of earlier refusals are missing.
        console_warning()("警告: 見送った店舗の記録を読めません: ", e);
    }
    ai::check_answers(rows, {asked, state_.kamoku_data, state_.KAMOKU_SYMBOLS, declined});
}

Result<ai::ReviewRows> Moricca::take_ai_answer(const ai::ClassificationOutcome& outcome,
                                               const std::vector<std::string>& asked) {
    std::optional<std::string> error;
    if (outcome.failure) error = reason(outcome.failure);
    if (!error) {
        try {
            ai::ReviewRows rows = ai::build_review_rows(outcome.classifications);
            check_ai_answers(rows, asked);
            return rows;
        } catch (const std::exception& e) {
            error = reason(e);
        }
    }
    ai::FailureReport report = ai::failure_report(*error, outcome.raw, state_.api_keys);
    set_status(report.status, StatusKind::error);
    return Outcome::failure(report.box);
}

Result<ai::ReviewRows> Moricca::take_batch_answers(
    const std::vector<ai::ClassificationOutcome>& outcomes, std::size_t count,
    const std::vector<std::string>& asked) {
    std::vector<ai::BatchFailure> failures;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].failure)
            failures.push_back({i + 1, reason(outcomes[i].failure), outcomes[i].raw});
    const std::size_t succeeded = outcomes.size() - failures.size();
    auto report = [&] {
        ai::FailureReport texts =
            ai::batch_failure_report(failures, count, outcomes.size(), succeeded, state_.api_keys);
        set_status(texts.status, StatusKind::error);
        return texts.box;
    };
    if (succeeded == 0) return Outcome::failure(report());
    Result<ai::ReviewRows> rows = ai::build_review_rows(ai::merge_classifications(outcomes));
    check_ai_answers(*rows, asked);
    if (!failures.empty()) rows.outcome = Outcome::success(error_message(report()));
    return rows;
}

Result<ai::ReviewRows> Moricca::run_ai_request(const AiRequest& prepared,
                                               const std::atomic<bool>& cancelled,
                                               const ai::BatchProgress& progress) {
    begin_ai_request();
    if (prepared.batches.empty())
        return take_ai_answer(ai::request_classifications(prepared.request, cancelled),
                              prepared.shops);
    return take_batch_answers(ai::request_batches(prepared.batches, cancelled, progress),
                              prepared.batches.size(), prepared.shops);
}

Outcome Moricca::approve_classifications(const ai::ApprovedMap& approved,
                                         const ai::ReviewRows* shown) {
    if (approved.empty()) return Outcome::failure(warning_message("承認された項目がありません"));
    try {
        add_shops_to_kamoku_file(approved);
        load_kamoku_file();
        render_table();
    } catch (const std::exception& e) {
        std::string error = reason(e);
        set_status("AI分類後の更新エラー: " + error, StatusKind::error);
        return Outcome::failure("kamoku.txtの更新に失敗: " + error);
    }
    remember_declined(
        shown ? ai::declined_rows(*shown, approved, text::local_now("%Y-%m-%d"), state_.ai_model)
              : ai::DeclinedShops{},
        approved);
    set_status("✓ " + std::to_string(approved.size()) + "件の店名をAI分類・更新しました",
               StatusKind::success);
    return Outcome::success(info_message(
        TITLE_SUCCESS, "承認された店名をkamoku.txtに追加しました (既存の店名はスキップ)"));
}

void Moricca::remember_declined(const ai::DeclinedShops& declined,
                                const ai::ApprovedMap& approved) {
    std::vector<std::string> rules;
    rules.reserve(approved.size());
    for (const auto& [shop, account] : approved) rules.push_back(shop);
    try {
        ai::update_declined_shops(state_.app_base_dir, declined, rules);
    } catch (const std::exception& e) {
        // The rules are written; only the record of the refusals is missing.
        console_warning()("警告: 見送った店舗を記録できません: ", e);
    }
}

Outcome Moricca::forget_declined_shops() {
    std::size_t count = 0;
    try {
        count = ai::forget_declined_shops(state_.app_base_dir);
    } catch (const std::exception& e) {
        std::string error = reason(e);
        set_status("見送った店舗の記録を消去できませんでした: " + error, StatusKind::error);
        return Outcome::failure("見送った店舗の記録を消去できませんでした: " + error);
    }
    set_status("見送った店舗の記録を消去しました (" + std::to_string(count) + "件)",
               StatusKind::success);
    return Outcome::success();
}

ai::ApprovedMap Moricca::add_shops_to_kamoku_file(const ai::ApprovedMap& approved,
                                                  ai::AppendOrigin origin) {
    return ai::append_to_rule_file(state_.app_base_dir, approved, text::local_now("%Y-%m-%d %H:%M"),
                                   console_.out, console_warning(), origin);
}

}  // namespace moricca::app
