#pragma once
// One HTTPS POST with a JSON body, for the AI service clients.

#include <atomic>
#include <cstddef>
#include <optional>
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
    explicit HttpError(const std::string& text, bool cannot_connect = false)
        : std::runtime_error(text), cannot_connect_(cannot_connect) {}
    HttpError(long status, std::string url)
        : std::runtime_error("HTTP " + std::to_string(status) + ": " + url),
          status_(status),
          url_(std::move(url)) {}
    /// The reply's status (400 to 599), or 0 when the failure was not a status.
    long status() const { return status_; }
    const std::string& url() const { return url_; }
    /// True when no connection to the server could be made (nothing listens there,
    /// or the host cannot be reached).
    bool cannot_connect() const { return cannot_connect_; }

private:
    long status_ = 0;
    std::string url_;
    bool cannot_connect_ = false;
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
    /// Also accept plain http, but only to a loopback host (is_loopback_host), and
    /// then never through a proxy.
    bool loopback_http = false;
};

struct HttpReply {
    long status = 0;
    std::string body;
};

/// The scheme (lower case) and host of an address as the client reads it; the host
/// of an IPv6 address keeps its brackets.
struct UrlParts {
    std::string scheme;
    std::string host;
};

/// `url` split as the client will read it; nullopt when it is not an address the
/// client can read.
std::optional<UrlParts> url_parts(const std::string& url);

/// `url` without the user name and password it may carry before its host
/// ("http://user:pw@host/v1" gives "http://host/v1"); every text that shows an
/// address shows it this way. Also for texts that are no valid address.
std::string without_credentials(std::string_view url);

/// True for a host on this machine: an IPv4 address in 127.0.0.0/8 written as four
/// decimal numbers, the IPv6 address ::1 (with or without brackets), or "localhost"
/// in any case.
bool is_loopback_host(std::string_view host);

/// Sends one POST of `body` to `url` (HTTPS only unless `options.loopback_http`
/// allows plain http to a loopback host; certificate verified, no redirects,
/// no retry) with `headers` ("Name: value" lines) added. Statuses 400 to 599 fail
/// with a text that names the status and the address; other statuses return the
/// reply. Throws HttpError.
HttpReply https_post(const std::string& url, const std::vector<std::string>& headers,
                     std::string_view body, const HttpOptions& options);

}  // namespace moricca::ai
