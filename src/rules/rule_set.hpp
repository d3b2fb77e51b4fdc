#pragma once
// The tables the rule book is made of.

#include <string>
#include <vector>

#include "text/ordered_map.hpp"

namespace moricca::rules {

/// The fixed account of a row no rule covers.
inline constexpr std::string_view UNCLASSIFIED = "未分類";

/// Account name → patterns, accounts in order of first appearance in the rule file.
using RuleSet = text::OrderedMap<std::vector<std::string>>;
/// Account name → display symbol.
using SymbolTable = text::OrderedMap<std::string>;
/// Account name → group: "expense", "income", "excluded" or "unclassified".
using TypeTable = text::OrderedMap<std::string>;

/// What the key file sets: the two service keys and, optionally, a model on the
/// user's own machine and the batch size of AI requests. Every entry is empty until
/// the key file sets it.
struct ApiKeys {
    std::string openai;
    std::string gemini;
    /// LOCAL_API_KEY: sent to the local endpoint as a bearer token when not empty.
    std::string local = {};
    /// LOCAL_API_BASE: base address of an OpenAI-compatible chat-completions endpoint.
    std::string local_api_base = {};
    /// LOCAL_MODEL: the model name the local endpoint is asked with.
    std::string local_model = {};
    /// AI_BATCH_SIZE as written; checked where it is used.
    std::string ai_batch_size = {};

    /// Both the local endpoint and its model are named.
    bool has_local_model() const { return !local_api_base.empty() && !local_model.empty(); }
};

}  // namespace moricca::rules
