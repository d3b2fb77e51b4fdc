// The tidy-up of the rule file ("科目整頓").
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <ostream>
#include <system_error>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "rules/rule_file.hpp"
#include "rules/tidy.hpp"
#include "text/clock.hpp"
#include "text/files.hpp"

namespace moricca::app {

namespace {

// A rule file the user has made read-only stays as it is: the rewrite replaces the
// file by renaming a new one over it, which its permission bits would not stop.
void check_writable(const std::filesystem::path& path) {
    if (text::is_read_only(path)) throw text::FileError(text::FileError::Kind::read_only, path);
    if (::access(path.c_str(), W_OK) != 0)
        throw text::FileError(text::FileError::Kind::system, path, errno);
}

}  // namespace

Outcome Moricca::check_rule_file_for_tidy() const {
    std::error_code error;
    const auto path = state_.app_base_dir / std::string(rules::RULE_FILE_NAME);
    if (!std::filesystem::exists(path, error))
        return Outcome::failure(warning_message(std::string(rules::TIDY_MISSING_TEXT)));
    return Outcome::success();
}

Outcome Moricca::tidy_rule_file() {
    if (Outcome present = check_rule_file_for_tidy(); !present) return present;
    const auto rule_path = state_.app_base_dir / std::string(rules::RULE_FILE_NAME);
    bool read = false;
    try {
        rules::tidy_rule_file(
            state_.app_base_dir, text::local_now(rules::TIDY_TIME_FORMAT),
            [this, &rule_path, &read]() -> const rules::RuleSet& {
                read = true;
                load_kamoku_file();
                check_writable(rule_path);
                return state_.kamoku_data;
            },
            console_warning());
    } catch (const std::exception& e) {
        // A file that cannot be read is an expected refusal; a failure once the
        // rewrite has begun also leaves its trace on the error stream.
        if (read) console_.err << "error in cleanup_kamoku_file: " << reason(e) << std::endl;
        return Outcome::failure(rules::tidy_failure_text(reason(e)));
    }
    load_kamoku_file();
    if (state_.current_dataset) render_table();
    set_status(std::string(rules::TIDY_DONE_STATUS), StatusKind::success);
    return Outcome::success(info_message(TITLE_SUCCESS, std::string(rules::TIDY_DONE_BOX)));
}

void Commands::cleanup_kamoku_file() {
    if (!dialogs_.report(app_.check_rule_file_for_tidy())) return;
    if (!dialogs_.ask_yes_no(TITLE_CONFIRM, std::string(rules::TIDY_QUESTION))) return;
    dialogs_.report(app_.tidy_rule_file());
}

}  // namespace moricca::app
