#include "text/json.hpp"

#include <optional>

namespace moricca::text {

namespace {
// Below this many members a key is looked up by comparing it with each member.
constexpr std::size_t INDEXED_MEMBERS = 16;
}  // namespace

JsonDepthError::JsonDepthError(std::size_t limit)
    : std::runtime_error("JSON nested deeper than " + std::to_string(limit) + " levels"),
      limit_(limit) {}

bool JsonBuilder::key(std::string& name) {
    Container& object = open_.back();
    auto& members = object.members;
    std::optional<std::size_t> found;
    if (!object.positions.empty()) {
        auto it = object.positions.find(name);
        if (it != object.positions.end()) found = it->second;
    } else {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].first == name) {
                found = i;
                break;
            }
    }
    object.target = found.value_or(members.size());
    if (!found) object.key = std::move(name);
    return true;
}

bool JsonBuilder::open(bool is_object) {
    if (open_.size() >= max_depth_) {
        too_deep_ = true;
        return false;
    }
    open_.emplace_back().is_object = is_object;
    return true;
}

bool JsonBuilder::close() {
    Container top = std::move(open_.back());
    open_.pop_back();
    Json value;
    if (top.is_object) {
        value = Json::object();
        auto& map = value.get_ref<Json::object_t&>();
        // Appended directly: every key is already known to be distinct.
        auto& entries = static_cast<Json::object_t::Container&>(map);
        entries.reserve(top.members.size());
        for (auto& [name, member] : top.members)
            entries.emplace_back(std::move(name), std::move(member));
    } else {
        value = Json::array();
        value.get_ref<Json::array_t&>() = std::move(top.items);
    }
    place(std::move(value));
    return true;
}

void JsonBuilder::place(Json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        done_ = true;
        return;
    }
    Container& top = open_.back();
    if (!top.is_object) {
        top.items.push_back(std::move(value));
        return;
    }
    auto& members = top.members;
    if (top.target < members.size()) {
        members[top.target].second = std::move(value);
        return;
    }
    members.emplace_back(std::move(top.key), std::move(value));
    if (!top.positions.empty()) {
        top.positions.emplace(members.back().first, members.size() - 1);
    } else if (members.size() >= INDEXED_MEMBERS) {
        top.positions.reserve(members.size() * 2);
        for (std::size_t i = 0; i < members.size(); ++i) top.positions.emplace(members[i].first, i);
    }
}

namespace {
class DocumentReader : public JsonBuilder {
public:
    using JsonBuilder::JsonBuilder;

    // The parser's own message quotes the text it read (a whole unterminated string,
    // perhaps with a key in it); only the position is kept.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception&) {
        position_ = position;
        return false;
    }
    std::optional<std::size_t> error_position() const { return position_; }

private:
    std::optional<std::size_t> position_;
};
}  // namespace

nlohmann::ordered_json parse_json(std::string_view text, std::size_t max_depth) {
    DocumentReader reader(max_depth);
    nlohmann::ordered_json::sax_parse(text.data(), text.data() + text.size(), &reader);
    if (reader.too_deep()) throw JsonDepthError(max_depth);
    if (auto position = reader.error_position())
        throw nlohmann::json::parse_error::create(101, *position, "syntax error", nullptr);
    return reader.take();
}

}  // namespace moricca::text
