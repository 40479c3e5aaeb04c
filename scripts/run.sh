#!/usr/bin/env bash
# Builds the host and starts it with the stand-in movie in demo/, under Xvfb when there is no display.
# `run.sh launcher` starts the launcher instead (its lower half starts the host).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target quorvane launcher
host="$PWD/build/release/bin/Thornwake CNF Quorvane"
# The launcher's lower half runs demo/Quorvane.sh, which starts the program named here; a path
# relative to the checkout would be lost in a copy of demo/.
export QUORVANE_HOST="$host"
[ "${1:-}" = "launcher" ] && host="$PWD/build/release/bin/The Thornwake Launcher"
cd demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the host under Xvfb (a virtual screen nobody sees); set DISPLAY to watch it."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$host"
fi
exec "$host"
