#include "cli/commands.hpp"

namespace moricca::cli {

int run_ai(const Invocation&) { return usage_error("ai: not available yet"); }

}  // namespace moricca::cli
