#include "text/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scripted_dialogs.hpp"

using moricca::testing::TempDir;
using moricca::text::FileError;
using moricca::text::PieceWriter;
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

// A file made read-only stays as it was, also behind a link and also for the
// super-user when no one has a write bit; the refusal names the file.
TEST_F(WriteFileAtomic, LeavesReadOnlyFilesAsTheyAre) {
    for (mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        const fs::path path = dir.write("kamoku.txt", "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        fs::remove(dir / "link");
        fs::create_symlink("kamoku.txt", dir / "link");
        for (const char* name : {"kamoku.txt", "link"}) {
            try {
                write_file_atomic(dir / name, "new");
                ADD_FAILURE() << name << " replaced";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), FileError::Kind::read_only);
                EXPECT_EQ(e.path(), dir / name);
            }
        }
        EXPECT_EQ(read_file(path), "old");
        EXPECT_EQ(mode_of(path), mode);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kamoku.txt", "link"}));
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
}

// Definition files are never anything but files: a pipe with no writer, a device
// that never ends and a folder are refused at once; a file reads as read_file does.
TEST_F(WriteFileAtomic, DefinitionReadsRefusePipesDevicesAndFolders) {
    using moricca::text::read_regular_file;
    using moricca::text::read_utf8_regular_file;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    for (const char* name : {"fifo", "zero", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(read_regular_file(dir / name), FileError);
        EXPECT_THROW(read_utf8_regular_file(dir / name), FileError);
    }
    EXPECT_THROW(read_regular_file(dir / "missing"), FileError);
    const fs::path file = dir.write("kamoku.txt", "\xEF\xBB\xBF[食費]\r\n");
    EXPECT_EQ(read_regular_file(file), read_file(file));
    EXPECT_EQ(read_utf8_regular_file(file), "[食費]\r\n");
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

// Pieces of every size, the empty one and ones larger than the usual buffer among
// them, arrive in order and whole, however the writing thread keeps pace.
TEST_F(WriteFileAtomic, WritesPiecesInTheOrderTheyArePassedOn) {
    const fs::path path = dir.write("project.moricca", "old");
    std::string expected;
    write_file_atomic(path, [&](PieceWriter& pieces) {
        for (std::size_t i = 0; i < 300; ++i) {
            std::string& buffer = pieces.buffer();
            EXPECT_TRUE(buffer.empty());
            std::size_t size = i % 7 == 0 ? 0 : i % 50 == 1 ? (std::size_t{3} << 20) + i : i * 37;
            buffer.assign(size, static_cast<char>('a' + i % 26));
            expected += buffer;
            pieces.pass_on();
        }
        pieces.buffer() = "end";
        expected += "end";
    });
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"project.moricca"}));
}

// A producer that gives up, or a piece the disk refuses, leaves the old file as it
// was and no temporary file.
TEST_F(WriteFileAtomic, AFailedPieceOrProducerLeavesTheOldFile) {
    const fs::path path = dir.write("project.moricca", "old");
    EXPECT_THROW(write_file_atomic(path,
                                   [](PieceWriter& pieces) {
                                       pieces.buffer() = "half";
                                       pieces.pass_on();
                                       throw std::runtime_error("given up");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"project.moricca"}));

    // Files of more than 1 MiB are refused (EFBIG) while the limit is set.
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::size_t passed = 0;
    EXPECT_THROW(write_file_atomic(path,
                                   [&](PieceWriter& pieces) {
                                       for (; passed < 1000; ++passed) {
                                           pieces.buffer().assign(64 << 10, 'x');
                                           pieces.pass_on();
                                       }
                                   }),
                 FileError);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_LT(passed, 1000u) << "the producer was stopped at the failure";
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"project.moricca"}));
}

}  // namespace

namespace {

// What the writer's sync and rename steps were given, in order: "sync F (N bytes)" for
// a file, "sync folder D" for a folder, "rename A -> B".
std::vector<std::string>& sync_events() {
    static std::vector<std::string> events;
    return events;
}

int recording_sync(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    const fs::path where = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
    if (S_ISDIR(st.st_mode))
        sync_events().push_back("sync folder " + where.string());
    else
        sync_events().push_back("sync " + where.filename().string() + " (" +
                                std::to_string(st.st_size) + " bytes)");
    return ::fsync(fd);
}

int recording_rename(const char* from, const char* to) {
    sync_events().push_back("rename " + fs::path(from).filename().string() + " -> " +
                            fs::path(to).filename().string());
    return ::rename(from, to);
}

}  // namespace

// The written file reaches the disk whole before it is renamed over the target, and
// the folder holding the new name after, for a whole content and one made in pieces.
TEST_F(WriteFileAtomic, SyncsTheFileBeforeTheRenameAndItsFolderAfter) {
    const fs::path path = dir.write("kamoku.txt", "old");
    const std::string content(100'000, 'x');
    const std::function<void()> writes[] = {
        [&] { write_file_atomic(path, content); },
        [&] {
            write_file_atomic(path, [&](PieceWriter& out) {
                for (int i = 0; i < 10; ++i) {
                    out.buffer().assign(10'000, 'x');
                    out.pass_on();
                }
            });
        },
    };
    for (const auto& write : writes) {
        sync_events().clear();
        auto previous_sync = moricca::text::detail::set_sync_for_testing(recording_sync);
        auto previous_rename = moricca::text::detail::set_rename_for_testing(recording_rename);
        write();
        moricca::text::detail::set_sync_for_testing(previous_sync);
        moricca::text::detail::set_rename_for_testing(previous_rename);

        const std::vector<std::string>& events = sync_events();
        ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
        const std::string temp = events[1].substr(7, events[1].find(" -> ") - 7);
        EXPECT_EQ(events[0], "sync " + temp + " (100000 bytes)");
        EXPECT_EQ(events[1], "rename " + temp + " -> kamoku.txt");
        EXPECT_EQ(events[2], "sync folder " + fs::canonical(dir.path()).string());
        EXPECT_EQ(read_file(path), content);
    }
}
