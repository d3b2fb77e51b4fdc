// The advisory lock beside a file.
#include "text/file_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

namespace moricca::text {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

TEST(FileLock, SecondHolderWaitsThenGivesUpNamingTheFile) {
    TempDir dir;
    const auto file = dir / "kamoku.txt";
    std::optional<FileLock> first(std::in_place, file);
    EXPECT_TRUE(std::filesystem::exists(dir / "kamoku.txt.lock"));
    try {
        FileLock second(file, 100ms);
        FAIL() << "the second lock was granted";
    } catch (const LockTimeout& e) {
        EXPECT_EQ(e.path(), file);
        EXPECT_EQ(e.waited(), 100ms);
    }
    first.reset();
    EXPECT_NO_THROW(FileLock(file, 0ms));
}

TEST(FileLock, ReleasedWithinTheWaitIsTaken) {
    TempDir dir;
    const auto file = dir / "kamoku.txt";
    std::optional<FileLock> first(std::in_place, file);
    std::thread release([&first] {
        std::this_thread::sleep_for(50ms);
        first.reset();
    });
    EXPECT_NO_THROW(FileLock(file, 10s));
    release.join();
}

TEST(FileLock, MissingFolderIsAFileError) {
    TempDir dir;
    EXPECT_THROW(FileLock(dir / "missing" / "kamoku.txt"), FileError);
}

}  // namespace
}  // namespace moricca::text
