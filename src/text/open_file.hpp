#pragma once
// A file opened for reading with its status, closed when it goes out of scope.

#include <sys/stat.h>

#include <filesystem>

namespace moricca::text {

/// A file opened read-only. The open never waits (O_NONBLOCK keeps a pipe from
/// holding it until a writer comes). A path that does not open, or whose status
/// cannot be read, gives a file that is not open; callers then leave the failure to
/// read_file, which reports it in the system's words.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    /// True when open and a regular file (not a folder, pipe or device).
    bool is_regular() const { return is_open() && S_ISREG(status_.st_mode); }
    int fd() const { return fd_; }
    /// The status read when the file was opened; only meaningful while is_open().
    const struct stat& status() const { return status_; }

private:
    int fd_ = -1;
    struct stat status_ {};
};

}  // namespace moricca::text
