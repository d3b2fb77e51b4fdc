#pragma once
// What the benchmarks share: the clock, medians, this process's peak memory, and
// running a program as a whole process with its time and peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace moricca::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The peak resident memory of this process so far, in MiB.
inline double peak_rss_mib() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Wall-clock and processor time of the fastest of three runs (see best_of_three).
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

/// Processor time of the calling thread so far, in seconds.
inline double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The fastest of three runs of `work`. The machine is shared, so the processor time
/// is the steadier figure.
template <typename Work>
Timing best_of_three(Work work) {
    Timing best;
    for (int run = 0; run < 3; ++run) {
        const auto wall_start = Clock::now();
        const double cpu_start = cpu_seconds();
        work();
        best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
        best.wall = std::min(best.wall, seconds_since(wall_start));
    }
    return best;
}

/// One run of a program: wall time from start to exit, peak resident memory, exit
/// status (-1 when it did not exit normally) and, when asked for, its standard output.
struct ProcessRun {
    double seconds = 0;
    double peak_mib = 0;
    int exit_status = -1;
    std::string output;
};

/// Runs `argv` (argv[0] is looked up in PATH) with standard error discarded and
/// standard output written to `output_file`, or captured into ProcessRun::output when
/// `output_file` is empty. The peak memory is the child's own (wait4), so the caller
/// should hold little memory itself: an exec'd child starts from the caller's peak.
inline ProcessRun run_process(const std::vector<std::string>& argv,
                              const std::string& output_file = {}) {
    ProcessRun run;
    int pipe_fds[2] = {-1, -1};
    const bool capture = output_file.empty();
    if (capture && ::pipe(pipe_fds) != 0) return run;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int out =
            capture ? pipe_fds[1] : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) ::_exit(127);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (capture) {
            ::close(pipe_fds[0]);
            ::close(pipe_fds[1]);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (capture) {
        ::close(pipe_fds[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
    }
    if (child < 0) return run;
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.seconds = seconds_since(start);
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// Katakana the generated shop names and patterns are made of.
inline const std::vector<std::string> KATAKANA = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス",
    "セ", "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ",
    "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ",
    "リ", "ル", "レ", "ロ", "ワ", "ン", "ー", "ガ", "ド", "ブ", "パ"};

/// A word of `min_length` to `max_length` random katakana.
inline std::string random_word(std::mt19937& random, int min_length, int max_length) {
    std::uniform_int_distribution<int> length(min_length, max_length);
    std::uniform_int_distribution<std::size_t> letter(0, KATAKANA.size() - 1);
    std::string word;
    for (int n = length(random); n > 0; --n) word += KATAKANA[letter(random)];
    return word;
}

}  // namespace moricca::bench
