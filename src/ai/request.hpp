#pragma once
// One classification request: the client call chosen by the model name and the
// classifications found in its answer. Touches no application state, so it can run
// on a worker thread.

#include <atomic>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/reply.hpp"
#include "rules/rule_set.hpp"

namespace moricca::ai {

/// How the selector names the local model: "ローカル: {model}".
std::string local_model_label(std::string_view model);

/// Everything a request needs, copied in.
struct ClassificationRequest {
    std::string model;
    std::string prompt;
    std::string gemini_base;
    std::string openai_base;
    rules::ApiKeys keys;
    std::string ca_file;  ///< empty: the system trust store
    int idle_timeout_seconds = 120;
};

struct ClassificationOutcome {
    /// The client's answer; empty when no client returned.
    std::string raw;
    /// The classifications object when everything succeeded, with the keys its
    /// review rows must hide.
    Classifications classifications;
    /// The failure, when one happened; its text may still hold a key.
    std::exception_ptr failure;
};

/// Who receives a request for `model` ("Google (Gemini API)", "OpenAI (Chat
/// Completions API)"), routed as request_classifications routes it; empty for a
/// model that no client serves.
std::string service_name(std::string_view model);
/// The same for a whole request, whose keys may name a local model: its label goes
/// to "ローカルAIサーバー ({base})".
std::string service_name(const ClassificationRequest& request);

/// Routes by model name: the local model's label (when the keys name a local model)
/// goes to the local endpoint; otherwise by prefix ("gemini", "gpt"; case-sensitive;
/// any other name calls nothing). Then finds and parses the JSON object of the
/// answer. Never throws.
ClassificationOutcome request_classifications(const ClassificationRequest& request,
                                              const std::atomic<bool>& cancelled);

/// The status-line and error-box texts of a failed classification, keys hidden.
struct FailureReport {
    std::string status;
    std::string box;
};
FailureReport failure_report(std::string_view error, std::string_view raw,
                             const rules::ApiKeys& keys);

}  // namespace moricca::ai
