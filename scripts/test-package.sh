#!/usr/bin/env bash
# Builds the Debian package and checks it as an administrator would meet it: its control fields, that
# this machine satisfies its dependencies, and the installed files (scripts/check-install.sh).
#   scripts/test-package.sh            unpacks the package into a temporary root (dpkg -x); changes nothing
#   scripts/test-package.sh --system   installs it into this machine with apt-get (CI), checks it
#                                      there, and removes it again unless --keep is given too
set -euo pipefail
cd "$(dirname "$0")/.."
system=no
keep=no
for a in "$@"; do
  case "$a" in
    --system) system=yes ;;
    --keep) keep=yes ;;
    *) echo "usage: $0 [--system [--keep]]" >&2; exit 2 ;;
  esac
done

deb=$(./scripts/package.sh)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
dpkg-deb --field "$deb" Recommends | grep -qw tdsodbc || fail "tdsodbc is not recommended"
dpkg-deb --field "$deb" Depends | grep -qw libodbc2 || fail "the ODBC driver manager is not a dependency"
dpkg-deb --field "$deb" Depends | grep -qw libqt6widgets6 || fail "no dependency found by dpkg-shlibdeps"
dpkg-deb --field "$deb" Depends | grep -qw libxlsxwriter4 || fail "libxlsxwriter, loaded on first export, is not a dependency"

# Each dependency (the first of alternatives, with its version) is installed here.
IFS=',' read -ra deps <<<"$(dpkg-deb --field "$deb" Depends)"
for d in "${deps[@]}"; do
  d=${d%%|*}
  name=$(echo "$d" | sed -E 's/^ *([^ (]+).*/\1/')
  want=$(echo "$d" | sed -nE 's/.*\(([<>=]+) *([^)]+)\).*/\1 \2/p')
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)
  if [ -z "$have" ]; then
    fail "dependency $name is not installed"
  elif [ -n "$want" ]; then
    set -- $want
    op=$1; ver=$2
    case "$op" in '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;; esac
    dpkg --compare-versions "$have" "$op" "$ver" || fail "dependency $name $have is not $1 $ver"
  fi
done

if [ $system = yes ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  dpkg -s zeviroveraze | grep -q '^Status: install ok installed' || fail "dpkg did not install it"
  ./scripts/check-install.sh / /usr || failures=$((failures + 1))
  command -v zeviroveraze >/dev/null || fail "zeviroveraze is not on PATH"
  man -w zeviroveraze >/dev/null || fail "man zeviroveraze finds no page"
  if [ $keep = no ]; then
    dpkg -r zeviroveraze >/dev/null
  fi
else
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg -x "$deb" "$root"
  ./scripts/check-install.sh "$root" /usr || failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "the package failed $failures check(s)" >&2
  exit 1
fi
echo "the package passed"
