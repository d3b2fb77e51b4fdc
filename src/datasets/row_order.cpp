#include "datasets/row_order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "text/lower_case.hpp"
#include "text/number.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

namespace {

using Row = std::uint32_t;

struct NumberKey {
    std::uint64_t value;  // see number_key
    Row row;
};

struct TextKey {
    std::uint64_t prefix;  // the first eight bytes, big-endian, zero-padded
    const char* data;
    std::uint32_t size;
    Row row;
    std::string_view text() const { return {data, size}; }
};

// An unsigned integer in the order of the numbers: -0 equals 0, and every NaN
// equals every other NaN and lies above infinity.
std::uint64_t number_key(double x) {
    constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
    if (std::isnan(x)) return std::numeric_limits<std::uint64_t>::max();
    if (x == 0) x = 0.0;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits & SIGN) != 0 ? ~bits : bits | SIGN;
}

std::uint64_t prefix_of(std::string_view s) {
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(s.size(), 8);
    for (std::size_t i = 0; i < n; ++i)
        prefix |= std::uint64_t{static_cast<unsigned char>(s[i])} << (56 - 8 * i);
    return prefix;
}

// Code-point order of two texts whose prefixes are equal.
int compare_rest(const TextKey& a, const TextKey& b) {
    if (a.size >= 8 && b.size >= 8) return a.text().substr(8).compare(b.text().substr(8));
    return a.text().compare(b.text());
}

struct TextAscending {
    bool operator()(const TextKey& a, const TextKey& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int c = compare_rest(a, b); c != 0) return c < 0;
        return a.row < b.row;
    }
};

struct TextDescending {
    bool operator()(const TextKey& a, const TextKey& b) const {
        if (a.prefix != b.prefix) return a.prefix > b.prefix;
        if (const int c = compare_rest(a, b); c != 0) return c > 0;
        return a.row < b.row;
    }
};

void check_row_count(std::size_t rows) {
    if (rows > std::numeric_limits<Row>::max()) throw std::length_error("too many rows to sort");
}

}  // namespace

std::vector<std::size_t> cell_sort_order(const Table& table, std::size_t column,
                                         SortDirection direction) {
    const std::size_t rows = table.row_count();
    check_row_count(rows);
    std::vector<NumberKey> numbers;
    std::vector<TextKey> texts;
    std::vector<Row> empty;
    // Lowered texts that differ from their cells, and which keys point into them
    // (fixed up once the arena has stopped moving).
    std::string lowered;
    std::vector<std::pair<std::size_t, std::size_t>> lowered_keys;

    for (std::size_t r = 0; r < rows; ++r) {
        const std::string_view cell = table.cell_or_empty(r, column);
        const Row row = static_cast<Row>(r);
        if (cell.empty()) {
            empty.push_back(row);
        } else if (const auto number = text::parse_number_without_commas(cell)) {
            numbers.push_back({number_key(*number), row});
        } else {
            const std::size_t start = lowered.size();
            if (text::append_lower_if_changed(cell, lowered)) {
                const std::size_t size = lowered.size() - start;
                if (size > std::numeric_limits<std::uint32_t>::max())
                    throw std::length_error("cell too long to sort");
                lowered_keys.emplace_back(texts.size(), start);
                texts.push_back({0, nullptr, static_cast<std::uint32_t>(size), row});
            } else {
                texts.push_back(
                    {prefix_of(cell), cell.data(), static_cast<std::uint32_t>(cell.size()), row});
            }
        }
    }
    for (const auto& [key, start] : lowered_keys) {
        TextKey& text = texts[key];
        text.data = lowered.data() + start;
        text.prefix = prefix_of(text.text());
    }

    const bool ascending = direction == SortDirection::ascending;
    if (ascending) {
        std::sort(numbers.begin(), numbers.end(), [](const NumberKey& a, const NumberKey& b) {
            return a.value != b.value ? a.value < b.value : a.row < b.row;
        });
        std::sort(texts.begin(), texts.end(), TextAscending{});
    } else {
        std::sort(numbers.begin(), numbers.end(), [](const NumberKey& a, const NumberKey& b) {
            return a.value != b.value ? a.value > b.value : a.row < b.row;
        });
        std::sort(texts.begin(), texts.end(), TextDescending{});
    }

    std::vector<std::size_t> order;
    order.reserve(rows);
    const auto append_numbers = [&] {
        for (const NumberKey& key : numbers) order.push_back(key.row);
    };
    const auto append_texts = [&] {
        for (const TextKey& key : texts) order.push_back(key.row);
    };
    if (ascending) {
        append_numbers();
        append_texts();
        order.insert(order.end(), empty.begin(), empty.end());
    } else {
        order.insert(order.end(), empty.begin(), empty.end());
        append_texts();
        append_numbers();
    }
    return order;
}

std::vector<std::size_t> account_sort_order(std::span<const std::uint32_t> row_accounts,
                                            std::span<const std::string_view> accounts,
                                            SortDirection direction) {
    check_row_count(row_accounts.size());
    // Rank the distinct accounts by their lower-cased texts; equal texts share a rank.
    std::vector<std::string> lowered;
    lowered.reserve(accounts.size());
    for (std::string_view account : accounts) lowered.push_back(text::to_lower(account));
    std::vector<std::uint32_t> by_text(accounts.size());
    std::iota(by_text.begin(), by_text.end(), 0u);
    std::sort(by_text.begin(), by_text.end(),
              [&](std::uint32_t a, std::uint32_t b) { return lowered[a] < lowered[b]; });
    std::vector<std::uint32_t> rank(accounts.size());
    std::uint32_t ranks = 0;
    for (std::size_t i = 0; i < by_text.size(); ++i) {
        if (i > 0 && lowered[by_text[i]] != lowered[by_text[i - 1]]) ++ranks;
        rank[by_text[i]] = ranks;
    }
    if (direction == SortDirection::descending)
        for (std::uint32_t& r : rank) r = ranks - r;

    // A counting sort by rank, which keeps rows of one rank in their order.
    std::vector<std::size_t> start(static_cast<std::size_t>(ranks) + 2, 0);
    for (std::uint32_t account : row_accounts) {
        if (account >= accounts.size()) throw std::out_of_range("row names no account");
        ++start[rank[account] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::size_t> order(row_accounts.size());
    for (std::size_t r = 0; r < row_accounts.size(); ++r) order[start[rank[row_accounts[r]]]++] = r;
    return order;
}

std::vector<std::size_t> account_sort_order(std::span<const std::string_view> row_accounts,
                                            SortDirection direction) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::string_view> accounts;
    std::vector<std::uint32_t> row_ids;
    row_ids.reserve(row_accounts.size());
    for (std::string_view account : row_accounts) {
        const auto [it, added] = ids.try_emplace(account, static_cast<std::uint32_t>(ids.size()));
        if (added) accounts.push_back(account);
        row_ids.push_back(it->second);
    }
    return account_sort_order(row_ids, accounts, direction);
}

}  // namespace moricca::datasets
