#!/usr/bin/env bash
# Start-up to the log-in window painted, as bench/run.sh times it (bench/xwait under Xvfb, processor time
# of the program when the window is found painted), with more runs and the programs taken in turn so
# that a shared machine's load falls on each alike:
#   bench/startup.sh DEMO_DIR [RUNS] [OTHER_PROGRAM]
# prints the medians of the program (warm and empty picture cache), of bench_minimal_window (a dialog
# with a label) and, given OTHER_PROGRAM (an earlier build, say), of that one too; and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/${ZV_BUILD_DIR:-build}"
demo=$(cd "${1:?usage: bench/startup.sh DEMO_DIR [RUNS] [OTHER_PROGRAM]}" && pwd)
runs=${2:-24}
other=${3:-}
app="$build/zeviroveraze" peer="$build/bench/bench_minimal_window" xwait="$build/bench/xwait"
for f in "$app" "$peer" "$xwait"; do
  [ -x "$f" ] || { echo "missing $f: run ./scripts/build.sh first" >&2; exit 1; }
done
work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display XDG_RUNTIME_DIR="$work/xdg" QT_QPA_PLATFORM=xcb TZ=${TZ:-:/etc/localtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$work/warm"
title="Administración de Usuarios"
cd "$demo"
cpu() { # cache folder, program -> processor ms
  XDG_CACHE_HOME="$1" "$xwait" start "$title" -- "$2" | cut -d' ' -f2
}
cold() { rm -rf "$work/cold" && mkdir -p "$work/cold" && cpu "$work/cold" "$1"; }
cpu "$work/warm" "$app" >/dev/null
for _ in $(seq "$runs"); do
  line="$(cpu "$work/warm" "$app") $(cpu "$work/warm" "$peer") $(cold "$app")"
  [ -n "$other" ] && line="$line $(cpu "$work/warm" "$other") $(cold "$other")"
  echo "$line"
done | python3 -c '
import statistics as s, sys
rows = [l.split() for l in sys.stdin if l.strip()]
m = [s.median(float(r[i]) for r in rows) for i in range(len(rows[0]))]
print("runs %d, processor ms (medians)" % len(rows))
print("program:  warm %.1f, empty cache %.1f" % (m[0], m[2]))
print("peer:     %.1f (dialog with a label)" % m[1])
print("ratio:    warm %.2f : 1, empty cache %.2f : 1 (goal 1.5)" % (m[0] / m[1], m[2] / m[1]))
if len(m) > 3:
    print("other:    warm %.1f, empty cache %.1f; ratio %.2f : 1, %.2f : 1" % (m[3], m[4], m[3] / m[1], m[4] / m[1]))
'
printf 'machine: %s cores, load average %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
