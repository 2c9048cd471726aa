#!/usr/bin/env bash
# Configures (once) and builds into build/ (or $ZV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${ZV_BUILD_DIR:-build}"
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  # Several checkouts of the tree share compiled objects when ccache is there; it is optional.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${ZV_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
