#include "cli/commands.hpp"

namespace moricca::cli {

int run_show(const Invocation&) { return usage_error("show: not available yet"); }

}  // namespace moricca::cli
