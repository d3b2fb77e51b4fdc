// moricca-cli's help, version and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/about.hpp"
#include "support/run_cli.hpp"

using namespace moricca::testing;

namespace {

// The lines of the usage text that name a command ("moricca-cli WORD").
std::vector<std::string> commands_named(const std::string& text) {
    std::vector<std::string> names;
    const std::string marker = "moricca-cli ";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        names.push_back(text.substr(start, text.find_first_of(" \n", start) - start));
    }
    return names;
}

TEST(CliHelp, HelpPrintsTheUsageOnStandardOutput) {
    const CliResult full = run_cli({"--help"});
    ASSERT_EQ(full.exit_code, 0) << full.err;
    EXPECT_TRUE(full.out.starts_with("usage: moricca-cli import FILE...")) << full.out;
    EXPECT_TRUE(full.err.empty());
    for (const char* command : {"show", "inspect", "rules", "prompt", "ai", "merge", "tidy",
                                "export", "suggest", "learn", "help"})
        EXPECT_NE(full.out.find(std::string("moricca-cli ") + command + " "), std::string::npos)
            << command;
    EXPECT_EQ(run_cli({"-h"}).out, full.out);
    EXPECT_EQ(run_cli({"help"}).out, full.out);
}

TEST(CliHelp, HelpForOneCommandShowsOnlyItsLines) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> commands;
        bool layout;
    };
    const Case cases[] = {
        {{"help", "ai"}, {"ai", "ai"}, false},  {{"help", "export"}, {"export", "export"}, false},
        {{"help", "import"}, {"import"}, true}, {{"help", "tidy"}, {"tidy"}, false},
        {{"show", "--help"}, {"show"}, true},   {{"merge", "a.moricca", "-h"}, {"merge"}, false},
    };
    for (const Case& c : cases) {
        const CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 0) << c.args[1];
        EXPECT_TRUE(result.out.starts_with("usage: moricca-cli ")) << result.out;
        EXPECT_EQ(commands_named(result.out), c.commands) << result.out;
        EXPECT_EQ(result.out.find("LAYOUT:") != std::string::npos, c.layout) << result.out;
    }
    // The layout lines say what N means without a heading and name every role.
    const std::string import_help = run_cli({"help", "import"}).out;
    EXPECT_NE(import_help.find("with --no-heading the first row's line"), std::string::npos);
    EXPECT_NE(import_help.find("ROLE: 日付 店名 支払金額 入金金額 符号付き金額 入出金区分 金額 "
                               "日付(年) 日付(月) 日付(日) そのまま\n"),
              std::string::npos)
        << import_help;
    // Continuation lines stay under their command.
    EXPECT_NE(run_cli({"help", "ai"}).out.find("\n                      [--forget-declined]"),
              std::string::npos);
}

TEST(CliHelp, VersionIsTheBuildsVersion) {
    const CliResult result = run_cli({"--version"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "moricca-cli " + std::string(moricca::app::version()) + "\n");
}

TEST(CliHelp, UsageErrorsShowTheCommandsOwnLines) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::vector<std::string> commands;  // empty: every command
    };
    const Case cases[] = {
        {{"tidy", "extra"}, "", {"tidy"}},
        {{"merge"}, "", {"merge"}},
        {{"import", "a.csv", "--bogus"}, "", {"import"}},
        {{"export", "sheet", "a", "--dir"},
         "moricca-cli: --dir needs a folder\n",
         {"export", "export"}},
        {{"help", "frobnicate"}, "moricca-cli: unknown command: frobnicate\n", {"help", "--help"}},
        {{"help", "ai", "tidy"}, "moricca-cli: help takes one command\n", {"help", "--help"}},
        {{"frobnicate"}, "moricca-cli: unknown command: frobnicate\n", {}},
        {{}, "moricca-cli: no command given\n", {}},
    };
    const std::vector<std::string> every = commands_named(run_cli({"--help"}).out);
    for (const Case& c : cases) {
        const CliResult result = run_cli(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(result.exit_code, 2) << shown;
        EXPECT_TRUE(result.out.empty()) << shown;
        if (!c.message.empty()) {
            EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
        }
        EXPECT_EQ(commands_named(result.err.substr(result.err.find("usage:"))),
                  c.commands.empty() ? every : c.commands)
            << result.err;
    }
}

}  // namespace
