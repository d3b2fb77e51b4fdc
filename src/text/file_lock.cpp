#include "text/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "text/files.hpp"

namespace moricca::text {

namespace {
constexpr std::chrono::milliseconds POLL_INTERVAL{20};
}  // namespace

LockTimeout::LockTimeout(std::filesystem::path path, std::chrono::milliseconds waited)
    : std::runtime_error("lock held by another program: " + path.string()),
      path_(std::move(path)),
      waited_(waited) {}

std::filesystem::path FileLock::lock_path(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds wait) {
    const std::filesystem::path path = lock_path(file);
    // O_NOFOLLOW: a link planted under the lock's name never makes the program
    // create or open a file elsewhere.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // flock needs no write permission: a lock file of another user still serves.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM) return;
        throw FileError(FileError::Kind::system, path, errno);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            throw FileError(FileError::Kind::system, path, error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            fd_ = -1;
            throw LockTimeout(file, wait);
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

FileLock::~FileLock() {
    // Closing the only descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace moricca::text
