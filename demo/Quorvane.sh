#!/bin/sh
# The launcher's lower half: starts the host in the launcher's folder. ./scripts/run.sh names
# the host it built in QUORVANE_HOST (a full path), so a copy of demo/ anywhere finds it; to
# start the launcher by hand, set QUORVANE_HOST yourself. Without it, the release build of the
# checkout this demo/ belongs to is tried.
host=${QUORVANE_HOST:-}
if [ -z "$host" ]; then
    here=$(cd "$(dirname "$0")" && pwd)
    host="$here/../build/release/bin/Thornwake CNF Quorvane"
fi
if [ ! -x "$host" ]; then
    echo "Quorvane.sh: no host program at \"$host\"; set QUORVANE_HOST to its path." >&2
    exit 1
fi
exec "$host"
