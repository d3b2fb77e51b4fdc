#include "ai/http_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace moricca::ai {

namespace {

using Clock = std::chrono::steady_clock;

enum class Abort { none, cancelled, idle, too_large };

struct Transfer {
    const HttpOptions* options = nullptr;
    std::string body;
    Abort abort = Abort::none;
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;
    Clock::time_point last_activity = Clock::now();
};

bool is_cancelled(const HttpOptions& options) {
    return options.cancelled && options.cancelled->load();
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->options->max_body_bytes) {
        transfer->abort = Abort::too_large;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// libcurl calls this often while data flows and about once a second while the line
// is silent, which makes it the watchdog for silence and for the cancel flag.
int on_progress(void* user, curl_off_t, curl_off_t down_now, curl_off_t, curl_off_t up_now) {
    auto* transfer = static_cast<Transfer*>(user);
    if (is_cancelled(*transfer->options)) {
        transfer->abort = Abort::cancelled;
        return 1;
    }
    Clock::time_point now = Clock::now();
    if (down_now != transfer->last_down || up_now != transfer->last_up) {
        transfer->last_down = down_now;
        transfer->last_up = up_now;
        transfer->last_activity = now;
        return 0;
    }
    if (now - transfer->last_activity >=
        std::chrono::seconds(transfer->options->idle_timeout_seconds)) {
        transfer->abort = Abort::idle;
        return 1;
    }
    return 0;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string url_part(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// Whether the request goes out as plain http: only when allowed and the host is
// this machine.
bool plain_loopback(const std::string& url, const HttpOptions& options) {
    if (!options.loopback_http) return false;
    std::optional<UrlParts> parts = url_parts(url);
    return parts && parts->scheme == "http" && is_loopback_host(parts->host);
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpFailure http_failure(int curl_code) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_URL_MALFORMAT:
            return HttpFailure::bad_address;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpFailure::not_allowed;
        case CURLE_COULDNT_RESOLVE_HOST:
            return HttpFailure::resolve;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::proxy_resolve;
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::refused;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::connect_timeout;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return HttpFailure::certificate;
        case CURLE_SSL_CONNECT_ERROR:
            return HttpFailure::tls;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return HttpFailure::broken;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpFailure::cancelled;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FAILED_INIT:
            return HttpFailure::setup;
        default:
            return HttpFailure::other;
    }
}

std::optional<UrlParts> url_parts(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts{url_part(handle.get(), CURLUPART_SCHEME),
                   url_part(handle.get(), CURLUPART_HOST)};
    for (char& c : parts.scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return parts;
}

std::string without_credentials(std::string_view url) {
    std::size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos) end = url.size();
    const std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

bool is_loopback_host(std::string_view host) {
    std::string lower(host);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "localhost") return true;
    if (lower.size() > 2 && lower.front() == '[' && lower.back() == ']')
        lower = lower.substr(1, lower.size() - 2);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, lower.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    // inet_pton takes only four decimal numbers, never the short or octal forms.
    in_addr v4{};
    if (::inet_pton(AF_INET, lower.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

HttpReply https_post(const std::string& url, const std::vector<std::string>& headers,
                     std::string_view body, const HttpOptions& options) {
    // Failures name the host only: never the path, the query or a user name or
    // password written in the address.
    const std::optional<UrlParts> parts = url_parts(url);
    const std::string host = parts ? parts->host : std::string();
    if (is_cancelled(options)) throw HttpError(CANCELLED_TEXT);
    global_init();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw HttpError(HttpFailure::setup, host);

    curl_slist* raw_list = nullptr;
    for (const auto& header : headers) {
        curl_slist* next = curl_slist_append(raw_list, header.c_str());
        if (!next) {
            curl_slist_free_all(raw_list);
            throw HttpError(HttpFailure::setup, host);
        }
        raw_list = next;
    }
    // Without this, bodies over a size make libcurl wait for "100 Continue" first.
    raw_list = curl_slist_append(raw_list, "Expect:");
    std::unique_ptr<curl_slist, ListDeleter> list(raw_list);

    Transfer transfer;
    transfer.options = &options;
    long timeout = options.idle_timeout_seconds > 0 ? options.idle_timeout_seconds : 1;

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    const bool plain = plain_loopback(url, options);
    if (plain) {
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
        // Text for this machine never leaves it through a proxy.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    } else {
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    transfer.last_activity = Clock::now();
    CURLcode code = curl_easy_perform(handle);
    switch (transfer.abort) {
        case Abort::cancelled:
            throw HttpError(CANCELLED_TEXT);
        case Abort::idle:
            throw HttpError(HttpFailure::idle, host, options.idle_timeout_seconds);
        case Abort::too_large:
            throw HttpError(HttpFailure::too_large, host,
                            static_cast<long>(options.max_body_bytes >> 20));
        case Abort::none:
            break;
    }
    if (code != CURLE_OK) throw HttpError(http_failure(code), host, code);

    HttpReply reply;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    if (reply.status >= 400 && reply.status <= 599)
        throw HttpError(reply.status, without_credentials(url));
    reply.body = std::move(transfer.body);
    return reply;
}

}  // namespace moricca::ai
