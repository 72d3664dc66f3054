#!/usr/bin/env bash
# Sets up, builds and starts Tarnwick: installs only what building and running it needs
# (no test tool, no service) and builds the programs alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
"$root/scripts/build.sh" programs

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'TXT'
Tarnwick is a desktop program and there is no display here (DISPLAY is not set).
Start it from a desktop session, or under a virtual display:
    xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/run.sh
TXT
    exit 1
fi
exec "$root/build-programs/app/tarnwick" "$@"
