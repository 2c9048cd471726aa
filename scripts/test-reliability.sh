#!/usr/bin/env bash
# The long reliability cases ./test.sh leaves out: kill loops against the real program and several
# programs on one database at once. Arguments are passed to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# One at a time: they measure processes racing each other, not each other's load.
ctest --test-dir "${ZV_BUILD_DIR:-build}" --output-on-failure -L reliability "$@"
