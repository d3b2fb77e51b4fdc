#include "text/secrets.hpp"

#include <algorithm>
#include <cstring>

namespace moricca::text {

namespace {

static_assert(SECRET_RUN_CHARS == sizeof(std::uint64_t));

std::uint64_t window_at(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Bits of a window's hash that a cheap first test looks at.
std::size_t filter_slot(std::uint64_t window) {
    return static_cast<std::size_t>((window * 0x9E3779B97F4A7C15ULL) >> 48);
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

SecretMask::SecretMask(const std::vector<std::string_view>& secrets)
    : filter_(std::make_unique<std::bitset<65536>>()) {
    // Every window of SECRET_RUN_CHARS bytes of the long secrets; short ones whole.
    for (std::string_view secret : secrets) {
        if (secret.empty()) continue;
        if (secret.size() < SECRET_RUN_CHARS) {
            short_secrets_.emplace_back(secret);
            continue;
        }
        for (std::size_t i = 0; i + SECRET_RUN_CHARS <= secret.size(); ++i) {
            const std::uint64_t window = window_at(secret.data() + i);
            windows_.insert(window);
            filter_->set(filter_slot(window));
        }
    }
}

std::string SecretMask::operator()(std::string_view text) const {
    if (empty()) return std::string(text);
    std::vector<bool> hidden;
    auto hide = [&](std::size_t begin, std::size_t end) {
        if (hidden.empty()) hidden.resize(text.size(), false);
        std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(begin),
                  hidden.begin() + static_cast<std::ptrdiff_t>(end), true);
    };
    if (!windows_.empty()) {
        // A run longer than one window is covered by the windows it is made of.
        std::size_t covered_to = 0;
        for (std::size_t i = 0; i + SECRET_RUN_CHARS <= text.size(); ++i) {
            const std::uint64_t window = window_at(text.data() + i);
            if (!filter_->test(filter_slot(window)) || !windows_.contains(window)) continue;
            hide(std::max(i, covered_to), i + SECRET_RUN_CHARS);
            covered_to = i + SECRET_RUN_CHARS;
        }
    }
    for (const std::string& secret : short_secrets_)
        for (std::size_t at = text.find(secret); at != std::string_view::npos;
             at = text.find(secret, at + 1))
            hide(at, at + secret.size());
    if (hidden.empty()) return std::string(text);

    std::string out;
    out.reserve(text.size());
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!hidden[i]) {
            ++i;
            continue;
        }
        // The mask takes whole characters: a run that begins or ends inside one
        // takes all of it.
        std::size_t begin = i;
        while (begin > written && is_continuation(text[begin])) --begin;
        while (i < text.size() && (hidden[i] || is_continuation(text[i]))) ++i;
        out.append(text.substr(written, begin - written));
        out += SECRET_MASK;
        written = i;
    }
    out.append(text.substr(written));
    return out;
}

std::string mask_secrets(std::string_view text, const std::vector<std::string_view>& secrets) {
    return SecretMask(secrets)(text);
}

}  // namespace moricca::text
