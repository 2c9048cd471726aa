#!/usr/bin/env bash
# Checks an installed tree of the program: PREFIX is where it was installed (/usr for the package),
# ROOT the folder that stands for / (a staging folder, or / itself). Validates the desktop entry and
# the AppStream data, reads the manual page, and runs --version and --demo from the installed files.
# With --build DIR it first installs that build tree into a temporary ROOT (what the test suite runs).
set -euo pipefail
if [ "${1:-}" = --build ]; then
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  cmake --install "${2:?--build needs the build folder}" --prefix "$stage/usr" >/dev/null
  "$0" "$stage" /usr
  exit
fi
root="${1:?usage: check-install.sh ROOT [PREFIX] | --build DIR}"
prefix="${2:-/usr}"
base="$root$prefix"
app=mx.zevi.zeviroveraze
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }

for f in bin/zeviroveraze share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/man/man1/zeviroveraze.1.gz \
         share/doc/zeviroveraze/sql-server.md; do
  [ -e "$base/$f" ] || fail "missing $prefix/$f"
done
# Whatever templates the sources hold are installed.
src="$(cd "$(dirname "$0")/.." && pwd)"
for t in "$src"/FReports/*.fr3; do
  [ -e "$t" ] || continue
  [ -e "$base/share/zeviroveraze/FReports/$(basename "$t")" ] || fail "template $(basename "$t") not installed"
done

step "desktop-file-validate"
desktop-file-validate "$base/share/applications/$app.desktop" && echo "valid" || fail "desktop entry"
grep -q '^Exec=zeviroveraze --workdir-default$' "$base/share/applications/$app.desktop" ||
  fail "desktop entry does not start the per-user folder"

icon=$(sed -n 's/^Icon=//p' "$base/share/applications/$app.desktop")
[ -e "$base/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$base/share/metainfo/$app.metainfo.xml" || fail "AppStream data"

step "man zeviroveraze"
if command -v man >/dev/null; then
  page=$(MANPATH="$base/share/man" MANWIDTH=80 man --warnings zeviroveraze 2>"${TMPDIR:-/tmp}/zv-man-warnings.$$" | col -b)
  if [ -s "${TMPDIR:-/tmp}/zv-man-warnings.$$" ]; then
    fail "manual page warnings: $(cat "${TMPDIR:-/tmp}/zv-man-warnings.$$")"
  fi
  rm -f "${TMPDIR:-/tmp}/zv-man-warnings.$$"
  head -3 <<<"$page"
  for heading in NAME SYNOPSIS OPTIONS "WORKING FOLDER" CONFIGURATION; do
    grep -q "^$heading" <<<"$page" || fail "manual page has no $heading"
  done
  # Every option the program lists in --help is described in the manual page.
  for opt in $("$base/bin/zeviroveraze" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$opt" <<<"$page" || fail "manual page does not describe $opt"
  done
  for key in SERVER BD ID PWD AUTOWIN webservice Usuario Driver Encrypt TrustServerCertificate Language; do
    grep -qw -- "$key" <<<"$page" || fail "manual page does not describe config.ini key $key"
  done
else
  echo "man is not installed: skipped (install man-db)"
fi

step "zeviroveraze --version"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$base/bin/zeviroveraze" --version | tee "$work/version"
grep -qE '^zeviroveraze [0-9]+\.[0-9]+' "$work/version" || fail "--version"

step "zeviroveraze --demo"
"$base/bin/zeviroveraze" --demo "$work/demo" || fail "--demo"
count=$("$base/bin/zeviroveraze" --workdir "$work/demo" --sql "select count(*) as n from usuarios" | tail -1)
[ "${count:-0}" -gt 0 ] 2>/dev/null && echo "demo users: $count" || fail "demo database has no users"
# The overview's charts come from a module the program opens late, found through its RUNPATH.
step "the charts module"
module=$(ls "$base"/lib*/zeviroveraze/libzeviroveraze-charts.so "$base"/lib/*/zeviroveraze/libzeviroveraze-charts.so \
  2>/dev/null | head -1 || true)
[ -n "$module" ] && echo "installed: ${module#"$root"}" || fail "the charts module is not installed"
if command -v pdfimages >/dev/null; then
  (cd "$work/demo" && "$base/bin/zeviroveraze" --overview --pdf "$work/overview.pdf") || fail "--overview --pdf"
  charts=$(pdfimages -list "$work/overview.pdf" 2>/dev/null | tail -n +3 | wc -l)
  [ "$charts" = 2 ] && echo "the overview printed with its 2 charts" || fail "the overview printed $charts charts, not 2"
else
  echo "pdfimages is not installed: the printed charts not checked (install poppler-utils)"
fi
# The windowed program starts on the demo and keeps running until stopped.
set +e
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" timeout 4 "$base/bin/zeviroveraze" --workdir "$work/demo" \
  >"$work/gui.log" 2>&1
rc=$?
set -e
[ $rc -eq 124 ] && echo "the program started on the demo" || fail "the program ended at once ($rc): $(cat "$work/gui.log")"

step "the per-user folder"
XDG_DATA_HOME="$work/xdg" "$base/bin/zeviroveraze" --workdir-default --sql "select 1 as uno" >/dev/null 2>&1 || true
perm=$(stat -c %a "$work/xdg/zeviroveraze" 2>/dev/null || echo none)
[ "$perm" = 700 ] && echo "created with mode 700" || fail "per-user folder mode is $perm"
for t in "$base"/share/zeviroveraze/FReports/*.fr3; do
  [ -e "$t" ] || continue
  [ -e "$work/xdg/zeviroveraze/FReports/$(basename "$t")" ] || fail "template $(basename "$t") not copied"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
