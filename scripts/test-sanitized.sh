#!/usr/bin/env bash
# Builds a second tree (build-asan/, or $ZV_ASAN_DIR) with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test in it. Any report of either sanitizer fails the run.
# Arguments are passed to ctest (e.g. -R users_).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
dir="${ZV_ASAN_DIR:-build-asan}"
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DZV_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"

supp="$PWD/scripts/sanitizers"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
# The reliability cases run here for what the sanitizers see in many processes at once; the counts
# they prove come from scripts/test-reliability.sh, so fewer rounds do.
export ZV_KILL_ROUNDS="${ZV_KILL_ROUNDS:-10}" ZV_CONCURRENT_SAVES="${ZV_CONCURRENT_SAVES:-100}"
# The sanitizers slow the tests down several times; the time-outs of the tree allow for it, and so does
# Qt Test's own watchdog (300 s for a whole test function, all its data rows together, unless told).
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-1500000}"
# A module opened late (the overview's charts) is found through the program's RUNPATH, but dlopen searches
# the RUNPATH of its caller, and under the sanitizers that is their own interceptor: the library path finds
# it here instead.
modules="$(cd "$dir" && pwd)"
export LD_LIBRARY_PATH="$modules${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The window tests' second run over FreeTDS (tests named *_odbc) would double the longest part of this
# run for the same code paths; the odbc smoke set stays in.
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 1800 -E '_odbc$' "$@"
