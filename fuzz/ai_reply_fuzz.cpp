// A model's answer → the classifications object → review rows. An answer is either
// refused (AiError, or the JSON reader's parse or depth error) or gives one row per
// member, and no row shows a key or eight of its characters in a row.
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
    // A short key is hidden only whole; a long one also in any run of eight or more of
    // its characters, and a pair that held such a run can never be approved.
    const std::string short_secret = "sk-FUZZ";
    const std::string long_secret = "sk-FUZZ-0123456789";
    ai::ReviewRows rows;
    try {
        rows = ai::build_review_rows(classifications, {short_secret, long_secret});
    } catch (const ai::AiError&) {
        return 0;
    }
    fuzzing::check(rows.size() == classifications.size(), "one row per member");
    auto holds_run = [&](std::string_view text) {
        for (std::size_t i = 0; i + 8 <= long_secret.size(); ++i)
            if (text.find(std::string_view(long_secret).substr(i, 8)) != std::string_view::npos)
                return true;
        return false;
    };
    std::size_t i = 0;
    for (const auto& [shop, value] : classifications.items()) {
        const ai::ReviewRow& row = rows[i++];
        bool shows_key = row.shop.find(short_secret) != std::string::npos ||
                         row.account.find(short_secret) != std::string::npos ||
                         holds_run(row.shop) || holds_run(row.account);
        fuzzing::check(!shows_key, "no row shows a key or a run of one");
        if (holds_run(shop) || (value.is_string() && holds_run(value.get<std::string>())))
            fuzzing::check(!row.enabled, "a pair that held a run of a key is disabled");
        if (!row.enabled) fuzzing::check(!row.ticked, "a disabled row is never ticked");
    }
    return 0;
}
