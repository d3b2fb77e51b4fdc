#!/usr/bin/env bash
# Installs what is missing on Debian 12, builds, then starts the window ("run")
# or runs every test ("test"). Works as root and through sudo.
set -euo pipefail

mode=${1:-}
if [[ "$mode" != run && "$mode" != test ]]; then
    echo "usage: scripts/moricca.sh run|test" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(g++ cmake ninja-build qt6-base-dev qt6-charts-dev qt6-translations-l10n libgl-dev
          nlohmann-json3-dev libicu-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates
          libgtest-dev python3 clang-format xvfb xauth fonts-noto-cjk fonts-noto-color-emoji fonts-liberation2
          hledger)
bash "$root/scripts/install_missing.sh" "${packages[@]}"

werror=OFF
if [[ -n "${CI:-}" ]]; then werror=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DMORICCA_WERROR="$werror" >/dev/null
cmake --build "$build"

if [[ "$mode" == test ]]; then
    exec ctest --test-dir "$build" --output-on-failure -j 2
fi

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display found: start it under a virtual display with 'xvfb-run -a scripts/moricca.sh run'." >&2
    exit 1
fi
exec "$build/moricca"
