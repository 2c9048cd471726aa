#!/usr/bin/env bash
# Configures (once) and builds into build/ (or $ZV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${ZV_BUILD_DIR:-build}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${ZV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
