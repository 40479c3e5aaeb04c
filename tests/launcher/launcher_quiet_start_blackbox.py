#!/usr/bin/env python3
"""Starts the real launcher in an X server of its own without XDG_RUNTIME_DIR, as a login
without a session manager leaves it, and checks that it says nothing about the runtime folder
on standard error and uses a folder of its own under TMPDIR that only this user may enter.

Usage: launcher_quiet_start_blackbox.py LAUNCHER
Exit 0 passed, 1 failed, 77 skipped (no X server or xdotool here; the reason is printed).
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_blackbox import fail, skip, start_xvfb, xdotool  # noqa: E402


def main():
    launcher = os.path.abspath(sys.argv[1])
    if not shutil.which("xdotool"):
        skip("xdotool is not installed")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="launcher_quiet_")
    proc = None
    try:
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QUORVANE_UNATTENDED="1",
                   TMPDIR=tmp)
        env.pop("XDG_RUNTIME_DIR", None)
        errors = open(os.path.join(work, "stderr.txt"), "w+")
        proc = subprocess.Popen([launcher], cwd=work, env=env, stderr=errors)
        found = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "The Thornwake Launcher")
        if found.returncode != 0 or not found.stdout.split():
            fail("the launcher's window did not appear: " + found.stderr)
        proc.terminate()
        proc.wait(timeout=30)
        errors.seek(0)
        said = errors.read()
        if "XDG_RUNTIME_DIR" in said or "runtime directory" in said.lower():
            fail("the launcher spoke of its runtime folder: " + said.strip())
        folder = os.path.join(tmp, "quorvane-runtime-%d" % os.geteuid())
        if not os.path.isdir(folder):
            fail("no runtime folder of its own under TMPDIR: " + str(os.listdir(tmp)))
        mode = stat.S_IMODE(os.lstat(folder).st_mode)
        if mode != 0o700:
            fail("the runtime folder is open to others: mode %o" % mode)
        print("PASSED: nothing said on standard error; runtime folder %s, mode 700" % folder)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
