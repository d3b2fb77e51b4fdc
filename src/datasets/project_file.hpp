#pragma once
// The project file: the whole dataset store as one JSON document.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"

namespace moricca::datasets {

/// A project file that cannot be read or written: what is wrong, and where. what()
/// is a technical description for logs; the user's text is made from the fields.
class ProjectError : public std::runtime_error {
public:
    enum class Problem {
        byte_order_mark,
        not_utf8,
        syntax,  ///< not JSON; position() is the byte where reading stopped
        top_not_object,
        not_a_project,  ///< an object with neither "datasets" nor "version"
        datasets_not_object,
        record_not_object,
        headers_missing,
        headers_invalid,
        data_missing,
        data_invalid,
        nested_too_deeply,  ///< member() of dataset() nests deeper than the reader keeps
        name_not_utf8,
        text_not_utf8,
    };
    explicit ProjectError(Problem problem, std::string dataset = {}, std::string member = {},
                          std::size_t position = 0);
    Problem problem() const { return problem_; }
    const std::string& dataset() const { return dataset_; }
    const std::string& member() const { return member_; }
    std::size_t position() const { return position_; }

private:
    Problem problem_;
    std::string dataset_;
    std::string member_;
    std::size_t position_;
};

/// The value of the document's "version" member.
inline constexpr std::string_view PROJECT_FILE_VERSION = "1.4-keywords";

/// The document text in the writer's layout (two-space indent, CR LF, no final break).
/// Throws ProjectError when a text of the store is not valid UTF-8.
std::string project_file_text(const Store& store, std::string_view saved_at);

/// Writes the store to `path` through a temporary file renamed over it.
/// Throws text::FileError or ProjectError; the earlier file is then intact.
void write_project_file(const std::filesystem::path& path, const Store& store);

/// Reads a project document held in memory into a new store. A top-level object
/// with neither "datasets" nor "version" is some other JSON file, not an empty
/// project, so that a later save does not overwrite it. Throws ProjectError.
Store read_project_text(std::string_view bytes);

/// Reads a project file into a new store. Throws ProjectError (or text::FileError).
Store read_project_file(const std::filesystem::path& path);

}  // namespace moricca::datasets
