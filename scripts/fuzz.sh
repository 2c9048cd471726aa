#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (into build-fuzz/) and runs one of them.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh tsql 60
#   scripts/fuzz.sh all SECONDS        every target in turn
#   scripts/fuzz.sh list               the targets
# Exit status: 3 when a kept regression input fails again, 1 when the fuzzing found a new fault, 2 for
# a wrong command line, 4 when the targets do not build.
# The first run of every target replays its kept regression inputs (fuzz/regressions/TARGET); a crash
# found is written there, so it stays a regression input once fixed. Seeds come from the tree's real
# inputs (statement list, demo config.ini, update scripts of the tests) plus fuzz/seeds/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${ZV_FUZZ_DIR:-build-fuzz}"
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')

if [ "${1:-}" = "list" ]; then echo "$targets"; exit 0; fi
if [ $# -ne 2 ]; then echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2; exit 2; fi
target="$1"
seconds="$2"

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is not installed (scripts/install-deps.sh --fuzz)" >&2; exit 2; }
done
./scripts/install-deps.sh --fuzz
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang CXX=clang++ cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
fi
# ZV_FUZZ_NO_BUILD=1 fuzzes the binaries already built (a long campaign while the tree moves on).
# A target that does not build is a failure of its own (4), never taken for a finding (1).
if [ "${ZV_FUZZ_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$dir" -- -j"$(nproc)" || { echo "fuzz.sh: the fuzz targets did not build" >&2; exit 4; }
fi

# Seeds: one file per real input, written afresh each time (they are cheap and follow the tree).
seeds() {
  local t="$1" out="$dir/seeds/$1"
  rm -rf "$out"; mkdir -p "$out"
  [ -d "fuzz/seeds/$t" ] && cp -r "fuzz/seeds/$t/." "$out/"
  case "$t" in
    tsql|engine)
      grep -v '^#' tests/suitedb/statements.txt | grep '|' | cut -d'|' -f2- | sed 's/\\t/\t/g' |
        split -l 1 - "$out/statement-" ;;
    proccall)
      grep -v '^#' tests/suitedb/statements.txt | grep -i '| *exec\? ' | cut -d'|' -f2- |
        sed -E 's/^ *(exec(ute)?)? *[A-Za-z_]+ *//I' | split -l 1 - "$out/args-"
      printf "%s" "'texto', 12, 3.5" >"$out/typed"; printf "%s" "@entero=1, @texto=N'x', @numero=2" >"$out/named" ;;
    updatescript)
      grep -v '^#' tests/suitedb/statements.txt | grep '|' | cut -d'|' -f2- | sed 's/$/\r\nGO\r/' >"$out/all-statements.Sql" ;;
    settings)
      printf '\x00data\x00sa\x00secreto\x00GrupoAltamira\x00[CONFIG]\nSERVER=sqlite:data\nBD=GrupoAltamira\n\n[VARIABLES]\nUsuario=ADMINISTRADOR\n' >"$out/demo"
      printf '\x01SRV\\SQL2019\x00\x00\x00EMPRESA\x00[CONFIG]\r\nSERVER=SRV\r\nAUTOWIN=.T.\r\n[ODBC]\r\nEncrypt=strict\r\n' >"$out/windows"
      printf '\x00srv\x00sa\x00x\x00EMPRESA\nSERVER=otro\x00[CONFIG]\nSERVER=srv\nBD=master\n' >"$out/line-break" ;;
    inifile)
      printf '\x00\x01ADMIN\x00[CONFIG]\nSERVER=sqlite:data\nBD=GrupoAltamira\n\n[VARIABLES]\nUsuario=ADMINISTRADOR\nwebservice=.F.\n' >"$out/demo"
      printf '\x00\x03secreto\x00[CONFIG]\r\nSERVER=SRV\\SQL2019\r\nBD=EMPRESA\r\nID=sa\r\nPWD=x\r\nAUTOWIN=0\r\n' >"$out/crlf"
      printf '\x01\x05\xe9\x00\xef\xbb\xbf[VARIABLES]\n; comment\nUsuario="JP\xe9REZ"\n' >"$out/bom" ;;
    template)
      cp FReports/*.fr3 "$out/" ;;
    password)
      printf 'Admin#2025' >"$out/admin"; printf 'Nomina#2025' >"$out/nomina"; printf '\xf1\xe9\x80\x81\xff\x00' >"$out/bytes" ;;
  esac
}

# Targets that write files (config.ini, the engine's database) do so in a memory-backed folder when there is
# one: syncing to a shared disk would otherwise be most of the time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

run() {
  local t="$1"
  local bin="$dir/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz.sh: no target '$t' (try: scripts/fuzz.sh list)" >&2; exit 2; }
  local regressions="fuzz/regressions/$t" corpus="$dir/corpus/$t"
  mkdir -p "$regressions" "$corpus"
  seeds "$t"
  if [ -n "$(ls -A "$regressions")" ]; then
    echo "== $t: replaying $(ls "$regressions" | wc -l) regression inputs"
    "$bin" "$regressions"/* >"$dir/replay-$t.log" 2>&1 || { cat "$dir/replay-$t.log"; exit 3; }
  fi
  echo "== $t: fuzzing for $seconds s"
  local log="$dir/fuzz-$t.log"
  # Inputs up to 4 KiB, but 64 KiB for the readers whose faults need size (nesting 5,600 deep is ~38 KB
  # of T-SQL).
  local max_len=4096
  case "$t" in tsql|template) max_len=65536 ;; esac
  # Shared machine: the fuzzer runs at the lowest priority.
  if ! nice -n 19 "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$root/$regressions/" "$corpus" "$dir/seeds/$t" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz.sh: $t found a fault; its input is in $regressions/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$log" || true
  grep -E 'cov: [0-9]+' "$log" | tail -n 1
}

if [ "$target" = "all" ]; then
  for t in $targets; do run "$t"; done
else
  run "$target"
fi
