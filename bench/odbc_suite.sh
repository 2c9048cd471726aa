#!/usr/bin/env bash
# The window suite's time over FreeTDS (the test front-end, as the odbc label runs it) against on the
# embedded engine: each window, report, app, user, security and domain test executable run both ways one after
# the other, so that both meet the same load; wall time and processor time (user + system, the front-end
# included) summed over the suite, and their ratios. Run after ./scripts/build.sh.
#   bench/odbc_suite.sh [REGEX]   only the test executables whose name matches REGEX
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/${ZV_BUILD_DIR:-build}"
frontend="$build/tests/tds_frontend"
[ -x "$frontend" ] || { echo "missing $frontend: run ./scripts/build.sh first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pattern=${1:-.}
sum() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a + b}'; }
we=0 ce=0 wd=0 cd=0
printf '| test | embedded s (CPU s) | over the driver s (CPU s) | ratio |\n|---|---|---|---|\n'
for t in "$build"/tests/{screens,reports,app,users,security,domain}_tst_*; do
  [ -f "$t" ] && [ -x "$t" ] || continue
  name=$(basename "$t")
  [[ $name =~ $pattern ]] || continue
  (cd "$work" && /usr/bin/time -f '%e %U %S' -o "$work/e" timeout 900 "$t" >/dev/null 2>&1) ||
    echo "warning: $name failed on the engine" >&2
  (cd "$work" && ZV_OVER_DRIVER="$frontend" /usr/bin/time -f '%e %U %S' -o "$work/d" timeout 900 "$t" \
    >/dev/null 2>&1) || echo "warning: $name failed over the driver" >&2
  read -r e1 e2 e3 <"$work/e"
  read -r d1 d2 d3 <"$work/d"
  printf '| %s | %s (%s) | %s (%s) | %s |\n' "$name" "$e1" "$(sum "$e2" "$e3")" "$d1" "$(sum "$d2" "$d3")" \
    "$(awk -v a="$d1" -v b="$e1" 'BEGIN {printf "%.2f", a / (b > 0 ? b : 0.01)}')"
  we=$(sum "$we" "$e1") ce=$(sum "$ce" "$(sum "$e2" "$e3")")
  wd=$(sum "$wd" "$d1") cd=$(sum "$cd" "$(sum "$d2" "$d3")")
done
printf '| **whole suite** | %s (%s) | %s (%s) | %s (CPU %s) |\n' "$we" "$ce" "$wd" "$cd" \
  "$(awk -v a="$wd" -v b="$we" 'BEGIN {printf "%.2f", a / b}')" "$(awk -v a="$cd" -v b="$ce" 'BEGIN {printf "%.2f", a / b}')"
printf '\nmachine: %s cores, load average %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
