#include "app/drop.hpp"

#include "text/unicode.hpp"

namespace moricca::app {

namespace {

// Only ASCII white space separates items: the desktop wraps a path in braces when it
// holds one of these, but leaves other spaces (such as U+3000) inside a bare path.
bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view strip_braces(std::string_view item) {
    while (!item.empty() && (item.front() == '{' || item.front() == '}')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == '{' || item.back() == '}')) item.remove_suffix(1);
    return item;
}

}  // namespace

std::vector<std::string> split_drop_payload(std::string_view payload) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < payload.size()) {
        if (is_separator(payload[i])) {
            ++i;
            continue;
        }
        if (payload[i] == '{') {
            // Braces nest; an item left open runs to the end of the payload.
            std::size_t start = ++i;
            int depth = 1;
            while (i < payload.size()) {
                if (payload[i] == '{') ++depth;
                if (payload[i] == '}' && --depth == 0) break;
                ++i;
            }
            items.emplace_back(payload.substr(start, i - start));
            if (i < payload.size()) ++i;
            continue;
        }
        std::size_t start = i;
        while (i < payload.size() && !is_separator(payload[i])) ++i;
        items.emplace_back(payload.substr(start, i - start));
    }
    return items;
}

bool is_csv_path(std::string_view path) { return text::to_lower(path).ends_with(".csv"); }

std::vector<std::string> csv_paths_from_drop(std::string_view payload) {
    std::vector<std::string> paths;
    for (const auto& item : split_drop_payload(payload)) {
        std::string_view path = strip_braces(item);
        if (is_csv_path(path)) paths.emplace_back(path);
    }
    return paths;
}

}  // namespace moricca::app
