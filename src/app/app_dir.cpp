/*
 * Finds the running executable's folder through Linux's /proc/self/exe link, or uses the working
 * directory when that fails.
 */
#include "app/app_dir.hpp"

#include <system_error>

namespace moricca::app {

std::filesystem::path executable_dir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return exe.parent_path();
}

}  // namespace moricca::app
