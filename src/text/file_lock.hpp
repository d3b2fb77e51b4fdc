#pragma once
// An advisory lock beside a file, held over one read-modify-write of it, so that two
// programs (or two windows) changing the same file never lose each other's change.

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace moricca::text {

/// Another program held the lock for longer than the wait.
class LockTimeout : public std::runtime_error {
public:
    LockTimeout(std::filesystem::path path, std::chrono::milliseconds waited);
    /// The file whose change was refused (not the lock file).
    const std::filesystem::path& path() const { return path_; }
    std::chrono::milliseconds waited() const { return waited_; }

private:
    std::filesystem::path path_;
    std::chrono::milliseconds waited_;
};

/// An exclusive flock on "{file}.lock", taken in the constructor and released in the
/// destructor. Every writer that reads a file and writes it back takes it first, so
/// the read sees every earlier change and the write loses none. The lock file stays
/// (removing it would let two programs lock two different files). Readers need no
/// lock: the writer replaces files whole.
class FileLock {
public:
    /// How long a writer waits for another one by default.
    static constexpr std::chrono::milliseconds DEFAULT_WAIT{5000};

    /// Waits up to `wait` for the lock; throws LockTimeout when another holder keeps
    /// it longer. When the lock file cannot be made because the folder may not be
    /// written, nothing can change the file either: the lock is skipped and the
    /// writer's own failure reports the folder.
    explicit FileLock(const std::filesystem::path& file,
                      std::chrono::milliseconds wait = DEFAULT_WAIT);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// The lock file of `file`: the same name with ".lock" added.
    static std::filesystem::path lock_path(const std::filesystem::path& file);

private:
    int fd_ = -1;
};

}  // namespace moricca::text
