#!/usr/bin/env python3
"""Starts the real launcher in an X server of its own, clicks a half of its picture with
xdotool and checks that the program named for that half ran and the launcher ended.

Usage: launcher_blackbox.py LAUNCHER upper|lower
Exit 0 passed, 1 failed, 77 skipped (no X server or xdotool here; the reason is printed).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def start_xvfb():
    if not shutil.which("Xvfb"):
        skip("Xvfb is not installed")
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.time() + 10
    while time.time() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
        if number.endswith(b"\n"):
            break
    os.close(r)
    if not number.strip():
        xvfb.kill()
        skip("Xvfb could not start a display")
    return xvfb, ":" + number.decode().strip()


def xdotool(env, *args, timeout=15):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=timeout)


def main():
    launcher, half = sys.argv[1], sys.argv[2]
    if not shutil.which("xdotool"):
        skip("xdotool is not installed")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="launcher_bb_")
    try:
        marks = {}
        for name in ("upper", "lower"):
            script = os.path.join(work, name + "_program.sh")
            marks[name] = os.path.join(work, name + ".ran")
            with open(script, "w") as f:
                f.write("#!/bin/sh\necho started > '%s'\n" % marks[name])
            os.chmod(script, 0o755)
        with open(os.path.join(work, "LaunchApps.ini"), "w") as f:
            f.write("[Settings]\r\nOriginalTovik=%s\r\nQuorvaneTovik=%s\r\n"
                    % (os.path.join(work, "upper_program.sh"), os.path.join(work, "lower_program.sh")))
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QUORVANE_UNATTENDED="1")
        proc = subprocess.Popen([launcher], cwd=work, env=env)
        found = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "The Thornwake Launcher")
        if found.returncode != 0 or not found.stdout.split():
            proc.kill()
            fail("the launcher's window did not appear: " + found.stderr)
        window = found.stdout.split()[0]
        y = 40 if half == "upper" else 300
        # Without a window manager the window does not take the focus by itself.
        xdotool(env, "mousemove", "--window", window, "100", str(y))
        time.sleep(0.3)
        xdotool(env, "click", "--window", window, "1")
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("the launcher did not exit after the click")
        deadline = time.time() + 10
        while time.time() < deadline and not os.path.exists(marks[half]):
            time.sleep(0.05)
        if not os.path.exists(marks[half]):
            fail("the %s program did not run" % half)
        other = "lower" if half == "upper" else "upper"
        if os.path.exists(marks[other]):
            fail("the %s program ran as well" % other)
        print("PASSED: a click at row %d started the %s program and the launcher exited (code %d)"
              % (y, half, proc.returncode))
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
