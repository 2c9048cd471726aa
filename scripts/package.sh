#!/usr/bin/env bash
# Builds the Debian package of the program into build/package/ (or $ZV_BUILD_DIR/package/) and prints
# its path. Dependencies come from dpkg-shlibdeps; tdsodbc is recommended.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2
dir="${ZV_BUILD_DIR:-build}"
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${ZV_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
fi
# Only what the package holds: a fresh clone need not compile the tests first.
cmake --build "$dir" --target zeviroveraze zv_manpage -- -j"$(nproc)" >&2
rm -rf "$dir/package"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/package" >&2
deb=$(ls "$dir"/package/*.deb)
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
