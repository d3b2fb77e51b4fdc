#pragma once
// Reading JSON that comes from outside the program (replies of the AI services, the
// model's answer, project files). Values are built without recursion and with a
// limit on nesting, because everything that later walks a value (writing it out,
// copying, comparing) recurses once per level and would overflow the stack on a
// text of a few hundred kilobytes of brackets.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moricca::text {

/// The deepest nesting of arrays and objects the program accepts from outside.
inline constexpr std::size_t MAX_JSON_DEPTH = 256;

/// A JSON text nested deeper than the reader accepts.
class JsonDepthError : public std::runtime_error {
public:
    explicit JsonDepthError(std::size_t limit);
    /// The deepest nesting that was allowed.
    std::size_t limit() const { return limit_; }

private:
    std::size_t limit_;
};

/// Builds one value from parser events, in time linear in its size: members of an
/// object keep the position where their key first appeared and a repeated key takes
/// the later value, as nlohmann's own reader does, without that reader's search of
/// every earlier member for each new one. Every event returns false (and the value
/// is abandoned) when a container would open deeper than `max_depth`.
class JsonBuilder {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonBuilder(std::size_t max_depth = MAX_JSON_DEPTH) : max_depth_(max_depth) {}

    /// A value that is not a container (or one built elsewhere).
    bool value(Json scalar) {
        place(std::move(scalar));
        return true;
    }
    bool null() { return value(Json(nullptr)); }
    bool boolean(bool b) { return value(Json(b)); }
    bool number_integer(Json::number_integer_t n) { return value(Json(n)); }
    bool number_unsigned(Json::number_unsigned_t n) { return value(Json(n)); }
    bool number_float(Json::number_float_t n, const std::string&) { return value(Json(n)); }
    bool string(std::string& s) { return value(Json(std::move(s))); }
    bool binary(Json::binary_t& b) { return value(Json(std::move(b))); }
    bool start_object(std::size_t = 0) { return open(true); }
    bool start_array(std::size_t = 0) { return open(false); }
    bool key(std::string& name);
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    /// Open containers.
    std::size_t depth() const { return open_.size(); }
    /// True once a whole value has been built.
    bool done() const { return done_; }
    /// True when a container would have opened deeper than allowed.
    bool too_deep() const { return too_deep_; }
    std::size_t max_depth() const { return max_depth_; }
    /// The value built; the builder is then empty.
    Json take() {
        done_ = false;
        return std::move(root_);
    }

private:
    struct Container {
        bool is_object = false;
        std::vector<Json> items;
        std::vector<std::pair<std::string, Json>> members;
        /// Key → position in `members`, made once the object has enough members
        /// that searching them one by one would cost more.
        std::unordered_map<std::string, std::size_t> positions;
        /// Where the value after the last key goes: a member's position, or
        /// members.size() for a new member named `key`.
        std::size_t target = 0;
        std::string key;
    };

    bool open(bool is_object);
    bool close();
    void place(Json value);

    std::size_t max_depth_;
    std::vector<Container> open_;
    Json root_;
    bool done_ = false;
    bool too_deep_ = false;
};

/// Parses `text` as one JSON document (a UTF-8 byte-order mark at the start is
/// skipped). Throws nlohmann::json::parse_error for a text that is not JSON, whose
/// byte() says where reading stopped and whose message quotes nothing of the text,
/// and JsonDepthError for one nested deeper than `max_depth`.
nlohmann::ordered_json parse_json(std::string_view text, std::size_t max_depth = MAX_JSON_DEPTH);

}  // namespace moricca::text
