#include "ai/client.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "ai/http_client.hpp"
#include "text/json.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {

using Json = nlohmann::ordered_json;

std::string percent_encode(std::string_view s) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        }
    }
    return out;
}

std::string json_escaped(const std::string& s) {
    std::string quoted = Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// A key goes into a request header; a control character there could add headers.
void check_key_characters(const std::string& key, const char* service) {
    for (char ch : key) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            throw AiError(std::string(service) +
                          " APIキーに使用できない文字(改行や制御文字)が含まれています");
    }
}

HttpOptions http_options(const ClientOptions& options) {
    HttpOptions http;
    http.ca_file = options.ca_file;
    http.idle_timeout_seconds = options.idle_timeout_seconds;
    http.cancelled = options.cancelled;
    return http;
}

class ReplyReader {
public:
    ReplyReader(const Json& reply, const std::vector<std::string>& secrets)
        : reply_(reply), secrets_(secrets) {}

    /// The whole reply as one line of JSON text, keys hidden, long replies cut.
    std::string quoted() const {
        return shown(reply_.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

    /// A text of the reply as a failure text may hold it: keys hidden first, so that
    /// the cut cannot leave the start of a key, then cut.
    std::string shown(std::string_view text) const { return text::shorten(redact(text, secrets_)); }

    /// Step "no candidates / choices": the error's message, or the whole reply.
    [[noreturn]] void fail_without(const char* member) const {
        const Json* error = find(reply_, "error");
        if (!error)
            throw AiError(std::string("AIからの応答が不正です (") + member + "なし): " + quoted());
        const Json* message = find(*error, "message");
        if (!message) throw AiError("AIからの応答が不正です (error.messageなし): " + quoted());
        std::string text = message->is_string()
                               ? message->get<std::string>()
                               : message->dump(-1, ' ', false, Json::error_handler_t::replace);
        throw AiError("AIからの応答が不正です: " + shown(text));
    }

    static const Json* find(const Json& object, const char* member) {
        if (!object.is_object()) return nullptr;
        auto it = object.find(member);
        return it == object.end() ? nullptr : &*it;
    }

private:
    const Json& reply_;
    const std::vector<std::string>& secrets_;
};

[[noreturn]] void fail_shape(const std::string& path, const char* problem) {
    throw AiError("AIからの応答の形式が不正です: " + path + problem);
}

bool missing_or_empty(const Json* value) {
    return !value || value->is_null() || (value->is_array() && value->empty());
}

Json parse_reply(const std::string& body) { return text::parse_json(body); }

std::string gemini_text(const Json& reply, const std::vector<std::string>& secrets) {
    ReplyReader reader(reply, secrets);
    const Json* candidates = ReplyReader::find(reply, "candidates");
    if (missing_or_empty(candidates)) reader.fail_without("candidates");
    if (!candidates->is_array()) fail_shape("candidates", "が配列ではありません");
    const Json& candidate = candidates->front();
    if (!candidate.is_object()) fail_shape("candidates[0]", "がオブジェクトではありません");

    // A content that is not an object has no "parts" either.
    const Json* content = ReplyReader::find(candidate, "content");
    if (!content || !content->is_object() || !content->contains("parts")) {
        const Json* reason = ReplyReader::find(candidate, "finishReason");
        if (reason && reason->is_string() && reason->get<std::string>() == "SAFETY")
            throw AiError("AIの応答が安全上の理由でブロックされました。");
        throw AiError("AIからの応答が不正です (content/partsなし): " + reader.quoted());
    }
    const Json& parts = content->at("parts");
    if (!parts.is_array()) fail_shape("candidates[0].content.parts", "が配列ではありません");
    if (parts.empty()) fail_shape("candidates[0].content.parts", "が空です");
    const Json* text = ReplyReader::find(parts.front(), "text");
    if (!text) fail_shape("candidates[0].content.parts[0].text", "がありません");
    if (!text->is_string())
        fail_shape("candidates[0].content.parts[0].text", "が文字列ではありません");
    return text->get<std::string>();
}

std::string openai_text(const Json& reply, const std::vector<std::string>& secrets) {
    ReplyReader reader(reply, secrets);
    const Json* choices = ReplyReader::find(reply, "choices");
    if (missing_or_empty(choices)) reader.fail_without("choices");
    if (!choices->is_array()) fail_shape("choices", "が配列ではありません");
    const Json& choice = choices->front();
    if (!choice.is_object()) fail_shape("choices[0]", "がオブジェクトではありません");
    const Json* message = ReplyReader::find(choice, "message");
    if (!message) fail_shape("choices[0].message", "がありません");
    if (!message->is_object()) fail_shape("choices[0].message", "がオブジェクトではありません");
    const Json* content = ReplyReader::find(*message, "content");
    if (!content) fail_shape("choices[0].message.content", "がありません");
    if (!content->is_string()) fail_shape("choices[0].message.content", "が文字列ではありません");
    return content->get<std::string>();
}

template <class Work>
std::string guarded(const std::string& key, const ClientOptions& options, Work work) {
    std::vector<std::string> secrets = options.secrets;
    secrets.push_back(key);
    try {
        return work(secrets);
    } catch (const HttpError& e) {
        // Only a worded failure carries text; a status or transfer failure carries
        // numbers and the host, never the reply or a key.
        if (e.failure() != HttpFailure::text) throw;
        throw HttpError(redact(e.what(), secrets));
    } catch (const Json::exception&) {
        // Said by where the reply broke, never by quoting it.
        throw;
    } catch (const text::JsonDepthError&) {
        throw;
    } catch (const std::exception& e) {
        throw AiError(redact(e.what(), secrets));
    }
}

}  // namespace

namespace {
std::vector<std::string> forms_of(const std::vector<std::string>& secrets) {
    std::vector<std::string> forms;
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        forms.push_back(secret);
        forms.push_back(percent_encode(secret));
        forms.push_back(json_escaped(secret));
    }
    return forms;
}
}  // namespace

Redactor::Redactor(const std::vector<std::string>& secrets)
    : forms_(forms_of(secrets)), mask_({forms_.begin(), forms_.end()}) {}

std::string redact(std::string_view text, const std::vector<std::string>& secrets) {
    return Redactor(secrets)(text);
}

std::string call_gemini(const std::string& base, const std::string& key, const std::string& model,
                        const std::string& prompt, const ClientOptions& options) {
    return guarded(key, options, [&](const std::vector<std::string>& secrets) {
        if (key.empty()) throw AiError("Gemini APIキーが設定されていません");
        check_key_characters(key, "Gemini");
        std::string url = base + "/v1beta/models/" + percent_encode(model) + ":generateContent";
        Json part = Json::object();
        part["text"] = prompt;
        Json content = Json::object();
        content["parts"] = Json::array({part});
        Json body = Json::object();
        body["contents"] = Json::array({content});
        HttpReply reply =
            https_post(url, {"Content-Type: application/json", "x-goog-api-key: " + key},
                       body.dump(), http_options(options));
        return gemini_text(parse_reply(reply.body), secrets);
    });
}

std::string call_openai(const std::string& base, const std::string& key, const std::string& model,
                        const std::string& prompt, const ClientOptions& options) {
    return guarded(key, options, [&](const std::vector<std::string>& secrets) {
        if (key.empty()) throw AiError("OpenAI APIキーが設定されていません");
        check_key_characters(key, "OpenAI");
        std::string url = base + "/v1/chat/completions";
        Json message = Json::object();
        message["role"] = "user";
        message["content"] = prompt;
        Json body = Json::object();
        body["model"] = model;
        body["messages"] = Json::array({message});
        HttpReply reply =
            https_post(url, {"Content-Type: application/json", "Authorization: Bearer " + key},
                       body.dump(), http_options(options));
        return openai_text(parse_reply(reply.body), secrets);
    });
}

std::string local_base_problem(const std::string& base) {
    std::optional<UrlParts> parts = url_parts(base);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty())
        return "ローカルAIサーバーのアドレスが正しくありません "
               "(http://またはhttps://で始まるアドレスを指定してください): " +
               without_credentials(base);
    if (parts->scheme == "http" && !is_loopback_host(parts->host))
        return "httpで接続できるのはこのコンピューター上のサーバー(127.0.0.1、::1、localhost)"
               "だけです。ほかのホストにはhttpsを指定してください: " +
               without_credentials(base);
    return {};
}

std::string call_local(const std::string& base, const std::string& key, const std::string& model,
                       const std::string& prompt, const ClientOptions& options) {
    return guarded(key, options, [&](const std::vector<std::string>& secrets) {
        if (std::string problem = local_base_problem(base); !problem.empty())
            throw AiError(problem);
        if (!key.empty()) check_key_characters(key, "ローカル");
        std::string url = base.ends_with('/') ? base.substr(0, base.size() - 1) : base;
        url += "/chat/completions";
        Json message = Json::object();
        message["role"] = "user";
        message["content"] = prompt;
        Json body = Json::object();
        body["model"] = model;
        body["messages"] = Json::array({message});
        std::vector<std::string> headers = {"Content-Type: application/json"};
        if (!key.empty()) headers.push_back("Authorization: Bearer " + key);
        HttpOptions http = http_options(options);
        http.loopback_http = true;
        HttpReply reply;
        try {
            reply = https_post(url, headers, body.dump(), http);
        } catch (const HttpError& e) {
            if (!e.cannot_connect()) throw;
            throw AiError("ローカルAIサーバーが起動していません: " + without_credentials(base) +
                          " に接続できませんでした");
        }
        return openai_text(parse_reply(reply.body), secrets);
    });
}

}  // namespace moricca::ai
