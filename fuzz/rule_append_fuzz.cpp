// The rule-file append: a rule file (the input up to its first NUL byte) gets one
// pair (the shop and the account after it, separated by the next NUL). A pair the
// file can hold reads back under its account, and the earlier rules keep their
// patterns in front of anything appended; the append's own read-back check must
// never refuse such a pair.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/reply.hpp"
#include "ai/rule_append.hpp"
#include "fuzz_support.hpp"
#include "rules/rule_file.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

using namespace moricca;

namespace {

const std::filesystem::path& work_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "rule_append_XXXXXX");
        if (!::mkdtemp(pattern.data())) fuzzing::fail("a work folder can be made");
        return std::filesystem::path(pattern);
    }();
    return dir;
}

bool starts_with(const std::vector<std::string>& all, const std::vector<std::string>& start) {
    return all.size() >= start.size() && std::equal(start.begin(), start.end(), all.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzzing::bytes(data, size);
    std::size_t first = input.find('\0');
    if (first == std::string_view::npos) return 0;
    std::size_t second = input.find('\0', first + 1);
    if (second == std::string_view::npos) return 0;
    std::string_view rule_text = input.substr(0, first);
    std::string shop(input.substr(first + 1, second - first - 1));
    std::string account(input.substr(second + 1));
    if (!text::is_valid_utf8(input)) return 0;

    const std::filesystem::path rule_file = work_dir() / ai::RULE_FILE_NAME;
    {
        std::ofstream out(rule_file, std::ios::binary | std::ios::trunc);
        out << rule_text;
    }
    rules::RuleSet before = rules::read_rule_file(rule_file);
    ai::ApprovedMap approved;
    approved.set(shop, account);
    if (!ai::pair_problem(shop, account).empty()) return 0;

    std::ostringstream console;
    ai::append_to_rule_file(work_dir(), approved, "2026-01-01 00:00", console,
                            [](std::string_view, const std::exception&) {});
    rules::RuleSet after = rules::read_rule_file(rule_file);

    for (const auto& [name, patterns] : before) {
        const auto* now = after.find(name);
        fuzzing::check(now && starts_with(*now, patterns), "earlier rules are unchanged");
    }
    // The account and the shop are read back stripped.
    const std::string name(text::strip(account));
    const std::vector<std::string> pieces = {std::string(text::strip(shop))};
    const std::vector<std::string> no_patterns;
    const auto* earlier = before.find(name);
    if (ai::covered_by_patterns(shop, earlier ? *earlier : no_patterns)) return 0;
    const auto* appended = after.find(name);
    fuzzing::check(appended != nullptr, "the appended account reads back");
    for (const auto& piece : pieces)
        fuzzing::check(std::find(appended->begin(), appended->end(), piece) != appended->end(),
                       "the appended shop reads back under its account");
    return 0;
}
