#!/usr/bin/env bash
# Builds the core, the CLI and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, in build-sanitize/, without the window), runs the
# tests, then runs each fuzz target for a bounded time over a copy of its seed corpus.
# Any sanitizer report or failed check ends the script with a failure.
#   scripts/sanitize.sh [SECONDS-PER-FUZZ-TARGET]   (default 20)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-sanitize"
seconds=${1:-20}

packages=(clang libclang-rt-14-dev cmake ninja-build nlohmann-json3-dev libicu-dev
          libcurl4-openssl-dev libssl-dev libgtest-dev python3)
bash "$root/scripts/install_missing.sh" "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DMORICCA_GUI=OFF -DMORICCA_SANITIZE=ON -DMORICCA_FUZZ=ON \
    >/dev/null
cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Some tests need a user whom file permissions bind; root is not one. Run the tests
# as an unprivileged user when the script runs as root and one can be made.
runner=()
if [[ $(id -u) -eq 0 ]] && command -v runuser >/dev/null; then
    if id moricca-test >/dev/null 2>&1 || useradd --system --no-create-home moricca-test 2>/dev/null; then
        chown -R moricca-test "$build"
        runner=(runuser -u moricca-test --)
    fi
fi
"${runner[@]}" env HOME=/tmp ctest --test-dir "$build" --output-on-failure -j 2

# Each target starts from its seed corpus (copied, so the repository is not touched).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$build"/fuzz/*_fuzz; do
    name=$(basename "$target")
    mkdir -p "$work/$name"
    cp -r "$root/fuzz/corpus/$name/." "$work/$name/"
    dict=()
    [[ -f "$root/fuzz/dict/$name.dict" ]] && dict=(-dict="$root/fuzz/dict/$name.dict")
    echo "Fuzzing $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
        -artifact_prefix="$work/" -print_final_stats=1 "$work/$name" 2>"$work/$name.log" || {
        tail -n 60 "$work/$name.log" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
