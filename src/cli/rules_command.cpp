#include "cli/commands.hpp"

namespace moricca::cli {

int run_rules(const Invocation&) { return usage_error("rules: not available yet"); }

}  // namespace moricca::cli
