#pragma once
// The project file: the whole dataset store as one JSON document.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"

namespace moricca::datasets {

/// A project file that cannot be read or written; what() is the reason shown to the user.
class ProjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The value of the document's "version" member.
inline constexpr std::string_view PROJECT_FILE_VERSION = "1.4-keywords";

/// The document text in the writer's layout (two-space indent, CR LF, no final break).
/// Throws ProjectError when a text of the store is not valid UTF-8.
std::string project_file_text(const Store& store, std::string_view saved_at);

/// Writes the store to `path` through a temporary file renamed over it.
/// Throws text::FileError or ProjectError; the earlier file is then intact.
void write_project_file(const std::filesystem::path& path, const Store& store);

/// Reads a project document held in memory into a new store. Throws ProjectError.
Store read_project_text(std::string_view bytes);

/// Reads a project file into a new store. Throws ProjectError (or text::FileError).
Store read_project_file(const std::filesystem::path& path);

}  // namespace moricca::datasets
