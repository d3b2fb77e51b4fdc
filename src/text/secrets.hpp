#pragma once
// Hiding secrets (API keys) in texts that leave the program: whole, and in pieces
// long enough to give a key away.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace moricca::text {

/// The shortest run of a secret's characters that is hidden as the secret itself.
inline constexpr std::size_t SECRET_RUN_CHARS = 8;

/// What stands in a text for a hidden secret.
inline constexpr std::string_view SECRET_MASK = "***";

/// Hides secrets in texts: every occurrence of a secret, and every run of
/// SECRET_RUN_CHARS or more characters that also stands in a secret, becomes
/// SECRET_MASK (runs that touch or overlap become one mask, and a mask takes whole
/// characters). A secret shorter than SECRET_RUN_CHARS is hidden only whole; empty
/// secrets are ignored. Made once for many texts; each costs time linear in its
/// length.
class SecretMask {
public:
    explicit SecretMask(const std::vector<std::string_view>& secrets);
    /// True when there is nothing to hide.
    bool empty() const { return windows_.empty() && short_secrets_.empty(); }
    std::string operator()(std::string_view text) const;

private:
    std::unordered_set<std::uint64_t> windows_;
    std::unique_ptr<std::bitset<65536>> filter_;
    std::vector<std::string> short_secrets_;
};

/// `text` with `secrets` hidden as SecretMask hides them.
std::string mask_secrets(std::string_view text, const std::vector<std::string_view>& secrets);

}  // namespace moricca::text
