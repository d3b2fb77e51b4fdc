// The triage panel, the rule dialog and the review of proposals.
#include <memory>

#include "app/commands.hpp"

namespace moricca::app {

void Commands::open_triage_panel() {
    if (!app_.state().current_dataset || app_.state().current_dataset->empty()) {
        dialogs_.show(warning_message("データセットを選択してください"));
        return;
    }
    // The actions that need the session share ownership of it, so it lives as long as the panel
    // keeps them, and the proposals already made are reused at each refresh.
    std::shared_ptr<TriageSession> session = app_.start_triage();
    TriagePanelActions actions;
    actions.refresh = [this, session] { return app_.triage_view(*session); };
    actions.select_shop = [this](const std::string& shop) { app_.select_shop_rows(shop); };
    actions.set_account = [this, session](const std::string& shop) {
        set_account_for_shop(*session, shop);
    };
    actions.review_suggestions = [this, session] {
        // The view is made afresh, so shops that got a rule while the panel was open are no longer
        // among the proposals.
        ai::ReviewRows rows = app_.suggestion_rows(app_.triage_view(*session));
        if (rows.empty()) {
            dialogs_.show(info_message(TITLE_INFO, "候補はありません"));
            return;
        }
        dialogs_.show_review(rows, [this](const ai::ApprovedMap& approved) {
            return dialogs_.report(app_.approve_suggestions(approved));
        });
    };
    dialogs_.show_triage_panel(std::move(actions));
}

void Commands::set_account_for_row(int row) {
    // Tested before the cast, which would turn a negative row into a huge index.
    if (row < 0) return;
    std::optional<std::string> shop = app_.shop_of_row(static_cast<std::size_t>(row));
    if (!shop) {
        dialogs_.show(warning_message("この行には店名がありません"));
        return;
    }
    std::shared_ptr<TriageSession> session = app_.start_triage();
    set_account_for_shop(*session, *shop);
}

void Commands::set_account_for_shop(TriageSession& session, const std::string& shop) {
    const TriageView view = app_.triage_view(session);
    ShopRuleRequest request;
    request.shop = shop;
    request.accounts = app_.account_choices();
    // Preselects the proposed account. If the shop is already classified it has no line in the
    // view, and the request keeps its default account.
    for (const TriageLine& line : view.lines)
        if (line.shop == shop && line.suggestion) request.account = line.suggestion->account;
    // Holds references to the session and to the local view, so the dialog must call it during
    // ask_shop_rule and not keep it afterwards.
    request.check = [this, &session, &view](const std::string& account,
                                            const std::string& fragment) {
        return app_.check_fragment(session, view, account, fragment);
    };
    std::optional<ShopRule> rule = dialogs_.ask_shop_rule(request);
    if (!rule) return;
    dialogs_.report(app_.add_manual_rule(rule->account, rule->fragment));
}

}  // namespace moricca::app
