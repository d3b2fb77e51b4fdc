#include "cli/commands.hpp"

namespace moricca::cli {

int run_prompt(const Invocation&) { return usage_error("prompt: not available yet"); }

}  // namespace moricca::cli
