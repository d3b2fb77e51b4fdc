// Each definition file read from the same bytes, and the fast classifier checked
// against the plain scan for every line of the input and pieces of it as shop names.
#include "fuzz_support.hpp"
#include "rules/classify.hpp"
#include "rules/key_file.hpp"
#include "rules/keywords.hpp"
#include "rules/rule_file.hpp"
#include "rules/symbols.hpp"
#include "text/unicode.hpp"

using namespace moricca;

namespace {

void check_classifiers(const rules::RuleSet& rules, std::string_view text) {
    rules::Classifier fast(rules);
    // A tiny limit sends every pattern set past the index, to the plain scan's path.
    rules::Classifier unindexed(rules, 1);
    auto check_name = [&](std::string_view name) {
        std::string_view plain = rules::classify_shop(rules, name);
        fuzzing::check(fast.classify(name) == plain, "the index agrees with the plain scan");
        fuzzing::check(unindexed.classify(name) == plain,
                       "the unindexed classifier agrees with the plain scan");
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        check_name(line);
        // Pieces cut at code point boundaries around "=" and ":".
        for (char separator : {'=', ':', '['})
            if (std::size_t at = line.find(separator); at != std::string_view::npos) {
                check_name(line.substr(0, at));
                check_name(line.substr(at + 1));
            }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzzing::bytes(data, size);

    rules::ApiKeys keys;
    rules::apply_key_file_bytes(input, keys);

    if (!text::is_valid_utf8(input)) return 0;
    rules::RuleSet rules = rules::parse_rule_file(input);
    rules::parse_shop_keywords(input);
    rules::parse_totalling_keywords(input);
    rules::parse_symbol_file(input);
    check_classifiers(rules, input);
    return 0;
}
