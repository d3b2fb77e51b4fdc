#pragma once
// The API key file key.txt. Key values never leave this file's reader and the
// clients that send them: nothing here formats a key into a message.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rule_set.hpp"

namespace moricca::rules {

inline constexpr std::string_view KEY_FILE_NAME = "key.txt";
inline constexpr std::string_view OPENAI_KEY_PREFIX = "OPENAI_API_KEY=";
inline constexpr std::string_view GEMINI_KEY_PREFIX = "GEMINI_API_KEY=";
inline constexpr std::string_view LOCAL_KEY_PREFIX = "LOCAL_API_KEY=";
inline constexpr std::string_view LOCAL_BASE_PREFIX = "LOCAL_API_BASE=";
inline constexpr std::string_view LOCAL_MODEL_PREFIX = "LOCAL_MODEL=";
inline constexpr std::string_view BATCH_SIZE_PREFIX = "AI_BATCH_SIZE=";

/// Sets the entries of `keys` from the lines of a key file (UTF-8, byte-order mark
/// already removed), line by line: a later line for an entry replaces the earlier
/// value, even with the empty text. An entry without a line keeps its value.
void apply_key_file(std::string_view text, ApiKeys& keys);

/// Where the bytes of a key file stop being UTF-8.
struct KeyFileBreak {
    std::size_t line;    ///< the line that holds the first bad byte, from 1
    std::size_t offset;  ///< that byte's offset in the file, from 0
};

/// Applies a whole key file as read (a byte-order mark at the start is skipped) as
/// apply_key_file does, as far as it is UTF-8: when a byte is not, only the lines
/// before the one that holds it are applied, and the place is returned.
std::optional<KeyFileBreak> apply_key_file_bytes(std::string_view bytes, ApiKeys& keys);

/// Reads the key file at `path` and applies it with apply_key_file_bytes. Throws
/// text::FileError when the file cannot be read (no key changes) or is not UTF-8 (the
/// lines before the bad one have been applied); the message then names the line and
/// the byte and quotes nothing of the file.
void read_key_file(const std::filesystem::path& path, ApiKeys& keys);

/// `message` with each non-empty value a key line of `content` gives
/// (OPENAI_API_KEY, GEMINI_API_KEY, LOCAL_API_KEY) hidden as text::mask_secrets hides it. `content`
/// may be any bytes (also not UTF-8), so a message about a file that failed to read can be cleaned
/// with what was read.
std::string redact_keys(std::string message, std::string_view content);

}  // namespace moricca::rules
