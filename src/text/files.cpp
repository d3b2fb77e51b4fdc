#include "text/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "text/unicode.hpp"

namespace moricca::text {

std::string errno_text(int error) { return std::strerror(error); }

namespace {
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError("[Errno " + std::to_string(error) + "] " + errno_text(error) + ": '" +
                    path.string() + "'" + (what.empty() ? "" : " (" + what + ")"));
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
}  // namespace

std::string read_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("", path, errno);
    if (S_ISDIR(st.st_mode)) fail("", path, EISDIR);
    std::string data;
    if (S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("", path, errno);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

std::string read_utf8_file(const std::filesystem::path& path) {
    std::string data = read_file(path);
    if (!is_valid_utf8(data))
        throw FileError("'utf-8' codec can't decode the file: invalid UTF-8 in '" + path.string() +
                        "'");
    if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
    return data;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    std::string name = path.filename().string();
    std::random_device random;
    std::filesystem::path temp =
        dir / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random()));

    // Keep the permissions of the file being replaced.
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail("", path, EISDIR);
        mode = st.st_mode & 07777;
    }
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) fail("", path, errno);
    auto discard = [&](int error) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        fail("", path, error);
    };
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            discard(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) discard(errno);
    if (::close(fd.release()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        fail("", path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        fail("", path, error);
    }
}

std::string to_platform_line_ends(std::string_view text) {
#ifdef _WIN32
    return replace_all(text, "\n", "\r\n");
#else
    return std::string(text);
#endif
}

}  // namespace moricca::text
