#include "app/moricca.hpp"

#include <ostream>

#include "ai/client.hpp"
#include "rules/classify.hpp"
#include "rules/keywords.hpp"

namespace moricca::app {

Moricca::Moricca(std::filesystem::path base_dir, Dialogs& dialogs, Console console)
    : app_base_dir(std::move(base_dir)),
      KAMOKU_SYMBOLS(rules::kamoku_symbols_default()),
      shop_keywords(rules::SHOP_KEYWORDS_DEFAULT),
      payment_keywords(rules::PAYMENT_KEYWORDS_DEFAULT),
      income_keywords(rules::INCOME_KEYWORDS_DEFAULT),
      gemini_api_base(ai::GEMINI_API_BASE),
      openai_api_base(ai::OPENAI_API_BASE),
      dialogs_(dialogs),
      console_(console) {
    console_.out << "アプリケーションベースDIR: " << app_base_dir.string() << std::endl;
}

void Moricca::start_up() {
    load_kamoku_symbols();
    kamoku_data.clear();
    shop_keywords = rules::SHOP_KEYWORDS_DEFAULT;
    payment_keywords = rules::PAYMENT_KEYWORDS_DEFAULT;
    income_keywords = rules::INCOME_KEYWORDS_DEFAULT;
    load_kamoku_file();
    load_key_file();
    load_shop_keywords();
    load_totalling_keywords();
}

void Moricca::notify(void (ViewListener::*what)()) {
    if (listener_) (listener_->*what)();
}

void Moricca::set_status(std::string text) {
    status_.text = std::move(text);
    notify(&ViewListener::status_changed);
}

void Moricca::set_status(std::string text, const char* background) {
    status_.text = std::move(text);
    status_.background = background;
    notify(&ViewListener::status_changed);
}

void Moricca::set_window_title(std::string title) {
    window_title_ = std::move(title);
    notify(&ViewListener::title_changed);
}

void Moricca::update_dataset_combo() {
    combo_names_ = datasets.names();
    notify(&ViewListener::dataset_selector_changed);
}

void Moricca::set_dataset_combo_text(std::string name) {
    combo_text_ = std::move(name);
    notify(&ViewListener::dataset_selector_changed);
}

void Moricca::on_dataset_change() {
    std::string name = combo_text_;
    if (name.empty() || !datasets.contains(name)) return;
    current_dataset = name;
    sort_column_index = -1;
    render_table();
    set_status("「" + name + "」を表示中");
}

void Moricca::not_available(const std::string& command_label) {
    dialogs_.information(TITLE_INFO, "「" + command_label + "」はまだ利用できません");
}

}  // namespace moricca::app
