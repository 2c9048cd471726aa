#!/usr/bin/env bash
# Every scale figure of the project as a user meets it, side by side with the tool a user would otherwise
# pick, in one table: figure, ours, peer, ratio (ours : peer), goal, met. Times are medians of several
# runs; where the machine is shared, processor time (user + system) is the figure compared, and said so.
# The window figures run the real program under Xvfb, timed from outside by bench/xwait (X events only).
#   bench/run.sh            the scale demo: 20,000 users, 200,000 employees, 1,000,000 audit rows
#   bench/run.sh --quick    a tenth of that, fewer runs: to try the script
#   RUNS=N bench/run.sh     N runs per figure instead of 5 (3 quick); four times N for the figures of
#                           a fraction of a second
#   SHOTS=DIR bench/run.sh  besides, pictures of the screen at each step of the driven window, in DIR
#                           (ImageMagick's import)
# The demo is made once into bench/.data/<size>/ and kept. What it needs is installed when missing
# (scripts/install-deps.sh --bench: hyperfine, sqlite3, /usr/bin/time, Xvfb, the X headers of
# bench/xwait) and built when missing. The offscreen grid figures come from build/bench/bench_bitacora
# and bench_arraygrid (lines figure<TAB>name<TAB>value<TAB>unit); "Bitacora por Fecha" is driven for real
# under Xvfb by bench/xwait.
set -euo pipefail
[ -z "${SHOTS:-}" ] || SHOTS=$(realpath -m "$SHOTS")
cd "$(dirname "$0")/.."
root=$PWD
build="$root/${ZV_BUILD_DIR:-build}"
users=20000 employees=200000 audit=1000000 runs=5 filterRows=200000 inserts=5000
if [ "${1:-}" = "--quick" ]; then
  users=2000 employees=20000 audit=100000 runs=3 filterRows=20000 inserts=500
fi
runs=${RUNS:-$runs}
app="$build/zeviroveraze"
insertsBench="$build/bench/bench_inserts"
minimal="$build/bench/bench_minimal_window"
xwait="$build/bench/xwait"
overviewBench="$build/bench/bench_overview"
# What is missing is installed and built, as test.sh does: a fresh Debian 12 runs this as it is.
./scripts/install-deps.sh --bench
built() { for f in "$app" "$insertsBench" "$minimal" "$xwait" "$overviewBench"; do [ -x "$f" ] || return 1; done; }
if ! built; then
  ./scripts/build.sh
  # A tree configured before the XTest headers were there looks for them again.
  [ -x "$xwait" ] || { cmake "$build" >/dev/null && cmake --build "$build" --target xwait; }
  built || { echo "the build made no $app, $xwait or the benchmarks" >&2; exit 1; }
fi
for t in hyperfine sqlite3 python3 Xvfb; do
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
# The readers' peer: the same import, never written to.
[ -f "$cache/peer-read.sqlite" ] || sqlite3 "$cache/peer-read.sqlite" <"$cache/import/$db.sql"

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
calc() { python3 -c "print($1)"; }
rows=()
# figure | ours | peer | ratio | goal | met
add() { rows+=("$1|$2|$3|$4|$5|$6"); }
met() { [ "$(calc "1 if $1 else 0")" = 1 ] && echo yes || echo NO; }

compare() { # figure, goal ratio, peak goal MiB (- for none), our command line, peer command line [, prepare]
  local figure=$1 goal=$2 memGoal=$3 prepare=${6:-true}
  # Figures of a fraction of a second swing most on a shared machine: they get four times the runs.
  local n=$runs
  [ "${FAST:-0}" = 1 ] && n=$((runs * 4))
  local ours="$work/ours.sh" peer="$work/peer.sh"
  printf '%s\n' "$4" >"$ours"
  printf '%s\n' "$5" >"$peer"
  echo "measuring: $figure" >&2
  hyperfine -N --style none --warmup 1 --runs "$n" --prepare "$prepare" --export-json "$work/h.json" \
    "bash $ours" "bash $peer" >/dev/null
  local a b ca cb ma mb
  a=$(median "$work/h.json" 0) b=$(median "$work/h.json" 1)
  ca=$(cpu "$work/h.json" 0) cb=$(cpu "$work/h.json" 1)
  bash -c "$prepare"
  ma=$(peak "bash $ours")
  bash -c "$prepare"
  mb=$(peak "bash $peer")
  # The ratio compared is of processor time: on a shared machine the wall clock measures the others too.
  local ratio
  ratio=$(calc "f'{$ca/max($cb,1e-3):.2f}'")
  local ok goalText="CPU <= $goal : 1"
  ok=$(met "$ratio <= $goal")
  if [ "$memGoal" != - ]; then
    goalText="$goalText; peak <= $memGoal MiB"
    [ "$(met "$ma <= $memGoal")" = yes ] || ok=NO
  fi
  add "$figure" "$(printf '%.3f s wall, %.3f s CPU, %s MiB' "$a" "$ca" "$ma")" \
    "$(printf '%.3f s wall, %.3f s CPU, %s MiB' "$b" "$cb" "$mb")" "$ratio" "$goalText" "$ok"
}

out="$work/out.tsv"
cd "$demo"

compare "--sql select * from bitacora > file ($audit rows)" 1.5 50 \
  "\"$app\" --sql 'select * from bitacora' > $out" \
  "sqlite3 -tabs \"$dbfile\" 'select * from bitacora' > $out"

# The procedure's own SELECT for the shell, on its import of the same rows (NOCASE for the suite
# collation, the same indexes): it reads the range in the order of the (fecha, hora) index as we do.
auditSelect="SELECT b.fecha, b.hora, b.funcion, ifnull(f.descripcion, ''), b.descripcion, b.descripcion2, b.descripcion3, b.codigo, b.usuario, ifnull(s.nombre, b.sistema), b.empresa FROM bitacora b LEFT JOIN funciones f ON f.sistema = b.sistema AND f.funcion = b.funcion LEFT JOIN sistema s ON s.sistema = b.sistema WHERE b.fecha >= '1900-01-01' AND b.fecha < '3000-01-01' ORDER BY b.fecha, b.hora;"
printf '%s\n' "$auditSelect" >"$work/audit.sql"
bitacora="exec reporteBitacoraPorFecha 0,'19000101','29991231'"
compare "--sql \"$bitacora\" > file ($audit rows)" 1.25 50 \
  "\"$app\" --sql \"$bitacora\" > $out" \
  "sqlite3 -tabs \"$cache/peer-read.sqlite\" < $work/audit.sql > $out"

# The procedure's own SELECT; the suite collation lives in the program, so the shell compares and sorts with NOCASE.
today=$(date +%Y-%m-%d)
lista="SELECT u.usuario, u.descripcion, u.expiracion, u.email, CASE WHEN u.activo = 0 THEN 'Desactivado' WHEN u.expiracion COLLATE NOCASE < '$today' THEN 'Expirado' ELSE ifnull(u.motivoCambio, '') END, CASE WHEN u.bloqueadoPorIntentos COLLATE NOCASE = '1' THEN 'Si' ELSE 'No' END, CASE WHEN (u.activo <> 0 AND (u.expiracion IS NULL OR u.expiracion COLLATE NOCASE >= '$today')) THEN 'Si' ELSE 'No' END FROM usuarios u ORDER BY u.usuario COLLATE NOCASE;"
printf '%s\n' "$lista" >"$work/lista.sql"
FAST=1 compare "exec usuariosListaInicial '',0 ($users users)" 2 - \
  "\"$app\" --sql \"exec usuariosListaInicial '',0\" > $out" \
  "sqlite3 -tabs \"$dbfile\" < $work/lista.sql > $out"

# The inserts' peer: the shell running the same INSERT statements as one script inside one transaction
# (BEGIN ... COMMIT) on the shell's import of the company database (same rows and indexes, no date
# triggers); ours runs them through DataSource in one transaction, rolled back.
"$insertsBench" script "$inserts" >"$work/inserts.sql"
FAST=1 compare "$inserts inserts through DataSource, one transaction" 3 - \
  "\"$insertsBench\" $inserts" \
  "sqlite3 \"$cache/peer.sqlite\" < $work/inserts.sql"

compare "demo generator ($audit audit rows)" 3 - \
  "\"$app\" --demo $work/gen --users $users --employees $employees --audit $audit" \
  "mkdir -p $work/imp && for s in $cache/import/*.sql; do sqlite3 $work/imp/\$(basename \$s .sql).sqlite < \$s; done" \
  "rm -rf $work/gen $work/imp"

# The grid figures, as bench_bitacora and bench_arraygrid print them (figure<TAB>name<TAB>value<TAB>unit):
# each line is a row, its goal chosen by its name. A line these rules do not know is shown without one.
echo "measuring: the audit rows' text" >&2
"$app" --sql "$bitacora" >"$work/bitacora.tsv"
textMiB=$(python3 -c "import os; print(f'{os.path.getsize(\"$work/bitacora.tsv\")/1048576:.1f}')")
gridGoal() { # name, value, unit -> goal|met
  local f=$1 v=$2 u=$3
  case "$f" in
    *resident_over*) echo "<= 2 x text ($textMiB MiB)|$(met "$v <= 2 * $textMiB")" ;;
    *filter*) echo "<= 100 ms|$(met "$v <= 100")" ;;
    *sort*) echo "<= 300 ms|$(met "$v <= 300")" ;;
    bitacora_load*_wall | bitacora_load*_cpu) echo "<= 2500 ms|$(met "$v <= 2500")" ;;
    *) echo "-|-" ;;
  esac
}
for tool in "bench_bitacora load 4" "bench_arraygrid"; do
  exe="$build/bench/${tool%% *}"
  [ -x "$exe" ] || { add "${tool%% *}" "not built" "-" "-" "-" NO; continue; }
  echo "measuring: $tool" >&2
  # shellcheck disable=SC2086
  "$build/bench/"$tool >"$work/grid.txt" 2>/dev/null || true
  found=0
  while IFS=$'\t' read -r tag figure value unit; do
    [ "$tag" = figure ] && [[ "$value" =~ ^[0-9.]+$ ]] || continue
    [ "$figure" = load_average ] && continue
    found=1
    IFS='|' read -r goal ok <<<"$(gridGoal "$figure" "$value" "$unit")"
    add "$figure" "$value $unit" "-" "-" "$goal" "$ok"
  done <"$work/grid.txt"
  [ "$found" = 1 ] || add "${tool%% *}: prints no figure line (figure<TAB>name<TAB>value<TAB>unit)" "-" "-" "-" "-" NO
done

# The security overview and the first log-in's notice: processor time of each read on the demo.
echo "measuring: security overview" >&2
"$overviewBench" "$demo" "$runs" >"$work/overview.txt"
whole=$(sed -n 's/^whole overview.*(\([0-9.]*\) ms CPU).*/\1/p' "$work/overview.txt")
notice=$(sed -n "s/^the notice's figures.*: \([0-9.]*\) ms CPU.*/\1/p" "$work/overview.txt")
add "Panorama de seguridad, every figure read ($users users)" "$(printf '%.0f ms CPU' "$whole")" "-" "-" \
  "<= 150 ms" "$(met "$whole <= 150")"
add "first log-in of the day: the notice's figures, after the main window is up" \
  "$(printf '%.0f ms CPU' "$notice")" "-" "-" "<= 100 ms (no click notices it)" "$(met "$notice <= 100")"

# Start-up under Xvfb: from the start of the process to the window painted, the shipped program (in the
# demo folder, its log-in window) against a dialog with one label; then the program's first start with an
# empty picture cache. Processor time of the program until painted (it is idle afterwards).
# A display no other server holds (XVFB_DISPLAY=:N to choose), ready once its socket is there.
display=${XVFB_DISPLAY:-}
if [ -z "$display" ]; then
  n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=:$n
fi
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY=$display XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
title="Administración de Usuarios"
starts() { # runs, cache folder (empty: fresh each run), program -> "wall_median cpu_median"
  local n=$1 cacheDir=$2
  shift 2
  for _ in $(seq "$n"); do
    if [ -z "$cacheDir" ]; then
      rm -rf "$work/cache" && mkdir -p "$work/cache"
      XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb "$xwait" start "$title" -- "$@" || true
    else
      XDG_CACHE_HOME="$cacheDir" QT_QPA_PLATFORM=xcb "$xwait" start "$title" -- "$@" || true
    fi
  done | python3 -c 'import sys,statistics as s; r=[l.split() for l in sys.stdin if l.strip()]; print(s.median(float(a) for a,b in r), s.median(float(b) for a,b in r))'
}
echo "measuring: start-up under Xvfb" >&2
mkdir -p "$work/warm"
starts 1 "$work/warm" "$app" >/dev/null
n=$((runs * 4))
read -r ow oc < <(starts "$n" "$work/warm" "$app")
read -r pw pc < <(starts "$n" "$work/warm" "$minimal")
read -r fw fc < <(starts "$n" "" "$app")
add "start to the log-in window painted (Xvfb; median of $n)" "$(printf '%.0f ms wall, %.0f ms CPU' "$ow" "$oc")" \
  "$(printf '%.0f ms wall, %.0f ms CPU (dialog with a label)' "$pw" "$pc")" "$(calc "f'{$oc/$pc:.2f}'")" \
  "CPU <= 1.5 : 1" "$(met "$oc / $pc <= 1.5")"
add "the same, first start with an empty picture cache" "$(printf '%.0f ms wall, %.0f ms CPU' "$fw" "$fc")" \
  "$(printf '%.0f ms CPU' "$pc")" "$(calc "f'{$fc/$pc:.2f}'")" "CPU <= 1.5 : 1" "$(met "$fc / $pc <= 1.5")"

# "Bitacora por Fecha" as a person uses it, on a copy of the demo (a log-in writes to it): log in, open
# it from the users window, the widest range, "Cargar" ten times, each timed from the click to the box
# "Consulta terminada" with the longest unanswered ping meanwhile and the resident memory then; then
# the first letter in two filter boxes and an erasing key, each to the grid showing the result. The
# points are the windows' own layout (their controls' fixed places).
# A picture is for a person to look at, not a figure: it waits a moment for the window to draw.
shot() { [ -z "${SHOTS:-}" ] || { sleep 0.5 && import -window root "$SHOTS/$1.png"; } 2>/dev/null || true; }
[ -z "${SHOTS:-}" ] || mkdir -p "$SHOTS"
loads=10
drive() { # -> lines "before RSS_KIB", "load N MS LONGEST_MS RSS_KIB CPU_MS", "key NAME MS"; non-zero when a step fails
  local login="$title" users=Usuarios bitacora="Bitacora por Fecha" i r
  "$xwait" wait "$login" 30 >/dev/null || { echo "the log-in window" >&2; return 1; }
  "$xwait" click "$login" 256 226 >/dev/null # txtUsuario
  "$xwait" type "$login" '{Control_L+a}' ADMINISTRADOR '{Return}' '{Control_L+a}' 'Admin#2025' '{Return}' >/dev/null
  "$xwait" wait "$users" 60 >/dev/null || { echo "logging in" >&2; return 1; }
  shot 1-usuarios
  "$xwait" click "$users" 89 320 >/dev/null # btnBitacora
  "$xwait" wait "$bitacora" 30 >/dev/null || { echo "opening Bitacora por Fecha" >&2; return 1; }
  # dtpDe and dtpA: a double click takes the day, and the digits fill day, month and year in turn.
  "$xwait" click "$bitacora" 683 54 2 >/dev/null && "$xwait" type "$bitacora" 01011900 >/dev/null
  "$xwait" click "$bitacora" 683 82 2 >/dev/null && "$xwait" type "$bitacora" 31122099 >/dev/null
  shot 2-bitacora
  echo "before $(awk '/^VmRSS/ {print $2}' /proc/"$appPid"/status)"
  for i in $(seq "$loads"); do
    # btnCargar, then Return on the box.
    r=$(XWAIT_SHOT=${SHOTS:+$SHOTS/3-cargar$i.png} "$xwait" load "$bitacora" 853 97 600) ||
      { echo "Cargar $i" >&2; return 1; }
    echo "load $i $r"
  done
  # The filter boxes of Usuario and Descripción, under their titles.
  r=$("$xwait" keystroke "$bitacora" 749 178 a) || { echo "the filter of Usuario" >&2; return 1; }
  echo "key usuario $r"
  shot 4-filtro-usuario
  r=$("$xwait" keystroke "$bitacora" 749 178 '{BackSpace}') || { echo "erasing the filter" >&2; return 1; }
  echo "key erase $r"
  r=$("$xwait" keystroke "$bitacora" 382 178 e) || { echo "the filter of Descripción" >&2; return 1; }
  echo "key descripcion $r"
  shot 5-filtro-descripcion
}
echo "measuring: Bitacora por Fecha, driven under Xvfb" >&2
rm -rf "$work/windemo" && cp -r "$demo" "$work/windemo"
(cd "$work/windemo" && XDG_CACHE_HOME="$work/warm" QT_QPA_PLATFORM=xcb exec "$app" >"$work/app.log" 2>&1) &
appPid=$!
driven=ok
drive >"$work/drive.txt" 2>"$work/drive.err" || driven=$(tail -1 "$work/drive.err")
# Every load's figures, not only the rows': kept beside the demo to look into.
cp "$work/drive.txt" "$cache/drive.txt"
kill "$appPid" 2>/dev/null || true
wait "$appPid" 2>/dev/null || true
if [ "$driven" != ok ]; then
  add "Bitacora por Fecha driven under Xvfb: failed at $driven" "-" "-" "-" "-" NO
else
  python3 "$root/bench/drive_rows.py" "$work/drive.txt" "$textMiB" "$audit" "$loads" >"$work/drive.rows"
  while IFS= read -r r; do rows+=("$r"); done <"$work/drive.rows"
fi

cd "$root"
printf '\nmachine: %s cores, load average %s (shared: other builds may run alongside)\n\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '| figure | ours | peer | ratio | goal | met |\n|---|---|---|---|---|---|\n'
for r in "${rows[@]}"; do
  IFS='|' read -r a b c d e f <<<"$r"
  printf '| %s | %s | %s | %s | %s | %s |\n' "$a" "$b" "$c" "$d" "$e" "$f"
done
