#!/usr/bin/env bash
# One round of fuzzing on the sanitizer build (scripts/sanitize.sh makes it): each
# target runs for SECONDS over a working copy of its corpus with its dictionary, at
# most JOBS targets at a time; then what the round found that adds coverage is merged
# into fuzz/corpus/<target>. Prints, per target, its processor and wall time, its
# executions and how many inputs the merge added. A crash or sanitizer report stops
# the round with the target's log and leaves the artifact in the working folder.
#   scripts/fuzz_round.sh [SECONDS-PER-TARGET] [JOBS]   (defaults 600 and 2)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-sanitize"
seconds=${1:-600}
jobs=${2:-2}

targets=("$build"/fuzz/*_fuzz)
[[ -x ${targets[0]} ]] || { echo "no fuzz targets in $build/fuzz: run scripts/sanitize.sh" >&2; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

work=$(mktemp -d /tmp/moricca-fuzz.XXXXXX)
echo "working folder: $work"

run_one() {
    local target=$1 name
    name=$(basename "$target")
    mkdir -p "$work/$name"
    cp -r "$root/fuzz/corpus/$name/." "$work/$name/"
    local dict=()
    [[ -f "$root/fuzz/dict/$name.dict" ]] && dict=(-dict="$root/fuzz/dict/$name.dict")
    /usr/bin/time -f "%U %S %e" -o "$work/$name.time" \
        "$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 "${dict[@]}" \
        -artifact_prefix="$work/$name-" -print_final_stats=1 "$work/$name" \
        >"$work/$name.out" 2>"$work/$name.log"
}

failed=0
running=0
for target in "${targets[@]}"; do
    run_one "$target" &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done

printf '%-24s %10s %9s %12s %8s\n' target "cpu (min)" "wall (min)" executions added
for target in "${targets[@]}"; do
    name=$(basename "$target")
    if ! grep -q '^stat::number_of_executed_units' "$work/$name.log"; then
        echo "$name stopped:" >&2
        tail -n 60 "$work/$name.log" >&2
        failed=1
        continue
    fi
    read -r user system wall <"$work/$name.time"
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    before=$(find "$root/fuzz/corpus/$name" -type f | wc -l)
    "$target" -merge=1 "$root/fuzz/corpus/$name" "$work/$name" >/dev/null 2>"$work/$name.merge.log"
    after=$(find "$root/fuzz/corpus/$name" -type f | wc -l)
    awk -v n="$name" -v u="$user" -v s="$system" -v w="$wall" -v e="$executions" \
        -v a="$((after - before))" 'BEGIN { printf "%-24s %10.1f %9.1f %12s %8s\n", n, (u + s) / 60, w / 60, e, a }'
done
exit "$failed"
