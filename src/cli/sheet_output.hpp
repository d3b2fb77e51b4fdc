#pragma once
// Writing the sheet the window would show, as CSV on standard output.

#include "app/moricca.hpp"

namespace moricca::cli {

/// Writes the current drawing (headings, then every row as shown) on standard
/// output and the status line on standard error; returns the exit status.
int write_sheet(const app::Moricca& app);

}  // namespace moricca::cli
