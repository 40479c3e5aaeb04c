#!/usr/bin/env python3
"""Copies demo/ to a folder of its own, starts the real launcher there as ./scripts/run.sh does
(QUORVANE_HOST naming the host by its full path), clicks the lower half of the picture and checks
that the host ran, in the copied folder. The host is a stand-in that notes where it ran.

Usage: demo_copy_blackbox.py LAUNCHER DEMO_DIR
Exit 0 passed, 1 failed, 77 skipped (no X server or xdotool here; the reason is printed).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_blackbox import fail, skip, start_xvfb, xdotool  # noqa: E402


def main():
    launcher, demo = sys.argv[1], sys.argv[2]
    if not shutil.which("xdotool"):
        skip("xdotool is not installed")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="demo_copy_bb_")
    try:
        copy = os.path.join(work, "my game")
        shutil.copytree(demo, copy, symlinks=True)
        mark = os.path.join(work, "host.ran")
        host = os.path.join(work, "host program.sh")
        with open(host, "w") as f:
            f.write("#!/bin/sh\npwd > '%s'\n" % mark)
        os.chmod(host, 0o755)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QUORVANE_UNATTENDED="1",
                   QUORVANE_HOST=host)
        proc = subprocess.Popen([launcher], cwd=copy, env=env)
        found = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "The Thornwake Launcher")
        if found.returncode != 0 or not found.stdout.split():
            proc.kill()
            fail("the launcher's window did not appear: " + found.stderr)
        window = found.stdout.split()[0]
        xdotool(env, "mousemove", "--window", window, "100", "300")
        time.sleep(0.3)
        xdotool(env, "click", "--window", window, "1")
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("the launcher did not exit after the click")
        deadline = time.time() + 10
        while time.time() < deadline and not os.path.exists(mark):
            time.sleep(0.05)
        if not os.path.exists(mark):
            fail("the lower half started no host from the copied demo/")
        with open(mark) as f:
            where = f.read().strip()
        if os.path.realpath(where) != os.path.realpath(copy):
            fail("the host ran in %s, not in the copied demo/ %s" % (where, copy))
        print("PASSED: from a copy of demo/ the lower half started the host there")
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
