#pragma once
// Clients of the two AI services.

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/secrets.hpp"

namespace moricca::ai {

/// Public HTTPS endpoints of the services (scheme and host only).
inline constexpr const char* GEMINI_API_BASE = "https://generativelanguage.googleapis.com";
inline constexpr const char* OPENAI_API_BASE = "https://api.openai.com";

/// A failed AI request or an unusable answer; what() is the text shown to the user,
/// already free of every key value.
class AiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ClientOptions {
    /// A PEM file of trusted certificates; empty for the system trust store.
    std::string ca_file;
    /// Limit on connecting and on every silence while waiting for reply data.
    int idle_timeout_seconds = 120;
    /// Set from another thread to stop the request.
    const std::atomic<bool>* cancelled = nullptr;
    /// Further secrets (the other service's key) that no failure text may contain.
    std::vector<std::string> secrets;
};

/// Sends `prompt` to the Gemini generateContent method of `model` and returns the
/// text of the first part of the first candidate. The key travels in a request
/// header, never in the address. Throws AiError.
std::string call_gemini(const std::string& base, const std::string& key, const std::string& model,
                        const std::string& prompt, const ClientOptions& options);

/// Sends `prompt` to the OpenAI Chat Completions API and returns the content of the
/// first choice's message. Throws AiError.
std::string call_openai(const std::string& base, const std::string& key, const std::string& model,
                        const std::string& prompt, const ClientOptions& options);

/// Sends `prompt` to an OpenAI-compatible chat-completions endpoint, such as a model
/// server on the user's own machine: the OpenAI request and reply, posted to
/// "{base}/chat/completions" (one "/" at the end of `base` is dropped), with an
/// Authorization header only when `key` is not empty. `base` must pass
/// local_base_problem. A connection that cannot be made says that the local server
/// is not running at `base`. Throws AiError or HttpError.
std::string call_local(const std::string& base, const std::string& key, const std::string& model,
                       const std::string& prompt, const ClientOptions& options);

/// Why `base` cannot serve as the local endpoint's base address, or the empty text
/// when it can: it must be an http or https address, and plain http only to a
/// loopback host (127.0.0.0/8, ::1, localhost).
std::string local_base_problem(const std::string& base);

/// Hides secrets in texts, each as written, percent-encoded and JSON-escaped, as
/// text::SecretMask hides them: whole, and any run of eight or more of their
/// characters. Made once for many texts.
class Redactor {
public:
    explicit Redactor(const std::vector<std::string>& secrets);
    std::string operator()(std::string_view text) const { return mask_(text); }

private:
    std::vector<std::string> forms_;
    text::SecretMask mask_;
};

/// `text` with `secrets` hidden as Redactor hides them.
std::string redact(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace moricca::ai
