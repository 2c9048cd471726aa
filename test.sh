#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The long reliability cases (label "reliability") run in scripts/test-reliability.sh.
ctest --test-dir "${ZV_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" -LE reliability "$@"
