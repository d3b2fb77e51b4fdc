#pragma once
// Whole-file reading and crash-safe writing.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace moricca::text {

/// A file operation that failed: what kind of failure, on which path, and the
/// system's error number for a failed call. what() is a technical description for
/// logs; the user's text is made from the fields.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        system,       ///< a system call failed with error_number()
        not_utf8,     ///< the file is not valid UTF-8 text
        not_regular,  ///< the path names a pipe, a device or the like
        read_only,    ///< the file to replace is one the user has made read-only
    };
    FileError(Kind kind, std::filesystem::path path, int error_number = 0);
    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    int error_number() const { return error_number_; }
    /// Where a file that is not UTF-8 breaks: its line (from 1) and byte (from 1);
    /// 0 when unknown.
    std::size_t line() const { return line_; }
    std::size_t byte() const { return byte_; }
    FileError& at(std::size_t line, std::size_t byte) {
        line_ = line;
        byte_ = byte;
        return *this;
    }

private:
    Kind kind_;
    std::filesystem::path path_;
    int error_number_;
    std::size_t line_ = 0;
    std::size_t byte_ = 0;
};

/// Reads a whole file as bytes. Throws FileError for a missing, unreadable or
/// non-regular file ("Is a directory" and the like).
std::string read_file(const std::filesystem::path& path);

/// Reads a whole file that must be UTF-8 (a byte-order mark at the start is skipped).
/// Throws FileError when it cannot be read or is not valid UTF-8.
std::string read_utf8_file(const std::filesystem::path& path);

/// Reads a whole file that must be a regular file: a pipe, a device or a folder is
/// refused at once (FileError, not_regular or EISDIR) instead of being waited on or
/// read without end. For the definition files, which are never anything else.
std::string read_regular_file(const std::filesystem::path& path);

/// read_regular_file for a file that must be UTF-8, as read_utf8_file checks it.
std::string read_utf8_regular_file(const std::filesystem::path& path);

/// Writes `content` to a temporary file beside `path`, flushes it to disk and
/// renames it over `path`, so a crash or a full disk never leaves a truncated file.
/// A symbolic link is followed: the file it names is replaced and the link stays.
/// A replaced file keeps its permission bits and, where the process may set it, its
/// owner; a new file gets mode 0666 less the umask. The file and the folder entry
/// are synced before it returns. Throws FileError, also for a target that exists and
/// is not a regular file or is read-only (see is_read_only); the old file is then
/// untouched and the temporary file gone
/// (except when only the final sync of the folder failed, after the rename).
void write_file_atomic(const std::filesystem::path& path, std::string_view content);

/// Whether the existing file `path` is one the user has made read-only: this process
/// may not write it, or no one may (no write bit at all, which binds the super-user
/// too). Replacing by rename would pass over its permission bits, so every writer
/// asks this first.
bool is_read_only(const std::filesystem::path& path);

/// Hands a file's content to write_file_atomic a piece at a time; each piece is
/// written on a thread of its own while the next one is made, and the few buffers
/// go round, so a long content is never held whole.
class PieceWriter {
public:
    virtual ~PieceWriter() = default;
    /// The buffer to fill: empty, with the room it had before.
    virtual std::string& buffer() = 0;
    /// Passes the filled buffer on to be written. Throws FileError when an earlier
    /// piece could not be written.
    virtual void pass_on() = 0;
};

/// As above, for content that `produce` makes piece by piece.
void write_file_atomic(const std::filesystem::path& path,
                       const std::function<void(PieceWriter&)>& produce);

namespace detail {
/// The rename step of write_file_atomic, replaceable so that tests can make the
/// last step fail.
using RenameFunction = int (*)(const char* from, const char* to);
/// Installs `rename` (nullptr: the system's rename) and returns the one before.
RenameFunction set_rename_for_testing(RenameFunction rename);
/// The sync step of write_file_atomic (the written file before the rename, its
/// folder after it), replaceable so that tests can see what is synced and when.
using SyncFunction = int (*)(int fd);
/// Installs `sync` (nullptr: the system's fsync) and returns the one before.
SyncFunction set_sync_for_testing(SyncFunction sync);
}  // namespace detail

/// `text` with every LF written as the platform's line ending.
std::string to_platform_line_ends(std::string_view text);

/// The system's text for an errno value.
std::string errno_text(int error);

}  // namespace moricca::text
