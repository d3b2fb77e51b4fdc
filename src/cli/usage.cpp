#include "cli/usage.hpp"

#include <array>
#include <iostream>
#include <span>

#include "cli/commands.hpp"
#include "statements/heading.hpp"

namespace moricca::cli {

namespace {

// A line that starts with a space continues the line above it.
struct CommandUsage {
    std::string_view name;
    std::span<const std::string_view> lines;
    bool takes_layout = false;
};

constexpr std::string_view IMPORT[] = {
    "import FILE... [--dir DIR] [--duplicates skip|add] [-o PROJECT] [LAYOUT]"};
constexpr std::string_view SHOW[] = {
    "show INPUT [--dataset NAME] [--sort INDEX [--desc]] [LAYOUT] [--dir DIR]"};
constexpr std::string_view INSPECT[] = {"inspect FILE [LAYOUT] [--dir DIR]"};
constexpr std::string_view RULES[] = {"rules [--dir DIR]"};
constexpr std::string_view PROMPT[] = {"prompt INPUT [--dataset NAME] [--dir DIR]"};
constexpr std::string_view AI[] = {
    "ai INPUT --model MODEL|local [--base-url URL] [--batch-size N]",
    "               [--dataset NAME] [--approve-all [--approve-new-accounts]]",
    "               [--forget-declined] [--dir DIR]", "ai --forget-declined [--dir DIR]"};
constexpr std::string_view MERGE[] = {"merge INPUT... [-o PROJECT] [--dir DIR]"};
constexpr std::string_view TIDY[] = {"tidy [--dir DIR]"};
constexpr std::string_view EXPORT[] = {
    "export sheet|columns|summary INPUT [--dataset NAME] [--columns LIST] [-o OUT] [--dir DIR]",
    "export journal INPUT --format yayoi|mf|freee|hledger --counter ACCOUNT",
    "               [--dataset NAME] [--with NAME=ACCOUNT,...] [--unclassified skip|ACCOUNT]",
    "               [--year YYYY] [--private-share] [--allow-skipped] [--split] [-o OUT]",
    "               [--dir DIR]"};
constexpr std::string_view YEAR[] = {
    "year INPUT... --year YYYY [--format csv|json] [-o FILE] [--dir DIR]"};
constexpr std::string_view SUGGEST[] = {"suggest INPUT [--dataset NAME] [--dir DIR]"};
constexpr std::string_view LEARN[] = {"learn --account NAME FRAGMENT... [--force] [--dir DIR]"};
constexpr std::string_view HELP[] = {"help [COMMAND]", "--help | -h | --version"};

constexpr std::array<CommandUsage, 13> COMMANDS = {{
    {"import", IMPORT, true},
    {"show", SHOW, true},
    {"inspect", INSPECT, true},
    {"rules", RULES},
    {"prompt", PROMPT},
    {"ai", AI},
    {"merge", MERGE},
    {"tidy", TIDY},
    {"export", EXPORT},
    {"year", YEAR},
    {"suggest", SUGGEST},
    {"learn", LEARN},
    {"help", HELP},
}};

// The layout options, with what N means and the roles a column may have.
std::string layout_text() {
    std::string text =
        "LAYOUT: [--heading-line N] [--no-heading --columns ROLE,...] [--encoding NAME]\n"
        "        [--separator tab|comma] [--trailing-lines N]\n"
        "        --heading-line: the heading's line, or with --no-heading the first row's line\n"
        "        ROLE:";
    for (std::string_view role : statements::ROLES) {
        text += ' ';
        text += role;
    }
    return text + "\n";
}

const CommandUsage* find(std::string_view name) {
    for (const CommandUsage& command : COMMANDS)
        if (command.name == name) return &command;
    return nullptr;
}

// The command the running invocation is for; empty before one is known.
std::string running_command;

}  // namespace

bool is_command(std::string_view name) { return find(name) != nullptr; }

std::string usage_text(std::string_view command) {
    const CommandUsage* only = find(command);
    std::string text;
    bool layout = false;
    for (const CommandUsage& usage : COMMANDS) {
        if (only && only != &usage) continue;
        for (std::string_view line : usage.lines) {
            text += text.empty() ? "usage: " : "       ";
            if (!line.starts_with(' ')) text += "moricca-cli ";
            text += line;
            text += '\n';
        }
        layout = layout || usage.takes_layout;
    }
    if (layout) text += layout_text();
    return text;
}

void set_usage_command(std::string_view command) { running_command = std::string(command); }

int usage_error(const std::string& message) {
    std::cerr << "moricca-cli: " << message << "\n" << usage_text(running_command) << std::flush;
    return EXIT_USAGE;
}

}  // namespace moricca::cli
