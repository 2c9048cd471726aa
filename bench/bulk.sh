#!/usr/bin/env bash
# One profile assigned to N users (10,000 by default) on the embedded engine: ours through
# BulkUserActions (the dry run, then each user in a transaction of its own with its audit row) against
# the sqlite3 shell running the same inserts, a transaction per user, on a copy of the same database.
# The copy has what only our engine knows taken out: the suite's collation becomes NOCASE and the date
# triggers (they call our date function) are dropped; both run with WAL and synchronous=NORMAL, as
# our engine opens its files. Prints processor times (user+sys) and the ratio.
#   bench/bulk.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
bench="${ZV_BUILD_DIR:-build}/bench/bench_bulk"
[ -x "$bench" ] || { echo "missing $bench: run ./scripts/build.sh first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing sqlite3 (apt-get install sqlite3)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/ours"
"$bench" setup "$work/base" "$n"
cp "$work/base/EMPRESA.sqlite" "$work/ours/"
sqlite3 "$work/base/EMPRESA.sqlite" .dump | grep -v '^CREATE TRIGGER "zv_date_' |
  sed 's/COLLATE SUITE/COLLATE NOCASE/g' | sqlite3 "$work/peer.sqlite"
{ echo "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"; "$bench" script "$work/base"; } >"$work/script.sql"

cpu() { awk '/^cpu/ {print $2 + $3}' "$1"; }
/usr/bin/time -f "cpu %U %S wall %e rss %M" -o "$work/ours.time" "$bench" apply "$work/ours"
/usr/bin/time -f "cpu %U %S wall %e rss %M" -o "$work/peer.time" sqlite3 "$work/peer.sqlite" <"$work/script.sql" >/dev/null
rows=$(sqlite3 "$work/peer.sqlite" "select count(*) from perfil_usuarios where idPerfil = 2; select count(*) from bitacora")
echo "peer rows (assignments, audit): $(echo $rows)"
echo "ours (whole process): $(cat "$work/ours.time")"
echo "peer (sqlite3):       $(cat "$work/peer.time")"
awk -v a="$(cpu "$work/ours.time")" -v b="$(cpu "$work/peer.time")" \
  'BEGIN { printf "processor time ours %.2f s, sqlite3 %.2f s, ratio %.2f : 1\n", a, b, a / b }'
