#include "text/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_dialogs.hpp"

using moricca::testing::TempDir;
using moricca::text::FileError;
using moricca::text::read_file;
using moricca::text::write_file_atomic;
namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the process umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

class WriteFileAtomic : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(WriteFileAtomic, WritesThroughSymbolicLinksAndKeepsTheLinks) {
    fs::create_directory(dir / "real");
    const fs::path target = dir.write("real/kamoku.txt", "old");
    fs::create_symlink("real/kamoku.txt", dir / "relative");
    fs::create_symlink(target, dir / "absolute");
    fs::create_symlink("relative", dir / "chain");
    fs::create_symlink("real/new.txt", dir / "dangling");

    for (const char* link : {"relative", "absolute", "chain"}) {
        SCOPED_TRACE(link);
        write_file_atomic(dir / link, std::string("via ") + link);
        EXPECT_EQ(read_file(target), std::string("via ") + link);
        EXPECT_TRUE(fs::is_symlink(dir / link));
    }
    EXPECT_EQ(fs::read_symlink(dir / "chain"), "relative");

    write_file_atomic(dir / "dangling", "created");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(read_file(dir / "real/new.txt"), "created");
    EXPECT_EQ(names_in(dir / "real"), (std::vector<std::string>{"kamoku.txt", "new.txt"}));
}

TEST_F(WriteFileAtomic, RefusesTargetsThatAreNotRegularFiles) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/null", dir / "device");
    fs::create_symlink("folder", dir / "folder-link");

    for (const char* name : {"fifo", "folder", "device", "folder-link"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(write_file_atomic(dir / name, "text"), FileError);
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir / "device"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"device", "fifo", "folder", "folder-link"}));
}

TEST_F(WriteFileAtomic, KeepsThePermissionsOfTheFileItReplaces) {
    Umask umask(022);
    for (mode_t mode : {0600, 0640, 0666, 0755}) {
        SCOPED_TRACE(mode);
        const fs::path path = dir.write("rules.txt", "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        write_file_atomic(path, "new");
        EXPECT_EQ(mode_of(path), mode);
        EXPECT_EQ(read_file(path), "new");
    }
}

TEST_F(WriteFileAtomic, NewFilesGetTheUsualModeUnderTheUmask) {
    for (mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        Umask umask(mask);
        const fs::path path = dir / ("new-" + std::to_string(mask));
        write_file_atomic(path, "x");
        EXPECT_EQ(mode_of(path), 0666 & ~mask);
    }
}

TEST_F(WriteFileAtomic, KeepsTheOwnerWhereItMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process can give files away";
    const fs::path path = dir.write("project.moricca", "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    write_file_atomic(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
}

int failing_rename(const char*, const char*) {
    errno = EBUSY;
    return -1;
}

TEST_F(WriteFileAtomic, AFailedRenameLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path path = dir.write("kamoku.txt", "old");
    auto previous = moricca::text::detail::set_rename_for_testing(failing_rename);
    EXPECT_THROW(write_file_atomic(path, "new"), FileError);
    moricca::text::detail::set_rename_for_testing(previous);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kamoku.txt"}));
}

}  // namespace
