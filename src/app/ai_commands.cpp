// The AI classification request and the review dialog's approve action.
#include <string>

#include "ai/prompt.hpp"
#include "ai/reply.hpp"
#include "ai/rule_append.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "text/clock.hpp"

namespace moricca::app {

Result<AiRequest> Moricca::prepare_ai_request() const {
    if (!state_.current_dataset || state_.current_dataset->empty())
        return Outcome::failure(warning_message("データセットを選択してください"));
    if (state_.ai_model.empty())
        return Outcome::failure(warning_message("AIモデルを選択してください"));
    AiRequest prepared;
    prepared.shops = extract_unclassified_shops();
    if (prepared.shops.empty())
        return Outcome::success(info_message(TITLE_INFO, "未分類の項目はありません"));

    // The request runs off the event loop in the window: it gets copies of all it needs.
    ai::ClassificationRequest& request = prepared.request;
    request.model = state_.ai_model;
    request.prompt = ai::build_prompt(state_.kamoku_data, state_.KAMOKU_SYMBOLS, prepared.shops);
    request.gemini_base = ai_service.gemini_api_base;
    request.openai_base = ai_service.openai_api_base;
    request.keys = state_.api_keys;
    request.ca_file = ai_service.ca_file;
    request.idle_timeout_seconds = ai_service.idle_timeout_seconds;
    return prepared;
}

void Moricca::begin_ai_request() {
    set_status("AIで分類中...", StatusKind::notice);
    notify(&ViewListener::repaint_now);
}

Result<ai::ReviewRows> Moricca::take_ai_answer(const ai::ClassificationOutcome& outcome) {
    std::optional<std::string> error;
    if (outcome.failure) error = reason(outcome.failure);
    if (!error) {
        try {
            return ai::build_review_rows(outcome.classifications);
        } catch (const std::exception& e) {
            error = reason(e);
        }
    }
    ai::FailureReport report = ai::failure_report(*error, outcome.raw, state_.api_keys);
    set_status(report.status, StatusKind::error);
    return Outcome::failure(report.box);
}

Result<ai::ReviewRows> Moricca::run_ai_request(const AiRequest& prepared,
                                               const std::atomic<bool>& cancelled) {
    begin_ai_request();
    return take_ai_answer(ai::request_classifications(prepared.request, cancelled));
}

Outcome Moricca::approve_classifications(const ai::ApprovedMap& approved) {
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
    set_status("✓ " + std::to_string(approved.size()) + "件の店名をAI分類・更新しました",
               StatusKind::success);
    return Outcome::success(info_message(
        TITLE_SUCCESS, "承認された店名をkamoku.txtに追加しました (既存の店名はスキップ)"));
}

void Moricca::add_shops_to_kamoku_file(const ai::ApprovedMap& approved) {
    ai::append_to_rule_file(state_.app_base_dir, state_.kamoku_data, approved,
                            text::local_now("%Y-%m-%d %H:%M"), console_.out, console_warning());
}

}  // namespace moricca::app
