#include "text/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "text/open_file.hpp"
#include "text/unicode.hpp"

namespace moricca::text {

std::string errno_text(int error) { return std::strerror(error); }

namespace {
std::string describe(FileError::Kind kind, const std::filesystem::path& path, int error) {
    switch (kind) {
        case FileError::Kind::not_utf8:
            return "not UTF-8: " + path.string();
        case FileError::Kind::not_regular:
            return "not a regular file: " + path.string();
        case FileError::Kind::read_only:
            return "read-only file: " + path.string();
        case FileError::Kind::system:
            break;
    }
    return errno_text(error) + ": " + path.string();
}

}  // namespace

FileError::FileError(Kind kind, std::filesystem::path path, int error_number)
    : std::runtime_error(describe(kind, path, error_number)),
      kind_(kind),
      path_(std::move(path)),
      error_number_(error_number) {}

namespace {

[[noreturn]] void fail(const std::string&, const std::filesystem::path& path, int error) {
    throw FileError(FileError::Kind::system, path, error);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
detail::RenameFunction rename_function = nullptr;
detail::SyncFunction sync_function = nullptr;
int sync_fd(int fd) { return (sync_function ? sync_function : ::fsync)(fd); }
}  // namespace

detail::RenameFunction detail::set_rename_for_testing(RenameFunction rename) {
    return std::exchange(rename_function, rename);
}

detail::SyncFunction detail::set_sync_for_testing(SyncFunction sync) {
    return std::exchange(sync_function, sync);
}

namespace {
// Everything left to read from `fd`, whose status is `st`.
std::string read_rest(int fd, const struct stat& st, const std::filesystem::path& path) {
    std::string data;
    if (S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("", path, errno);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}
}  // namespace

std::string read_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("", path, errno);
    if (S_ISDIR(st.st_mode)) fail("", path, EISDIR);
    return read_rest(fd.get(), st, path);
}

namespace {
std::string checked_utf8(std::string data, const std::filesystem::path& path) {
    if (!is_valid_utf8(data)) throw FileError(FileError::Kind::not_utf8, path);
    if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
    return data;
}
}  // namespace

std::string read_utf8_file(const std::filesystem::path& path) {
    return checked_utf8(read_file(path), path);
}

std::string read_regular_file(const std::filesystem::path& path) {
    // Opened without waiting, so a pipe with no writer cannot hold the caller.
    OpenFile file(path);
    if (!file.is_open()) return read_file(path);  // reports the failure in the system's words
    if (S_ISDIR(file.status().st_mode)) fail("", path, EISDIR);
    if (!file.is_regular()) throw FileError(FileError::Kind::not_regular, path);
    return read_rest(file.fd(), file.status(), path);
}

std::string read_utf8_regular_file(const std::filesystem::path& path) {
    return checked_utf8(read_regular_file(path), path);
}

namespace {
// Limit on the links followed from one path, as the kernel's own.
constexpr int MAX_LINK_HOPS = 40;

// The file a path finally names: symbolic links are followed (also one that points
// at nothing yet), so that the rename below replaces the file and never the link.
std::filesystem::path follow_links(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) fail("", path, errno);
        target.resize(static_cast<std::size_t>(n));
        std::filesystem::path next(target);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    fail("", path, ELOOP);
}

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// Makes the rename itself durable. Folders that cannot be synced (EINVAL on some
// file systems) or opened for reading are left as they are.
void sync_folder(const std::filesystem::path& dir, const std::filesystem::path& path) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return;
    if (sync_fd(fd.get()) != 0 && errno != EINVAL) fail("", path, errno);
}
}  // namespace

namespace {
void write_all(int fd, std::string_view content, const std::filesystem::path& path) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("", path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Writes the pieces passed on, on a thread of its own; the first failure is kept and
// stops the rest.
class BackgroundPieces final : public PieceWriter {
public:
    BackgroundPieces(int fd, const std::filesystem::path& path)
        : fd_(fd), path_(path), thread_([this] { run(); }) {}
    ~BackgroundPieces() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    std::string& buffer() override { return *filling_; }

    void pass_on() override {
        std::unique_lock lock(mutex_);
        full_.push_back(filling_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !free_.empty() || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        filling_ = free_.back();
        free_.pop_back();
        filling_->clear();
    }

    /// Writes what is left and waits for it; rethrows a failure.
    void finish() {
        if (!filling_->empty()) pass_on();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (full_.empty() && !writing_) || failure_; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !full_.empty() || stopping_; });
            if (stopping_ || failure_) return;
            std::string* piece = full_.front();
            full_.pop_front();
            writing_ = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                write_all(fd_, *piece, path_);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            writing_ = false;
            failure_ = failure;
            free_.push_back(piece);
            changed_.notify_all();
        }
    }

    int fd_;
    const std::filesystem::path& path_;
    std::array<std::string, 3> buffers_;
    std::string* filling_ = &buffers_[0];
    std::vector<std::string*> free_{&buffers_[1], &buffers_[2]};
    std::deque<std::string*> full_;
    bool writing_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// The steps of write_file_atomic around `write_content`, which fills the open
// temporary file.
void write_atomically(const std::filesystem::path& path,
                      const std::function<void(int fd)>& write_content) {
    const std::filesystem::path target = follow_links(path);
    std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = target.filename().string();
    std::random_device random;

    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) fail("", path, EISDIR);
    if (replacing && !S_ISREG(old.st_mode)) throw FileError(FileError::Kind::not_regular, path);
    if (replacing && is_read_only(target)) throw FileError(FileError::Kind::read_only, path);

    // A replacement starts private and gets the old file's owner and mode before any
    // byte is written; a new file gets the usual mode under the umask.
    TemporaryFile temp(
        dir / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random())));
    Fd fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 replacing ? 0600 : 0666));
    if (fd.get() < 0) {
        temp.keep();  // it was never created
        fail("", path, errno);
    }
    if (replacing) {
        // Only a privileged process may give a file away; others keep their own.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) fail("", path, errno);
    }
    write_content(fd.get());
    if (sync_fd(fd.get()) != 0) fail("", path, errno);
    if (::close(fd.release()) != 0) fail("", path, errno);
    if ((rename_function ? rename_function : ::rename)(temp.path().c_str(), target.c_str()) != 0)
        fail("", path, errno);
    temp.keep();
    sync_folder(dir, path);
}
}  // namespace

bool is_read_only(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view content) {
    write_atomically(path, [&](int fd) { write_all(fd, content, path); });
}

void write_file_atomic(const std::filesystem::path& path,
                       const std::function<void(PieceWriter&)>& produce) {
    write_atomically(path, [&](int fd) {
        BackgroundPieces pieces(fd, path);
        produce(pieces);
        pieces.finish();
    });
}

std::string to_platform_line_ends(std::string_view text) {
#ifdef _WIN32
    return replace_all(text, "\n", "\r\n");
#else
    return std::string(text);
#endif
}

}  // namespace moricca::text
