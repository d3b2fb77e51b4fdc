#pragma once
// Where the checked-out sources are, for tests that read shipped examples and fixtures.

#include <filesystem>

namespace moricca::testing {

/// The project's source folder (the one holding `examples/` and `tests/`).
std::filesystem::path source_dir();

}  // namespace moricca::testing
