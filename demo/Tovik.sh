#!/bin/sh
# Stands in for the unmodded game, which is not part of this project: put its program here
# (or name it in LaunchApps.ini) to start it from the launcher.
echo "Tovik.sh: the unmodded game would start here; it is not part of this project." >&2
