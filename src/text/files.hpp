#pragma once
// Whole-file reading and crash-safe writing.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace moricca::text {

/// A file operation that failed; what() is the system's own description.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a whole file as bytes. Throws FileError for a missing, unreadable or
/// non-regular file ("Is a directory" and the like).
std::string read_file(const std::filesystem::path& path);

/// Reads a whole file that must be UTF-8 (a byte-order mark at the start is skipped).
/// Throws FileError when it cannot be read or is not valid UTF-8.
std::string read_utf8_file(const std::filesystem::path& path);

/// Writes `content` to a temporary file beside `path`, flushes it to disk and
/// renames it over `path`, so a crash or a full disk never leaves a truncated file.
/// A symbolic link is followed: the file it names is replaced and the link stays.
/// A replaced file keeps its permission bits and, where the process may set it, its
/// owner; a new file gets mode 0666 less the umask. The file and the folder entry
/// are synced before it returns. Throws FileError, also for a target that exists and
/// is not a regular file; the old file is then untouched and the temporary file gone
/// (except when only the final sync of the folder failed, after the rename).
void write_file_atomic(const std::filesystem::path& path, std::string_view content);

namespace detail {
/// The rename step of write_file_atomic, replaceable so that tests can make the
/// last step fail.
using RenameFunction = int (*)(const char* from, const char* to);
/// Installs `rename` (nullptr: the system's rename) and returns the one before.
RenameFunction set_rename_for_testing(RenameFunction rename);
}  // namespace detail

/// `text` with every LF written as the platform's line ending.
std::string to_platform_line_ends(std::string_view text);

/// The system's text for an errno value.
std::string errno_text(int error);

}  // namespace moricca::text
