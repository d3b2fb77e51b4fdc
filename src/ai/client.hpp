#pragma once
// Clients of the two AI services.

namespace moricca::ai {

/// Public HTTPS endpoints of the services (scheme and host only).
inline constexpr const char* GEMINI_API_BASE = "https://generativelanguage.googleapis.com";
inline constexpr const char* OPENAI_API_BASE = "https://api.openai.com";

}  // namespace moricca::ai
