#pragma once
// One HTTPS POST with a JSON body, for the AI service clients.

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::ai {

/// A request that did not give a usable reply. A reply with an error status carries
/// the status and the address (the user's text is made from them); any other
/// failure carries its text in what().
class HttpError : public std::runtime_error {
public:
    explicit HttpError(const std::string& text) : std::runtime_error(text) {}
    HttpError(long status, std::string url)
        : std::runtime_error("HTTP " + std::to_string(status) + ": " + url),
          status_(status),
          url_(std::move(url)) {}
    /// The reply's status (400 to 599), or 0 when the failure was not a status.
    long status() const { return status_; }
    const std::string& url() const { return url_; }

private:
    long status_ = 0;
    std::string url_;
};

/// The failure text of a request stopped through the cancel flag.
inline constexpr const char* CANCELLED_TEXT = "キャンセルされました";

struct HttpOptions {
    /// A PEM file of trusted certificates; empty for the system trust store.
    std::string ca_file;
    /// Limit on connecting and on every silence while waiting for reply data.
    int idle_timeout_seconds = 120;
    /// A reply body larger than this fails instead of filling memory.
    std::size_t max_body_bytes = std::size_t{256} << 20;
    /// Set from another thread to stop the request as soon as possible.
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpReply {
    long status = 0;
    std::string body;
};

/// Sends one POST of `body` to `url` (HTTPS only, certificate verified, no redirects,
/// no retry) with `headers` ("Name: value" lines) added. Statuses 400 to 599 fail
/// with a text that names the status and the address; other statuses return the
/// reply. Throws HttpError.
HttpReply https_post(const std::string& url, const std::vector<std::string>& headers,
                     std::string_view body, const HttpOptions& options);

}  // namespace moricca::ai
