#pragma once
// A scripted HTTPS service on loopback (tests/ai/fake_service.py) with a certificate
// made for this run, or a plain HTTP one, for tests of the AI clients and the AI
// command.

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scripted_dialogs.hpp"

namespace moricca::testing {

/// One scripted reply.
struct FakeReply {
    int status = 200;
    std::string body;
    std::filesystem::path body_file;  ///< used instead of `body` when set
    double delay = 0;                 ///< seconds of silence before the status line
    int chunks = 1;                   ///< the body is sent in this many pieces
    double interval = 0;              ///< seconds of silence before each further piece

    FakeReply() = default;
    explicit FakeReply(std::string reply_body, int reply_status = 200)
        : status(reply_status), body(std::move(reply_body)) {}
    static FakeReply from_file(std::filesystem::path file) {
        FakeReply reply;
        reply.body_file = std::move(file);
        return reply;
    }
    FakeReply& delayed(double seconds) {
        delay = seconds;
        return *this;
    }
    FakeReply& trickled(int pieces, double seconds_between) {
        chunks = pieces;
        interval = seconds_between;
        return *this;
    }
};

class FakeService {
public:
    /// An HTTPS service, or with `plain_http` a plain HTTP one (no certificates).
    explicit FakeService(bool plain_http = false);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    /// "https://127.0.0.1:{port}" ("http://" for a plain service)
    const std::string& base() const { return base_; }
    /// The certificate the service presents, to be trusted by the client.
    std::filesystem::path ca_file() const { return dir_ / "cert.pem"; }
    /// A certificate file that does not hold the service's certificate.
    std::filesystem::path other_ca_file() const { return dir_ / "other.pem"; }

    /// Every following request gets `reply`.
    void reply(const FakeReply& reply);
    /// The n-th following request gets replies[n] (the last one repeats).
    void replies(const std::vector<FakeReply>& replies);
    /// The requests received so far: objects with method, path, headers, body.
    std::vector<nlohmann::json> requests() const;
    /// Forgets the requests received so far.
    void clear_requests();

private:
    TempDir dir_;
    std::string base_;
    pid_t pid_ = -1;
    int generation_ = 0;
};

/// A Gemini reply whose first candidate's first part is `text`.
std::string gemini_reply(const std::string& text);
/// An OpenAI reply whose first choice's message content is `text`.
std::string openai_reply(const std::string& text);

}  // namespace moricca::testing
