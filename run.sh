#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo folder (once) and starts the program in it.
set -euo pipefail
cd "$(dirname "$0")"
root="$PWD"
./scripts/install-deps.sh
./scripts/build.sh
bin="$root/${ZV_BUILD_DIR:-build}/zeviroveraze"
demo="${ZV_DEMO_DIR:-$root/demo}"
if [ ! -e "$demo" ]; then
  "$bin" --demo "$demo"
fi
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$bin" "$@"
fi
exec "$bin" "$@"
