#pragma once
// Finding the classification object in the model's answer, and the review rows made
// from it.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ai/review.hpp"

namespace moricca::ai {

inline constexpr const char* NO_JSON_TEXT = "AIの応答からJSON形式を検出できませんでした";
inline constexpr const char* NOT_TEXT_REASON = "科目が文字列ではありません";
inline constexpr const char* HOLDS_KEY_REASON = "APIキーが含まれています";
/// Put before the reason of a row that can never be approved.
inline constexpr const char* NEVER_APPENDED = "追加されません: ";

/// The JSON text in a raw answer: the object inside the first "```json" fence, else
/// the first brace block nested at most one level deep. Throws AiError(NO_JSON_TEXT).
std::string find_json_text(std::string_view raw);

/// The classifications object of a raw answer (members in answer order; a repeated
/// shop keeps its first place with the later value). Throws AiError, or what
/// text::parse_json throws for a text that is not JSON or nests too deep.
nlohmann::ordered_json parse_classifications(std::string_view raw);

/// The first 500 code points of a raw answer followed by "...".
std::string raw_excerpt(std::string_view raw);

/// Why the pair cannot be written to the rule file so that it reads back as the same
/// account with the same shop, or empty when it can.
std::string pair_problem(std::string_view shop, std::string_view account);

/// The classifications object of one answer, with the key values that no review row
/// may show.
struct Classifications {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    std::vector<std::string> secrets;
};

/// One row per member of `classifications`, in order. Text values are ticked; other
/// values and pairs the rule file cannot hold are unticked and disabled with a
/// reason. A pair whose shop or account holds one of `secrets` is shown with it
/// hidden ("***"), unticked and disabled. Throws AiError when `classifications` is
/// not an object.
ReviewRows build_review_rows(const nlohmann::ordered_json& classifications,
                             const std::vector<std::string>& secrets = {});
ReviewRows build_review_rows(const Classifications& classifications);

}  // namespace moricca::ai
