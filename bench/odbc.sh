#!/usr/bin/env bash
# The users list and the audit log of the scale demo through FreeTDS from the test front-end
# (tests/tds/frontend on the demo's databases): the program's query object over its OdbcEngine
# (build/bench/bench_odbc) against unixODBC's own isql on the same statement and the same driver, both
# writing the rows as tab-separated text. Medians of several runs, peak memory of one, and the ratio.
#   bench/odbc.sh           the scale demo of bench/run.sh (20,000 users, 1,000,000 audit rows)
#   bench/odbc.sh --quick   a tenth of that
#   RUNS=N bench/odbc.sh    N runs per figure instead of 5
# The front-end answers both, so its own time (the embedded engine, the wire) is in both figures: the
# difference is the client's. Needs isql (unixODBC), FreeTDS's ODBC driver, /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="$root/${ZV_BUILD_DIR:-build}"
users=20000 employees=200000 audit=1000000 runs=5
if [ "${1:-}" = "--quick" ]; then
  users=2000 employees=20000 audit=100000 runs=3
fi
runs=${RUNS:-$runs}
app="$build/zeviroveraze" ours="$build/bench/bench_odbc" frontend="$build/tests/tds_frontend"
for f in "$app" "$ours" "$frontend"; do
  [ -x "$f" ] || { echo "missing $f: run ./scripts/build.sh first" >&2; exit 1; }
done
command -v isql >/dev/null || { echo "missing isql (unixODBC)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen TZ=${TZ:-:/etc/localtime}

cache="$root/bench/.data/u${users}-e${employees}-a${audit}"
demo="$cache/demo"
if [ ! -f "$demo/config.ini" ]; then
  echo "making the demo once into $demo ..." >&2
  rm -rf "$cache" && mkdir -p "$cache"
  "$app" --demo "$demo" --users "$users" --employees "$employees" --audit "$audit" >&2
fi
db=$(sed -n 's/^BD=//p' "$demo/config.ini" | tr -d '\r' | head -1)

work="$(mktemp -d)"
login=zvbench password='Bench#2025'
# The front-end ends when its standard input closes: this script holds it on descriptor 3.
mkfifo "$work/in"
"$frontend" "$demo/data" "$login" "$password" <"$work/in" >"$work/port" &
pid=$!
exec 3>"$work/in"
cleanup() {
  exec 3>&- || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do grep -q '^PORT ' "$work/port" && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/port")
[ -n "$port" ] || { echo "the front-end did not start" >&2; exit 1; }

# Both clients on FreeTDS 7.4 with this script's own settings, nothing of the machine's.
printf '[global]\n\ttds version = 7.4\n' >"$work/freetds.conf"
printf '[zvbench]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%s\nDatabase=%s\nTDS_Version=7.4\nClientCharset=UTF-8\n' \
  "$port" "$db" >"$work/odbc.ini"
export FREETDSCONF="$work/freetds.conf" ODBCINI="$work/odbc.ini"

median_of() { # command line, runs -> "wall cpu": medians in seconds of the wall time and of the
  # client's own processor time (user + system), which leaves out the front-end both clients share
  : >"$work/times"
  for _ in $(seq "$2"); do
    /usr/bin/time -f '%e %U %S' -o "$work/one" bash -c "$1" >/dev/null
    awk '{print $1, $2 + $3}' "$work/one" >>"$work/times"
  done
  python3 -c 'import statistics,sys; r=[l.split() for l in open(sys.argv[1])]; print(f"{statistics.median(float(a) for a,_ in r):.3f} {statistics.median(float(b) for _,b in r):.3f}")' "$work/times"
}
peak() { # peak resident memory of one run, MiB
  /usr/bin/time -f %M -o "$work/rss" bash -c "$1" >/dev/null 2>&1 || true
  awk '{printf "%.1f", $1 / 1024}' "$work/rss"
}
rows=()
compare() { # figure, statement
  local figure=$1 statement=$2
  printf '%s\n' "$statement" >"$work/statement.sql"
  local ourCmd="\"$ours\" 127.0.0.1,$port \"$db\" $login '$password' \"\$(cat $work/statement.sql)\" > $work/ours.tsv"
  local peerCmd="isql zvbench $login '$password' -b -e -x0x09 < $work/statement.sql > $work/peer.tsv"
  echo "measuring: $figure" >&2
  bash -c "$ourCmd" && bash -c "$peerCmd" # warm-up, and the rows each wrote
  local n1 n2
  n1=$(wc -l <"$work/ours.tsv") n2=$(grep -c . "$work/peer.tsv" || true)
  [ "$n1" = "$n2" ] || echo "warning: ours wrote $n1 lines, isql $n2" >&2
  local a b ca cb
  read -r a ca < <(median_of "$ourCmd" "$runs")
  read -r b cb < <(median_of "$peerCmd" "$runs")
  rows+=("$figure ($n1 rows)|$a s|$b s|$(python3 -c "print(f'{$a/$b:.2f}')")|$ca : $cb = $(python3 -c "print(f'{$ca/max($cb,1e-3):.2f}')")|$(peak "$ourCmd")|$(peak "$peerCmd")")
}

compare "users list: exec usuariosListaInicial" "exec usuariosListaInicial '',0"
compare "audit log: exec reporteBitacoraPorFecha" "exec reporteBitacoraPorFecha 0,'19000101','29991231'"

printf '\nmachine: %s cores, load average %s (shared: other builds may run alongside)\n\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
# The wall times hold the front-end's work (the same for both); the client's CPU seconds do not.
printf '| figure | ours (median) | isql (median) | ratio | client CPU s ours : isql = ratio | ours peak MiB | isql peak MiB |\n|---|---|---|---|---|---|---|\n'
for r in "${rows[@]}"; do
  IFS='|' read -r a b c d e f g <<<"$r"
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$a" "$b" "$c" "$d" "$e" "$f" "$g"
done
