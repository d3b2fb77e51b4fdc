// What moricca-cli does with files that are read-only or are not files at all: the
// same refusal for every writer, and no wait on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::run_cli;
using moricca::testing::TempDir;

namespace {

constexpr const char* RULES = "[食費=セブン]\n";
constexpr const char* STATEMENT = "利用日,利用店名,利用金額\n2024/05/01,セブン,500\n";

std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every command that rewrites a file the user has made read-only leaves it as it was,
// says so and names it, and fails.
TEST(ReadOnlyTargets, NoWriterReplacesThem) {
    struct Case {
        const char* name;
        const char* target;  ///< the file made read-only, in the folder
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"learn", "kamoku.txt", {"learn", "--account", "雑費", "ローソン"}},
        {"export -o", "out.csv", {"export", "sheet", "statement.csv", "-o", "out.csv"}},
        {"import -o", "out.moricca", {"import", "statement.csv", "-o", "out.moricca"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("kamoku.txt", RULES);
        dir.write("statement.csv", STATEMENT);
        if (std::string(c.target) != "kamoku.txt") dir.write(c.target, "old\n");
        const auto target = dir / c.target;
        const std::string before = bytes_of(target);
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg.ends_with(".csv") || arg.ends_with(".moricca") ? (dir / arg).string()
                                                                              : arg);
        args.insert(args.end(), {"--dir", dir.path().string()});
        auto run = run_cli(args);
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_NE(run.err.find("読み取り専用のファイルなので置き換えません"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.target), std::string::npos) << run.err;
        EXPECT_EQ(bytes_of(target), before);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
}

// kamoku.txt as a pipe with no writer, or as a link to a device that never ends, is
// refused at once instead of holding the command.
TEST(DefinitionFilesThatAreNotFiles, AreRefusedWithoutWaiting) {
    for (const char* kind : {"pipe", "device"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const auto rules = dir / "kamoku.txt";
        if (std::string(kind) == "pipe") {
            ASSERT_EQ(::mkfifo(rules.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", rules);
        }
        dir.write("statement.csv", STATEMENT);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"rules"},
                                                     {"show", (dir / "statement.csv").string()},
                                                     {"learn", "--account", "雑費", "ローソン"}}) {
            SCOPED_TRACE(args[0]);
            std::vector<std::string> full = args;
            full.insert(full.end(), {"--dir", dir.path().string()});
            auto run = run_cli(full);
            EXPECT_NE(run.err.find("通常のファイルではありません"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
