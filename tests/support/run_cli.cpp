/*
 * Runs the command-line program with the given arguments, waits for it to end and returns its exit
 * code with what it wrote to each output stream.
 */
#include "support/run_cli.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/scripted_dialogs.hpp"

extern char** environ;

namespace moricca::testing {

CliResult run_cli(const std::vector<std::string>& args) {
    TempDir capture;
    auto out_path = capture / "stdout";
    auto err_path = capture / "stderr";
    std::vector<std::string> words{MORICCA_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into `words`, which must not change until the spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading stdin gives end of file at once, so the program cannot wait on a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files, unlike pipes, need no reader while the program runs, so long output cannot block it.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start moricca-cli");
    int status = 0;
    waitpid(pid, &status, 0);

    CliResult result;
    // A program ended by a signal gives -1, which no real exit code (0 to 255) can equal.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    return result;
}

}  // namespace moricca::testing
