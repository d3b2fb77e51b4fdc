// A model's answer → the classifications object → review rows. An answer is either
// refused (AiError, or the JSON reader's parse or depth error) or gives one row per
// member, and no row shows a key.
#include "ai/client.hpp"
#include "ai/reply.hpp"
#include "fuzz_support.hpp"
#include "text/json.hpp"

using namespace moricca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view raw = fuzzing::bytes(data, size);
    ai::raw_excerpt(raw);
    nlohmann::ordered_json classifications;
    try {
        classifications = ai::parse_classifications(raw);
    } catch (const ai::AiError&) {
        return 0;
    } catch (const text::JsonDepthError&) {
        return 0;
    } catch (const nlohmann::json::parse_error&) {
        return 0;
    }
    const std::string secret = "sk-FUZZ";
    ai::ReviewRows rows;
    try {
        rows = ai::build_review_rows(classifications, {secret});
    } catch (const ai::AiError&) {
        return 0;
    }
    fuzzing::check(rows.size() == classifications.size(), "one row per member");
    for (const auto& row : rows) {
        bool shows_key = row.shop.find(secret) != std::string::npos ||
                         row.account.find(secret) != std::string::npos;
        fuzzing::check(!shows_key, "no row shows a key");
        if (!row.enabled) fuzzing::check(!row.ticked, "a disabled row is never ticked");
    }
    return 0;
}
