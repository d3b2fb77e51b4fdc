#include "support/source_tree.hpp"

// The folder is compiled into this one file only, so the test files themselves compile the same
// in every checkout and a shared compiler cache serves them all.
namespace moricca::testing {

std::filesystem::path source_dir() { return MORICCA_SOURCE_DIR; }

}  // namespace moricca::testing
