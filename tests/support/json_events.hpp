#pragma once
// Records the events of a JSON SAX parse as lines of text, so that what two readers
// make of one text compares as two vectors. Shared by the tests and the fuzz targets.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/json_sax.hpp"

namespace moricca::testing {

/// A SAX handler that writes each event down. Event number `stop_at` (from 0) returns
/// false, as a handler that stops the parse does. Texts handed over are taken
/// (moved from), as a handler keeping them would.
class JsonEventRecorder {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonEventRecorder(std::size_t stop_at = std::numeric_limits<std::size_t>::max())
        : stop_at_(stop_at) {}

    std::vector<std::string> events;

    bool null() { return add("null"); }
    bool boolean(bool b) { return add(b ? "true" : "false"); }
    bool number_integer(Json::number_integer_t n) { return add("integer " + std::to_string(n)); }
    bool number_unsigned(Json::number_unsigned_t n) { return add("unsigned " + std::to_string(n)); }
    bool number_float(Json::number_float_t x, const std::string& text) {
        char digits[64];
        auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
        return add("float " + std::string(digits, end) + " " + text);
    }
    bool string(std::string& s) { return add("string " + take(s)); }
    bool key(std::string& k) { return add("key " + take(k)); }
    bool binary(Json::binary_t&) { return add("binary"); }
    bool start_object(std::size_t size) { return add("{ " + std::to_string(size)); }
    bool end_object() { return add("}"); }
    bool start_array(std::size_t size) { return add("[ " + std::to_string(size)); }
    bool end_array() { return add("]"); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        events.push_back("syntax error");
        return false;
    }

private:
    static std::string take(std::string& s) {
        std::string taken = std::move(s);
        s = "left behind";
        return taken;
    }
    bool add(std::string event) {
        events.push_back(std::move(event));
        return events.size() != stop_at_ + 1;
    }
    std::size_t stop_at_;
};

/// nlohmann's events for `text`, then "accepted" when it read the whole text.
inline std::vector<std::string> library_events(
    std::string_view text, std::size_t stop_at = std::numeric_limits<std::size_t>::max()) {
    JsonEventRecorder recorder(stop_at);
    if (nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &recorder))
        recorder.events.push_back("accepted");
    return std::move(recorder.events);
}

/// The recorded events and how the fast reader ended, as library_events writes it.
inline std::vector<std::string> with_ending(JsonEventRecorder& recorder, text::SaxResult result) {
    if (result == text::SaxResult::complete) recorder.events.push_back("accepted");
    if (result == text::SaxResult::syntax_error) recorder.events.push_back("syntax error");
    return std::move(recorder.events);
}

/// The fast reader's events for `text`, written down as library_events writes them.
inline std::vector<std::string> fast_events(
    std::string_view text, std::size_t stop_at = std::numeric_limits<std::size_t>::max()) {
    JsonEventRecorder recorder(stop_at);
    text::SaxResult result = text::sax_parse_fast(text, recorder);
    return with_ending(recorder, result);
}

/// A text handed over a line at a time, each line in the same buffer, which is
/// scribbled over before the next line goes in.
class LinePieces : public text::SaxSource {
public:
    explicit LinePieces(std::string_view text) : rest_(text) {}

    std::string_view next_piece() override {
        std::fill(piece_.begin(), piece_.end(), '\xFF');
        auto cut = rest_.find('\n');
        std::size_t size = cut == std::string_view::npos ? rest_.size() : cut + 1;
        piece_.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return piece_;
    }

private:
    std::string_view rest_;
    std::string piece_;
};

/// The fast reader's events for `text` read a line at a time.
inline std::vector<std::string> fast_events_by_line(
    std::string_view text, std::size_t stop_at = std::numeric_limits<std::size_t>::max()) {
    JsonEventRecorder recorder(stop_at);
    LinePieces pieces(text);
    text::SaxResult result = text::sax_parse_fast(pieces, text.size(), recorder);
    return with_ending(recorder, result);
}

}  // namespace moricca::testing
