#include "ai/request.hpp"

#include "ai/client.hpp"
#include "ai/http_client.hpp"
#include "ai/reply.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {
std::vector<std::string> secrets_of(const rules::ApiKeys& keys) {
    return {keys.gemini, keys.openai, keys.local};
}

bool asks_local_model(const ClassificationRequest& request) {
    const rules::ApiKeys& keys = request.keys;
    return keys.has_local_model() && request.model == local_model_label(keys.local_model);
}
}  // namespace

std::string local_model_label(std::string_view model) { return "ローカル: " + std::string(model); }

std::string service_name(std::string_view model) {
    if (model.starts_with("gemini")) return "Google (Gemini API)";
    if (model.starts_with("gpt")) return "OpenAI (Chat Completions API)";
    return {};
}

std::string service_name(const ClassificationRequest& request) {
    if (asks_local_model(request))
        return "ローカルAIサーバー (" + without_credentials(request.keys.local_api_base) + ")";
    return service_name(request.model);
}

ClassificationOutcome request_classifications(const ClassificationRequest& request,
                                              const std::atomic<bool>& cancelled) {
    ClassificationOutcome outcome;
    const std::vector<std::string> secrets = secrets_of(request.keys);
    try {
        ClientOptions options;
        options.ca_file = request.ca_file;
        options.idle_timeout_seconds = request.idle_timeout_seconds;
        options.cancelled = &cancelled;
        options.secrets = secrets;
        const rules::ApiKeys& keys = request.keys;
        if (asks_local_model(request))
            outcome.raw = call_local(keys.local_api_base, keys.local, keys.local_model,
                                     request.prompt, options);
        else if (request.model.starts_with("gemini"))
            outcome.raw = call_gemini(request.gemini_base, request.keys.gemini, request.model,
                                      request.prompt, options);
        else if (request.model.starts_with("gpt"))
            outcome.raw = call_openai(request.openai_base, request.keys.openai, request.model,
                                      request.prompt, options);
        if (cancelled.load()) throw AiError(CANCELLED_TEXT);
        outcome.classifications.object = parse_classifications(outcome.raw);
        outcome.classifications.secrets = secrets;
    } catch (...) {
        // Worded (and cleaned of keys) by the caller, which owns the user's texts.
        outcome.failure = std::current_exception();
    }
    return outcome;
}

FailureReport failure_report(std::string_view error, std::string_view raw,
                             const rules::ApiKeys& keys) {
    const std::vector<std::string> secrets = secrets_of(keys);
    // Library messages may quote a reply cut inside a character; keep the texts UTF-8
    // and of a length the status line and the box can show.
    std::string safe_error = text::shorten(text::make_valid_utf8(redact(error, secrets)));
    std::string excerpt = raw_excerpt(text::make_valid_utf8(redact(raw, secrets)));
    return {"AI分類エラー: " + safe_error,
            "AI分類に失敗しました: " + safe_error + "\n\n生の応答:\n" + excerpt};
}

}  // namespace moricca::ai
