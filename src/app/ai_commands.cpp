// The AI classification command and the review dialog's approve action.
#include <string>

#include "ai/prompt.hpp"
#include "ai/reply.hpp"
#include "ai/request.hpp"
#include "ai/rule_append.hpp"
#include "app/moricca.hpp"
#include "text/clock.hpp"

namespace moricca::app {

void Moricca::classify_unclassified_with_ai() {
    if (!current_dataset || current_dataset->empty()) {
        dialogs_.warning("データセットを選択してください");
        return;
    }
    const std::string model = ai_model;
    if (model.empty()) {
        dialogs_.warning("AIモデルを選択してください");
        return;
    }
    const std::vector<std::string> shops = extract_unclassified_shops();
    if (shops.empty()) {
        dialogs_.information(TITLE_INFO, "未分類の項目はありません");
        return;
    }
    std::string question =
        std::to_string(shops.size()) +
        "件の未分類項目が見つかりました。\nAIに分類を依頼しますか？\n\n"
        "（件数が多い場合、APIの呼び出しに時間がかかったり、APIの制限を超える可能性があります）";
    if (!dialogs_.ask_yes_no(TITLE_CONFIRM, question)) return;

    // The request runs off the event loop in the window: it gets copies of all it needs.
    ai::ClassificationRequest request;
    request.model = model;
    request.prompt = ai::build_prompt(kamoku_data, KAMOKU_SYMBOLS, shops);
    request.gemini_base = gemini_api_base;
    request.openai_base = openai_api_base;
    request.keys = api_keys;
    request.ca_file = ai_ca_file;
    request.idle_timeout_seconds = ai_idle_timeout_seconds;

    set_status("AIで分類中...", COLOUR_NOTICE);
    notify(&ViewListener::repaint_now);

    ai::ClassificationOutcome outcome;
    try {
        dialogs_.run_busy("AIで分類中...",
                          [&request, &outcome](const std::atomic<bool>& cancelled) {
                              outcome = ai::request_classifications(request, cancelled);
                          });
        if (!outcome.error) show_classification_confirmation(outcome.classifications);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    if (outcome.error) {
        ai::FailureReport report = ai::failure_report(*outcome.error, outcome.raw, api_keys);
        set_status(report.status, COLOUR_ERROR);
        dialogs_.error(report.box);
    }
}

void Moricca::show_classification_confirmation(const nlohmann::ordered_json& classifications) {
    ai::ReviewRows rows = ai::build_review_rows(classifications);
    dialogs_.show_review(rows, [this](const ai::ApprovedMap& approved) {
        return approve_classifications(approved);
    });
}

bool Moricca::approve_classifications(const ai::ApprovedMap& approved) {
    if (approved.empty()) {
        dialogs_.warning("承認された項目がありません");
        return false;
    }
    try {
        add_shops_to_kamoku_file(approved);
        load_kamoku_file();
        render_table();
        dialogs_.information(TITLE_SUCCESS,
                             "承認された店名をkamoku.txtに追加しました (既存の店名はスキップ)");
        set_status("✓ " + std::to_string(approved.size()) + "件の店名をAI分類・更新しました",
                   COLOUR_SUCCESS);
        return true;
    } catch (const std::exception& e) {
        std::string error = e.what();
        dialogs_.error("kamoku.txtの更新に失敗: " + error);
        set_status("AI分類後の更新エラー: " + error, COLOUR_ERROR);
        return false;
    }
}

void Moricca::add_shops_to_kamoku_file(const ai::ApprovedMap& approved) {
    ai::append_to_rule_file(app_base_dir, kamoku_data, approved, text::local_now("%Y-%m-%d %H:%M"),
                            console_.out);
}

}  // namespace moricca::app
