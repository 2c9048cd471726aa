#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; quick when all are present.
set -euo pipefail

packages=(
  dpkg-dev desktop-file-utils appstream man-db
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6 libqt6sql6-sqlite libqt6sql6-odbc
  libsqlite3-dev zlib1g-dev unixodbc unixodbc-dev tdsodbc libsqliteodbc
  poppler-utils xvfb xauth fonts-dejavu-core
  libxlsxwriter-dev fonts-liberation qt6-translations-l10n
)
# The fuzz targets (scripts/fuzz.sh) need clang and libFuzzer; the build and the tests do not.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libfuzzer-14-dev)
fi
# bench/run.sh: its timers and peers, and the X headers of its window driver (bench/xwait).
if [ "${1:-}" = "--bench" ]; then
  packages+=(hyperfine sqlite3 time python3 libx11-dev libxtst-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
