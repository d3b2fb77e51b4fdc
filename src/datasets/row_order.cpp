#include "datasets/row_order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "statements/huge_pages.hpp"
#include "text/lower_case.hpp"
#include "text/number.hpp"
#include "text/unicode.hpp"

// Every order here is made stable by construction rather than by comparing row
// positions: keys are gathered in row order and placed by stable counting passes.

namespace moricca::datasets {

namespace {

using Row = std::uint32_t;

void check_row_count(std::size_t rows) {
    if (rows > std::numeric_limits<Row>::max()) throw std::length_error("too many rows to sort");
}

// An empty vector with room for `size` elements in huge pages where the kernel
// offers them: on a virtual machine a page fault every 4 KiB of a million keys costs
// as much as the sort.
template <typename T>
std::vector<T> huge_vector(std::size_t size) {
    std::vector<T> v;
    v.reserve(size);
    statements::advise_huge_pages(v.data(), v.capacity() * sizeof(T));
    return v;
}

// ---- numbers ----

struct NumberKey {
    std::uint64_t value;  // see number_key
    Row row;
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

// A stable radix sort, sixteen bits a pass; a pass in which every key has the same
// digit is skipped (amounts share their high bits).
void sort_numbers(std::vector<NumberKey>& keys, bool descending) {
    if (keys.size() < 2) return;
    if (descending)
        for (NumberKey& key : keys) key.value = ~key.value;
    constexpr std::size_t DIGITS = std::size_t{1} << 16;
    std::vector<NumberKey> buffer = huge_vector<NumberKey>(keys.size());
    buffer.resize(keys.size());
    std::vector<std::size_t> start(DIGITS);
    for (int shift = 0; shift < 64; shift += 16) {
        const auto digit = [shift](const NumberKey& key) {
            return static_cast<std::size_t>((key.value >> shift) & (DIGITS - 1));
        };
        std::fill(start.begin(), start.end(), 0);
        for (const NumberKey& key : keys) ++start[digit(key)];
        if (start[digit(keys.front())] == keys.size()) continue;
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (const NumberKey& key : keys) buffer[start[digit(key)]++] = key;
        keys.swap(buffer);
    }
}

// ---- texts ----

// The distinct texts of a column, each with an id in the order of first appearance.
// Open addressing; each slot holds the id and the high half of the text's hash, so
// a probe rarely has to look at a text.
class TextInterner {
public:
    /// Room for up to `capacity` texts is reserved.
    explicit TextInterner(std::size_t capacity) : texts_(huge_vector<std::string_view>(capacity)) {}

    std::uint32_t intern(std::string_view text) {
        const std::uint64_t hash = std::hash<std::string_view>{}(text);
        const std::uint64_t tag = hash & ~ID_MASK;
        std::size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            if ((slots_[slot] & ~ID_MASK) != tag) continue;
            const auto id = static_cast<std::uint32_t>((slots_[slot] & ID_MASK) - 1);
            if (texts_[id] == text) return id;
        }
        const std::uint32_t id = add(text);
        hashes_.push_back(hash);
        slots_[slot] = tag | (id + 1);
        if (texts_.size() * 2 > slots_.size()) grow();
        return id;
    }
    /// Adds the text under a new id without looking for it. Once this has been
    /// used, `intern` must not be.
    std::uint32_t add(std::string_view text) {
        if (texts_.size() >= ID_MASK - 1) throw std::length_error("too many texts to sort");
        texts_.push_back(text);
        return static_cast<std::uint32_t>(texts_.size() - 1);
    }
    const std::vector<std::string_view>& texts() const { return texts_; }

private:
    static constexpr std::uint64_t ID_MASK = 0xFFFF'FFFF;

    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (std::size_t id = 0; id < hashes_.size(); ++id) {
            std::size_t slot = hashes_[id] & (slots_.size() - 1);
            while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = (hashes_[id] & ~ID_MASK) | (id + 1);
        }
    }

    std::vector<std::string_view> texts_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(256, 0);  // 0: free
};

struct TextKey {
    static constexpr std::uint32_t FOLD = std::uint32_t{1} << 31;  // lower ASCII letters
    static constexpr std::uint32_t MAX_SIZE = FOLD - 1;

    std::uint64_t chunk;  // eight bytes of the text from the depth being sorted
    const char* data;
    std::uint32_t size_and_fold;
    std::uint32_t id;

    std::size_t size() const { return size_and_fold & MAX_SIZE; }
    bool fold() const { return (size_and_fold & FOLD) != 0; }
};

TextKey text_key(std::string_view text, bool fold, std::uint32_t id) {
    if (text.size() > TextKey::MAX_SIZE) throw std::length_error("text too long to sort");
    const auto size = static_cast<std::uint32_t>(text.size());
    return {0, text.data(), fold ? size | TextKey::FOLD : size, id};
}

// Bytes `depth` to `depth + 7` of a key's text as a big-endian integer, zero-padded,
// so that comparing integers compares those bytes; A–Z read as a–z in a folded text
// (which is all ASCII).
std::uint64_t chunk_at(const TextKey& key, std::size_t depth) {
    const std::size_t n = std::min<std::size_t>(key.size() - depth, 8);
    std::uint64_t chunk = 0;
    if (n == 8) {
        std::memcpy(&chunk, key.data + depth, 8);
        if constexpr (std::endian::native == std::endian::little) chunk = __builtin_bswap64(chunk);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            chunk |= std::uint64_t{static_cast<unsigned char>(key.data[depth + i])} << (56 - 8 * i);
    }
    if (key.fold()) {
        // Every byte is below 0x80, so these sums stay inside their bytes: the high
        // bit of each byte of `upper` tells whether that byte lies in A–Z.
        constexpr std::uint64_t ONES = 0x0101'0101'0101'0101;
        const std::uint64_t at_least_a = chunk + ONES * (0x80 - 'A');
        const std::uint64_t past_z = chunk + ONES * (0x80 - 'Z' - 1);
        const std::uint64_t upper = at_least_a & ~past_z & (ONES * 0x80);
        chunk |= upper >> 2;  // 0x80 >> 2 is the 0x20 between a capital and its small letter
    }
    return chunk;
}

// How many bytes from `depth` on the chunk holds, 9 when the text goes on after it.
// Among equal chunks a text that ends sorts before a longer one.
std::size_t rest_at(const TextKey& key, std::size_t depth) {
    return std::min<std::size_t>(key.size() - depth, 9);
}

// Sorts [first, last) by chunk with a radix sort, sixteen bits a pass, skipping a pass
// in which all keys share the digit; `buffer` holds at least as many keys.
void radix_sort_chunks(std::vector<TextKey>::iterator first, std::vector<TextKey>::iterator last,
                       bool descending, std::vector<TextKey>& buffer) {
    constexpr std::size_t DIGITS = std::size_t{1} << 16;
    const std::uint64_t flip = descending ? ~std::uint64_t{0} : 0;
    const auto size = static_cast<std::size_t>(last - first);
    std::vector<std::size_t> start(DIGITS);
    auto from = first;
    auto to = buffer.begin();
    bool in_buffer = false;
    for (int shift = 0; shift < 64; shift += 16) {
        const auto digit = [shift, flip](const TextKey& key) {
            return static_cast<std::size_t>(((key.chunk ^ flip) >> shift) & (DIGITS - 1));
        };
        std::fill(start.begin(), start.end(), 0);
        for (auto it = from; it != from + static_cast<std::ptrdiff_t>(size); ++it)
            ++start[digit(*it)];
        if (start[digit(*from)] == size) continue;
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (auto it = from; it != from + static_cast<std::ptrdiff_t>(size); ++it)
            to[static_cast<std::ptrdiff_t>(start[digit(*it)]++)] = *it;
        std::swap(from, to);
        in_buffer = !in_buffer;
    }
    if (in_buffer) std::copy(from, from + static_cast<std::ptrdiff_t>(size), first);
}

// Ranges at least this long are sorted by radix rather than by comparisons.
constexpr std::size_t RADIX_MIN = 2048;

// Sorts texts by code points (byte order of UTF-8), eight bytes at a time: the keys
// are sorted by the chunk at one depth, and each run that agrees on it and goes on
// is sorted by the next chunk. Comparisons thus compare integers held in the keys,
// and each text is read once per depth. Returns, for each position of the sorted
// keys, whether its text equals the one before it.
std::vector<bool> sort_texts(std::vector<TextKey>& keys, bool descending) {
    std::vector<bool> same_as_previous(keys.size(), false);
    std::vector<TextKey> buffer;
    struct Range {
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };
    std::vector<Range> pending;
    if (keys.size() > 1) pending.push_back({0, keys.size(), 0});
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const auto first = keys.begin() + static_cast<std::ptrdiff_t>(range.begin);
        const auto last = keys.begin() + static_cast<std::ptrdiff_t>(range.end);
        const std::size_t depth = range.depth;
        const auto less = [depth](const TextKey& a, const TextKey& b) {
            return a.chunk != b.chunk ? a.chunk < b.chunk : rest_at(a, depth) < rest_at(b, depth);
        };
        const auto greater = [&less](const TextKey& a, const TextKey& b) { return less(b, a); };

        bool all_equal = true;
        for (auto it = first; it != last; ++it) {
            it->chunk = chunk_at(*it, depth);
            all_equal = all_equal && it->chunk == first->chunk &&
                        rest_at(*it, depth) == rest_at(*first, depth);
        }
        if (!all_equal && range.end - range.begin < RADIX_MIN) {
            if (descending)
                std::sort(first, last, greater);
            else
                std::sort(first, last, less);
        } else if (!all_equal) {
            if (buffer.empty()) {
                buffer = huge_vector<TextKey>(keys.size());
                buffer.resize(keys.size());
            }
            radix_sort_chunks(first, last, descending, buffer);
            // Texts that end inside an equal chunk still need ordering by length.
            for (auto run = first; run != last;) {
                auto next = run + 1;
                bool same_rest = true;
                for (; next != last && next->chunk == run->chunk; ++next)
                    same_rest = same_rest && rest_at(*next, depth) == rest_at(*run, depth);
                if (!same_rest) {
                    if (descending)
                        std::sort(run, next, greater);
                    else
                        std::sort(run, next, less);
                }
                run = next;
            }
        }
        for (std::size_t run = range.begin; run < range.end;) {
            std::size_t next = run + 1;
            while (next < range.end && keys[next].chunk == keys[run].chunk &&
                   rest_at(keys[next], depth) == rest_at(keys[run], depth))
                ++next;
            if (next - run > 1) {
                if (rest_at(keys[run], depth) == 9) {
                    pending.push_back({run, next, depth + 8});
                } else {
                    // These texts all end here: they are equal and stay where they are.
                    for (std::size_t i = run + 1; i < next; ++i) same_as_previous[i] = true;
                }
            }
            run = next;
        }
    }
    return same_as_previous;
}

// The rank of each key's text in sorted order, by key id (equal texts share one;
// rank 0 first, that is the lowest ascending and the highest descending), and the
// number of ranks.
std::pair<std::vector<std::uint32_t>, std::uint32_t> rank_texts(std::vector<TextKey> keys,
                                                                bool descending) {
    const std::vector<bool> same_as_previous = sort_texts(keys, descending);
    std::vector<std::uint32_t> rank = huge_vector<std::uint32_t>(keys.size());
    rank.resize(keys.size());
    std::uint32_t ranks = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!same_as_previous[i]) ++ranks;
        rank[keys[i].id] = ranks - 1;
    }
    return {std::move(rank), ranks};
}

// Appends rows (`row_of(i)` for each i) to `order` by the rank of their text ids, a
// stable counting sort.
template <typename RowOf>
void append_by_rank(std::span<const std::uint32_t> ids, const std::vector<std::uint32_t>& rank,
                    std::uint32_t ranks, RowOf row_of, std::vector<std::size_t>& order) {
    std::vector<std::size_t> start(static_cast<std::size_t>(ranks) + 1, 0);
    for (std::uint32_t id : ids) ++start[rank[id]];
    std::size_t sum = order.size();
    for (std::size_t& s : start) {
        const std::size_t count = s;
        s = sum;
        sum += count;
    }
    order.resize(order.size() + ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) order[start[rank[ids[i]]]++] = row_of(i);
}

// Text keys of distinct cell texts, lower-cased: a text lower-casing leaves alone is
// used as it is, an ASCII text is folded as it is read, and only the rest are
// lower-cased by ICU into `arena`.
std::vector<TextKey> lower_case_keys(const std::vector<std::string_view>& texts,
                                     std::string& arena) {
    std::vector<TextKey> keys = huge_vector<TextKey>(texts.size());
    std::vector<std::pair<std::uint32_t, std::size_t>> in_arena;  // (id, offset)
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<std::uint32_t>(i);
        switch (text::lower_case_change(texts[i])) {
            case text::LowerCaseChange::none:
                keys.push_back(text_key(texts[i], false, id));
                break;
            case text::LowerCaseChange::ascii_letters:
                keys.push_back(text_key(texts[i], true, id));
                break;
            case text::LowerCaseChange::other:
                in_arena.emplace_back(id, arena.size());
                arena += text::to_lower(texts[i]);
                keys.push_back(text_key({}, false, id));
                break;
        }
    }
    // Only now has the arena stopped moving.
    for (std::size_t i = 0; i < in_arena.size(); ++i) {
        const auto [id, offset] = in_arena[i];
        const std::size_t end = i + 1 < in_arena.size() ? in_arena[i + 1].second : arena.size();
        keys[id] = text_key(std::string_view(arena).substr(offset, end - offset), false, id);
    }
    return keys;
}

// Text cells are looked up among the distinct texts seen so far, since columns
// such as shop names repeat a few thousand texts over a million rows. When the first
// rows of a column are mostly distinct (numbers of record, memos), looking up costs
// more than it saves and the rest are taken as they come.
constexpr std::size_t DISTINCT_CHECK_INTERVAL = 65536;

}  // namespace

std::vector<std::size_t> cell_sort_order(const statements::Table& table, std::size_t column,
                                         SortDirection direction) {
    const std::size_t rows = table.row_count();
    check_row_count(rows);
    const bool descending = direction == SortDirection::descending;

    // Reserved for the whole column: pages that stay unused cost nothing.
    auto numbers = huge_vector<NumberKey>(rows);
    auto text_rows = huge_vector<Row>(rows);
    auto text_ids = huge_vector<std::uint32_t>(rows);
    auto empty = huge_vector<Row>(rows);
    TextInterner interner(rows);
    bool look_up = true;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string_view cell = table.cell_or_empty(r, column);
        const Row row = static_cast<Row>(r);
        if (cell.empty()) {
            empty.push_back(row);
        } else if (const auto number = text::parse_number_without_commas(cell)) {
            numbers.push_back({number_key(*number), row});
        } else {
            text_rows.push_back(row);
            text_ids.push_back(look_up ? interner.intern(cell) : interner.add(cell));
            if (look_up && text_rows.size() % DISTINCT_CHECK_INTERVAL == 0 &&
                interner.texts().size() * 2 > text_rows.size())
                look_up = false;
        }
    }

    sort_numbers(numbers, descending);
    std::string arena;
    // Named members rather than a structured binding: the lambdas below use them, and
    // not every compiler the project builds with lets a lambda refer to a binding.
    const auto ranked = rank_texts(lower_case_keys(interner.texts(), arena), descending);
    const std::vector<std::uint32_t>& rank = ranked.first;
    const std::uint32_t ranks = ranked.second;

    std::vector<std::size_t> order = huge_vector<std::size_t>(rows);
    const auto append_numbers = [&] {
        for (const NumberKey& key : numbers) order.push_back(key.row);
    };
    const auto append_texts = [&] {
        append_by_rank(
            text_ids, rank, ranks, [&](std::size_t i) { return text_rows[i]; }, order);
    };
    if (descending) {
        order.insert(order.end(), empty.begin(), empty.end());
        append_texts();
        append_numbers();
    } else {
        append_numbers();
        append_texts();
        order.insert(order.end(), empty.begin(), empty.end());
    }
    return order;
}

std::vector<std::size_t> account_sort_order(std::span<const std::uint32_t> row_accounts,
                                            std::span<const std::string_view> accounts,
                                            SortDirection direction) {
    check_row_count(row_accounts.size());
    for (std::uint32_t account : row_accounts)
        if (account >= accounts.size()) throw std::out_of_range("row names no account");
    std::vector<std::string> lowered;
    lowered.reserve(accounts.size());
    for (std::string_view account : accounts) lowered.push_back(text::to_lower(account));
    std::vector<TextKey> keys;
    keys.reserve(accounts.size());
    for (std::size_t id = 0; id < accounts.size(); ++id)
        keys.push_back(text_key(lowered[id], false, static_cast<std::uint32_t>(id)));
    const auto [rank, ranks] = rank_texts(std::move(keys), direction == SortDirection::descending);
    std::vector<std::size_t> order = huge_vector<std::size_t>(row_accounts.size());
    append_by_rank(
        row_accounts, rank, ranks, [](std::size_t i) { return i; }, order);
    return order;
}

std::vector<std::size_t> account_sort_order(std::span<const std::string_view> row_accounts,
                                            SortDirection direction) {
    check_row_count(row_accounts.size());
    TextInterner interner(0);
    auto row_ids = huge_vector<std::uint32_t>(row_accounts.size());
    for (std::string_view account : row_accounts) row_ids.push_back(interner.intern(account));
    return account_sort_order(row_ids, interner.texts(), direction);
}

}  // namespace moricca::datasets
