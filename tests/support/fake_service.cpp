/*
 * Starts a Python script as a child process that plays a web service on loopback, and exchanges
 * files with it in the temporary directory `dir_`. The constructor writes the certificates and a
 * first reply.json before the child starts, then waits for the port file to learn where to
 * connect. Later calls replace reply.json or read and remove requests.jsonl, so a test can change
 * the replies while the service runs. The destructor ends the child.
 */
#include "support/fake_service.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/source_tree.hpp"

extern char** environ;

namespace moricca::testing {

namespace {

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// `-nodes` leaves the key without a passphrase, so nothing has to ask for one. The address also
// goes in as an IP subjectAltName, since TLS clients commonly match that and not the CN when they
// connect to an IP address.
void make_certificate(const std::filesystem::path& dir, const std::string& name) {
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
        (dir / (name + "-key.pem")).string() + "' -out '" + (dir / (name + ".pem")).string() +
        "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null");
}

nlohmann::json to_json(const FakeReply& reply) {
    nlohmann::json step = {{"status", reply.status},
                           {"delay", reply.delay},
                           {"chunks", reply.chunks},
                           {"interval", reply.interval}};
    if (reply.body_file.empty())
        step["body"] = reply.body;
    else
        step["body_file"] = reply.body_file.string();
    return step;
}

}  // namespace

FakeService::FakeService(bool plain_http) {
    if (!plain_http) {
        make_certificate(dir_.path(), "cert");
        make_certificate(dir_.path(), "other");
    }
    // Written before the child starts, so reply.json is there from the first request on:
    // generation 1, status 200, an empty body.
    reply(FakeReply{});

    std::string script = (source_dir() / "tests" / "ai" / "fake_service.py").string();
    // "-" holds the place of the certificate and the key, so the state directory keeps its
    // position in argv.
    std::string cert = plain_http ? "-" : (dir_ / "cert.pem").string();
    std::string key = plain_http ? "-" : (dir_ / "cert-key.pem").string();
    std::string state = dir_.path().string();
    std::string log = (dir_ / "service.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open above: descriptor 2 copies what 1 is by then, so errors land in
    // service.log too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The system interpreter starts much faster than a version-manager shim on PATH.
    std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<char*> argv = {python.data(), script.data(), cert.data(),
                               key.data(),    state.data(),  nullptr};
    int failed = posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start python3");

    auto port_file = dir_ / "port";
    // Polls for at most about 400 * 25 ms = 10 s.
    for (int i = 0; i < 400 && !std::filesystem::exists(port_file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!std::filesystem::exists(port_file))
        throw std::runtime_error("fake service did not start: " + slurp(dir_ / "service.log"));
    base_ = (plain_http ? "http://127.0.0.1:" : "https://127.0.0.1:") + slurp(port_file);
}

FakeService::~FakeService() {
    // `pid_` is -1 until a spawn succeeds, and kill(-1) would signal every process it may reach.
    // The wait reaps the child before `dir_` is destroyed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void FakeService::reply(const FakeReply& reply) { replies({reply}); }

void FakeService::replies(const std::vector<FakeReply>& replies) {
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& reply : replies) steps.push_back(to_json(reply));
    // A new generation makes the service start again at the first step.
    nlohmann::json script = {{"generation", ++generation_}, {"steps", steps}};
    // A rename within one directory replaces the file in one step, so a reader never finds a
    // half-written script.
    dir_.write("reply.json.tmp", script.dump());
    std::filesystem::rename(dir_ / "reply.json.tmp", dir_ / "reply.json");
}

// Without a log file the list is empty; a line that is not valid JSON throws.
std::vector<nlohmann::json> FakeService::requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream log(dir_ / "requests.jsonl");
    for (std::string line; std::getline(log, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

// A missing file is no error here, so this may come before the first request.
void FakeService::clear_requests() { std::filesystem::remove(dir_ / "requests.jsonl"); }

std::string gemini_reply(const std::string& text) {
    nlohmann::json reply = {
        {"candidates",
         nlohmann::json::array(
             {{{"content",
                {{"parts", nlohmann::json::array({{{"text", text}}})}, {"role", "model"}}},
               {"finishReason", "STOP"}}})}};
    // dump() throws when `text` is not valid UTF-8.
    return reply.dump();
}

std::string openai_reply(const std::string& text) {
    nlohmann::json reply = {
        {"choices", nlohmann::json::array({{{"index", 0},
                                            {"message", {{"role", "assistant"}, {"content", text}}},
                                            {"finish_reason", "stop"}}})}};
    return reply.dump();
}

}  // namespace moricca::testing
