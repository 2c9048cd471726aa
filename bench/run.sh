#!/usr/bin/env bash
# Every benchmark of the project side by side with the tool a user would otherwise pick, one table:
# figure, ours, peer, ratio (ours : peer), peak memory of each. Times are medians of several runs.
#   bench/run.sh            the scale demo: 20,000 users, 200,000 employees, 1,000,000 audit rows
#   bench/run.sh --quick    a tenth of that, fewer runs: to try the script
#   RUNS=N bench/run.sh     N runs per figure instead of 5 (3 quick); four times N for the figures of
#                           a fraction of a second
# The demo is made once into bench/.data/<size>/ and kept. Needs hyperfine, sqlite3, /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="$root/${ZV_BUILD_DIR:-build}"
users=20000 employees=200000 audit=1000000 runs=5 filterRows=200000 inserts=5000
if [ "${1:-}" = "--quick" ]; then
  users=2000 employees=20000 audit=100000 runs=3 filterRows=20000 inserts=500
fi
runs=${RUNS:-$runs}
app="$build/zeviroveraze"
bench="$build/bench/bench_scale"
insertsBench="$build/bench/bench_inserts"
minimal="$build/bench/bench_minimal_window"
for f in "$app" "$bench" "$insertsBench" "$minimal"; do
  [ -x "$f" ] || { echo "missing $f: run ./scripts/build.sh first" >&2; exit 1; }
done
for t in hyperfine sqlite3 python3; do
  command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 1; }
export TZ=${TZ:-:/etc/localtime} QT_QPA_PLATFORM=offscreen

cache="$root/bench/.data/u${users}-e${employees}-a${audit}"
demo="$cache/demo"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ ! -f "$demo/config.ini" ]; then
  echo "making the demo once into $demo ..." >&2
  rm -rf "$cache" && mkdir -p "$cache"
  "$app" --demo "$demo" --users "$users" --employees "$employees" --audit "$audit" >&2
fi
db=$(ls "$demo"/data/*.sqlite | xargs -n1 basename | sed 's/\.sqlite$//' | while read -r n; do
  [ "$(sqlite3 "$demo/data/$n.sqlite" "select count(*) from sqlite_master where name='bitacora'")" = 1 ] && echo "$n"
done | head -1)
dbfile="$demo/data/$db.sqlite"

# The demo generator's peer imports the same rows: every table of every database, exported once in
# sqlite3's ascii mode (no quoting to trip on), into tables and indexes of the same shape.
if [ ! -d "$cache/import" ]; then
  echo "exporting the demo's rows for the import peer ..." >&2
  mkdir -p "$cache/import"
  for f in "$demo"/data/*.sqlite; do
    n=$(basename "$f" .sqlite)
    script="$cache/import/$n.sql"
    # The suite collation lives in the program; the shell gets its nearest built-in one.
    sqlite3 "$f" "select replace(sql, 'COLLATE SUITE', 'COLLATE NOCASE') || ';' from sqlite_master where type = 'table' and name not like 'sqlite_%' and sql is not null" >"$script"
    echo ".mode ascii" >>"$script"
    for t in $(sqlite3 "$f" "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'"); do
      sqlite3 -ascii "$f" "select * from \"$t\"" >"$cache/import/$n.$t.rows"
      echo ".import '$cache/import/$n.$t.rows' $t" >>"$script"
    done
    sqlite3 "$f" "select replace(sql, 'COLLATE SUITE', 'COLLATE NOCASE') || ';' from sqlite_master where type = 'index' and sql is not null" >>"$script"
  done
  # The inserts' peer writes to the same rows and indexes, imported by the shell.
  sqlite3 "$cache/peer.sqlite" <"$cache/import/$db.sql"
fi

median() { # hyperfine's JSON -> median seconds of command $2
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}
cpu() { # hyperfine's JSON -> mean CPU seconds (user + system) of command $2
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]; print(r["user"]+r["system"])' "$1" "$2"
}
peak() { # peak resident memory of one run, MiB
  /usr/bin/time -f %M -o "$work/rss" bash -c "$1" >/dev/null 2>&1 || true
  awk '{printf "%.1f", $1 / 1024}' "$work/rss"
}
rows=()
add() { rows+=("$1|$2|$3|$4|$5|$6|$7|$8"); }
compare() { # figure, goal, our command line, peer command line [, prepare]: each run by bash
  local figure=$1 goal=$2 prepare=${5:-true}
  # Figures of a fraction of a second swing most on a shared machine: they get four times the runs.
  local n=$runs
  [ "${FAST:-0}" = 1 ] && n=$((runs * 4))
  local ours="$work/ours.sh" peer="$work/peer.sh"
  printf '%s\n' "$3" >"$ours"
  printf '%s\n' "$4" >"$peer"
  echo "measuring: $figure" >&2
  hyperfine -N --style none --warmup 1 --runs "$n" --prepare "$prepare" --export-json "$work/h.json" \
    "bash $ours" "bash $peer" >/dev/null
  local a b
  a=$(median "$work/h.json" 0) b=$(median "$work/h.json" 1)
  bash -c "$prepare"
  local ma mb
  ma=$(peak "bash $ours")
  bash -c "$prepare"
  mb=$(peak "bash $peer")
  local ca cb
  ca=$(cpu "$work/h.json" 0) cb=$(cpu "$work/h.json" 1)
  add "$figure" "$(printf '%.3f s' "$a")" "$(printf '%.3f s' "$b")" \
    "$(python3 -c "print(f'{$a/$b:.2f}')")" "$(python3 -c "print(f'{$ca:.3f} : {$cb:.3f} = {$ca/max($cb,1e-3):.2f}')")" \
    "$ma" "$mb" "$goal"
}

out="$work/out.tsv"
cd "$demo"

compare "--sql select * from bitacora > file ($audit rows)" "<= 1.5; <= 50 MiB" \
  "\"$app\" --sql 'select * from bitacora' > $out" \
  "sqlite3 -tabs \"$dbfile\" 'select * from bitacora' > $out"

# The procedure's own SELECT; the suite collation lives in the program, so the shell compares and sorts with NOCASE.
today=$(date +%Y-%m-%d)
lista="SELECT u.usuario, u.descripcion, u.expiracion, u.email, CASE WHEN u.activo = 0 THEN 'Desactivado' WHEN u.expiracion COLLATE NOCASE < '$today' THEN 'Expirado' ELSE ifnull(u.motivoCambio, '') END, CASE WHEN u.bloqueadoPorIntentos COLLATE NOCASE = '1' THEN 'Si' ELSE 'No' END, CASE WHEN (u.activo <> 0 AND (u.expiracion IS NULL OR u.expiracion COLLATE NOCASE >= '$today')) THEN 'Si' ELSE 'No' END FROM usuarios u ORDER BY u.usuario COLLATE NOCASE;"
printf '%s\n' "$lista" >"$work/lista.sql"
FAST=1 compare "exec usuariosListaInicial '',0 ($users users)" "<= 2" \
  "\"$app\" --sql \"exec usuariosListaInicial '',0\" > $out" \
  "sqlite3 -tabs \"$dbfile\" < $work/lista.sql > $out"

# The grid's peak memory against the rows' own size as tab-separated text.
bitacora="exec reporteBitacoraPorFecha 0,'19000101','29991231'"
echo "measuring: Bitacora por Fecha into the grid" >&2
"$app" --sql "$bitacora" >"$work/bitacora.tsv"
text=$(stat -c %s "$work/bitacora.tsv")
gridPeak=$(peak "\"$bench\" grid \"$bitacora\"")
add "Bitacora por Fecha into the grid ($audit rows): peak vs text size" "-" "-" \
  "$(python3 -c "print(f'{$gridPeak*1048576/$text:.2f}')")" "-" "$gridPeak" \
  "$(awk -v t="$text" 'BEGIN{printf "%.1f (text)", t/1048576}')" "<= 2 x text"

echo "measuring: grid filter" >&2
read -r fo fp shown kept < <("$bench" filter "$filterRows" 2>/dev/null | tail -1)
[ "$shown" = "$kept" ] || echo "warning: the grid shows $shown rows, the plain scan keeps $kept" >&2
add "grid filter, one keystroke ($filterRows rows; in-process medians)" "$fo ms" "$fp ms" \
  "$(python3 -c "print(f'{$fo/$fp:.2f}')")" "-" "-" "-" "<= 3"

"$insertsBench" script "$inserts" >"$work/inserts.sql"
FAST=1 compare "$inserts inserts through DataSource, one transaction" "<= 3" \
  "\"$insertsBench\" $inserts" \
  "sqlite3 \"$cache/peer.sqlite\" < $work/inserts.sql"

compare "demo generator ($audit audit rows)" "<= 3" \
  "\"$app\" --demo $work/gen --users $users --employees $employees --audit $audit" \
  "mkdir -p $work/imp && for s in $cache/import/*.sql; do sqlite3 $work/imp/\$(basename \$s .sql).sqlite < \$s; done" \
  "rm -rf $work/gen $work/imp"

FAST=1 compare "start to log-in window shown (offscreen)" "<= 1.5" "\"$bench\" login" "\"$minimal\""

cd "$root"
printf '\nmachine: %s cores, load average %s (shared: other builds may run alongside)\n\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
# Wall times suffer most from a busy machine; the CPU seconds (user + system, mean of the runs) less.
printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' figure "ours (median)" "peer (median)" "ratio" \
  "CPU s ours : peer = ratio" "ours peak MiB" "peer peak MiB" goal
printf '|---|---|---|---|---|---|---|---|\n'
for r in "${rows[@]}"; do
  IFS='|' read -r a b c d e f g h <<<"$r"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$a" "$b" "$c" "$d" "$e" "$f" "$g" "$h"
done
