#pragma once
// The list of project files opened or saved lately, newest first.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace moricca::app {

/// How many project files the list keeps.
inline constexpr std::size_t RECENT_PROJECTS_KEPT = 8;

/// Puts `path` at the front of `list`, once, keeping at most RECENT_PROJECTS_KEPT.
void remember_project(std::vector<std::filesystem::path>& list, const std::filesystem::path& path);

/// Takes `path` out of `list`.
void forget_project(std::vector<std::filesystem::path>& list, const std::filesystem::path& path);

}  // namespace moricca::app
