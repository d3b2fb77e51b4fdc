#include "text/open_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace moricca::text {

OpenFile::OpenFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ >= 0 && ::fstat(fd_, &status_) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace moricca::text
