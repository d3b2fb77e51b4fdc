#pragma once
// The API key file key.txt. Key values never leave this file's reader and the
// clients that send them: nothing here formats a key into a message.

#include <string>
#include <string_view>

#include "rules/rule_set.hpp"

namespace moricca::rules {

inline constexpr std::string_view KEY_FILE_NAME = "key.txt";
inline constexpr std::string_view OPENAI_KEY_PREFIX = "OPENAI_API_KEY=";
inline constexpr std::string_view GEMINI_KEY_PREFIX = "GEMINI_API_KEY=";

/// Sets the keys of `keys` from the lines of a key file (UTF-8, byte-order mark
/// already removed), line by line: a later line for a service replaces the earlier
/// value, even with the empty text. A service without a line keeps its value.
void apply_key_file(std::string_view text, ApiKeys& keys);

/// `message` with every occurrence of each non-empty value a key line of `content`
/// gives replaced by "***". `content` may be any bytes (also not UTF-8), so a
/// message about a file that failed to read can be cleaned with what was read.
std::string redact_keys(std::string message, std::string_view content);

}  // namespace moricca::rules
