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

/// Why a request got no usable reply, as far as the client can tell.
enum class HttpFailure {
    status,         ///< the reply came with an error status (400 to 599)
    text,           ///< a failure already worded, carried in what()
    cancelled,      ///< stopped through the cancel flag
    setup,          ///< the client could not be prepared
    bad_address,    ///< the address cannot be read
    not_allowed,    ///< the scheme is not allowed (plain http to another machine)
    resolve,        ///< the host's name could not be resolved
    proxy_resolve,  ///< the proxy's name could not be resolved
    refused,        ///< nothing listens there, or the host cannot be reached
    connect_timeout,
    certificate,  ///< the server's certificate is not trusted
    tls,          ///< the secure connection could not be set up
    broken,       ///< the connection broke off while sending or receiving
    idle,         ///< no data for longer than the idle limit
    too_large,    ///< the reply body outgrew its limit
    other,        ///< any other transfer failure (see code())
};

/// The failure kind of a libcurl result code (CURLcode as an int).
HttpFailure http_failure(int curl_code);

/// A request that did not give a usable reply. It carries what happened (a kind,
/// the host, a number) and never a sentence for the user or the full address: the
/// application words it.
class HttpError : public std::runtime_error {
public:
    /// A failure already worded (kind `text`).
    explicit HttpError(const std::string& text)
        : std::runtime_error(text), failure_(HttpFailure::text) {}
    /// A reply with an error status, for the address shown without credentials.
    HttpError(long status, std::string url)
        : std::runtime_error("HTTP " + std::to_string(status) + ": " + url),
          failure_(HttpFailure::status),
          status_(status),
          url_(std::move(url)) {}
    /// A transfer failure at `host`; `number` is the libcurl code for `other`, the
    /// seconds for `idle` and the megabytes for `too_large`.
    HttpError(HttpFailure failure, std::string host, long number = 0)
        : std::runtime_error("HTTP transfer failed (" + std::to_string(static_cast<int>(failure)) +
                             "/" + std::to_string(number) + "): " + host),
          failure_(failure),
          host_(std::move(host)),
          number_(number) {}

    HttpFailure failure() const { return failure_; }
    /// The reply's status (400 to 599), or 0 when the failure was not a status.
    long status() const { return status_; }
    const std::string& url() const { return url_; }
    /// The host the request went to (IPv6 in brackets); empty when unknown.
    const std::string& host() const { return host_; }
    long number() const { return number_; }
    /// True when no connection to the server could be made (nothing listens there,
    /// or the host cannot be reached).
    bool cannot_connect() const { return failure_ == HttpFailure::refused; }

private:
    HttpFailure failure_;
    long status_ = 0;
    std::string url_;
    std::string host_;
    long number_ = 0;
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
