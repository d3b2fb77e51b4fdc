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
          libgtest-dev python3 clang-format xvfb xauth fonts-noto-cjk fonts-noto-color-emoji fonts-liberation2)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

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
