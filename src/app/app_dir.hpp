#pragma once
#include <filesystem>

namespace moricca::app {

/// The folder that holds the running executable; definition files are looked up there.
std::filesystem::path executable_dir();

}  // namespace moricca::app
