#include "rules/pattern_index.hpp"

#include <algorithm>

#include "rules/normalise.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

using Pair = std::uint64_t;

Pair pair_of(char32_t a, char32_t b) { return (Pair(a) << 21) | b; }

// The code points of `s` that normalisation keeps, with the byte where each begins
// in the normalised text.
struct Characters {
    std::vector<char32_t> points;
    std::vector<std::uint32_t> offsets;
    std::string normalised;

    void read(std::string_view s) {
        points.clear();
        offsets.clear();
        normalised.clear();
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t begin = pos;
            const char32_t c = text::next_code_point(s, pos);
            if (detail::is_dropped(c)) continue;
            points.push_back(c);
            offsets.push_back(static_cast<std::uint32_t>(normalised.size()));
            normalised.append(s.substr(begin, pos - begin));
        }
    }
};

void keep_first(std::unordered_map<char32_t, std::uint32_t>& map, char32_t c,
                std::uint32_t position) {
    map.try_emplace(c, position);
}

// Postings built in two passes over the patterns: count per key, then fill, so the
// lists are laid out once, each in ascending position order.
template <class ForEachKey>
void fill_postings(std::size_t count, ForEachKey for_each_key,
                   std::unordered_map<Pair, std::uint32_t>& ids, std::vector<std::uint32_t>& starts,
                   std::vector<std::uint32_t>& positions) {
    std::vector<std::uint32_t> counts;
    for (std::uint32_t p = 0; p < count; ++p)
        for_each_key(p, [&](Pair key) {
            auto [it, added] = ids.try_emplace(key, static_cast<std::uint32_t>(counts.size()));
            if (added) counts.push_back(0);
            ++counts[it->second];
        });
    starts.assign(counts.size() + 1, 0);
    for (std::size_t i = 0; i < counts.size(); ++i) starts[i + 1] = starts[i] + counts[i];
    positions.resize(starts.back());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::uint32_t p = 0; p < count; ++p)
        for_each_key(p, [&](Pair key) { positions[next[ids.find(key)->second]++] = p; });
}

}  // namespace

std::pair<const std::uint32_t*, const std::uint32_t*> PatternIndex::Postings::of(Pair key) const {
    auto it = ids.find(key);
    if (it == ids.end()) return {nullptr, nullptr};
    return {positions.data() + starts[it->second], positions.data() + starts[it->second + 1]};
}

std::optional<PatternIndex> PatternIndex::build(const std::vector<std::string_view>& patterns) {
    PatternIndex index;
    index.starts_.reserve(patterns.size() + 1);
    index.starts_.push_back(0);
    // Each pattern's characters, kept only as long as the postings need them.
    std::vector<char32_t> points;
    std::vector<std::uint64_t> point_starts{0};
    Characters chars;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!text::is_valid_utf8(patterns[i])) return std::nullopt;
        chars.read(patterns[i]);
        const auto position = static_cast<std::uint32_t>(i);
        index.text_ += chars.normalised;
        index.starts_.push_back(index.text_.size());
        points.insert(points.end(), chars.points.begin(), chars.points.end());
        point_starts.push_back(points.size());
        if (chars.points.size() == 1) keep_first(index.single_, chars.points[0], position);
        for (char32_t c : chars.points) keep_first(index.containing_, c, position);
    }
    auto characters_of = [&](std::uint32_t p) {
        return std::pair(points.data() + point_starts[p], points.data() + point_starts[p + 1]);
    };
    const std::size_t count = patterns.size();
    fill_postings(
        count,
        [&](std::uint32_t p, auto&& use) {
            auto [begin, end] = characters_of(p);
            if (end - begin >= 2) use(pair_of(begin[0], begin[1]));
        },
        index.leading_.ids, index.leading_.starts, index.leading_.positions);
    std::vector<Pair> pairs;
    fill_postings(
        count,
        [&](std::uint32_t p, auto&& use) {
            auto [begin, end] = characters_of(p);
            pairs.clear();
            // Counted, not stepped: an empty pattern's characters may be a null range.
            for (std::ptrdiff_t i = 0; i + 1 < end - begin; ++i)
                pairs.push_back(pair_of(begin[i], begin[i + 1]));
            std::sort(pairs.begin(), pairs.end());
            pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
            for (Pair key : pairs) use(key);
        },
        index.holding_.ids, index.holding_.starts, index.holding_.positions);
    return index;
}

std::uint32_t PatternIndex::first_match(std::string_view name) const {
    thread_local Characters chars;
    chars.read(name);
    const std::vector<char32_t>& c = chars.points;
    const std::string_view normalised = chars.normalised;
    const std::size_t n = c.size();
    if (n == 0) return NONE;
    std::uint32_t best = NONE;

    // Patterns inside the name: one character long, or starting with a pair of it.
    for (std::size_t i = 0; i < n; ++i) {
        if (auto it = single_.find(c[i]); it != single_.end()) best = std::min(best, it->second);
        if (i + 1 == n) break;
        auto [p, end] = leading_.of(pair_of(c[i], c[i + 1]));
        for (; p != end && *p < best; ++p)
            if (normalised.substr(chars.offsets[i]).starts_with(pattern(*p))) {
                best = *p;
                break;
            }
    }

    // Patterns the name is inside: they hold the name's character, or every pair of
    // it, so the rarest pair's list holds them all.
    if (n == 1) {
        if (auto it = containing_.find(c[0]); it != containing_.end())
            best = std::min(best, it->second);
        return best;
    }
    std::pair<const std::uint32_t*, const std::uint32_t*> rarest{nullptr, nullptr};
    bool first = true;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        auto list = holding_.of(pair_of(c[i], c[i + 1]));
        if (first || list.second - list.first < rarest.second - rarest.first) rarest = list;
        first = false;
        if (list.first == list.second) break;
    }
    for (const std::uint32_t* p = rarest.first; p != rarest.second && *p < best; ++p)
        if (pattern(*p).find(normalised) != std::string_view::npos) {
            best = *p;
            break;
        }
    return best;
}

}  // namespace moricca::rules
