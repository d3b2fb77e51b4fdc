#include "cli/commands.hpp"

namespace moricca::cli {

int run_import(const Invocation&) { return usage_error("import: not available yet"); }

}  // namespace moricca::cli
