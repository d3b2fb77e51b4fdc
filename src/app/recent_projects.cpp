/*
 * Keeps the newest-first list of project paths, comparing entries in one absolute, lexically
 * cleaned form.
 */
#include "app/recent_projects.hpp"

#include <algorithm>

namespace moricca::app {

namespace {
// The same file named two ways ("a/../b.moricca", "b.moricca") is one entry.
std::filesystem::path normal_form(const std::filesystem::path& path) {
    // This overload returns an empty path on failure instead of throwing; the path as given is
    // then used.
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return (absolute.empty() ? path : absolute).lexically_normal();
}
}  // namespace

void remember_project(std::vector<std::filesystem::path>& list, const std::filesystem::path& path) {
    std::filesystem::path entry = normal_form(path);
    // Removing the old entry first moves a reopened project to the front without a duplicate.
    forget_project(list, entry);
    list.insert(list.begin(), entry);
    if (list.size() > RECENT_PROJECTS_KEPT) list.resize(RECENT_PROJECTS_KEPT);
}

void forget_project(std::vector<std::filesystem::path>& list, const std::filesystem::path& path) {
    std::filesystem::path entry = normal_form(path);
    std::erase_if(list, [&](const std::filesystem::path& p) { return normal_form(p) == entry; });
}

}  // namespace moricca::app
