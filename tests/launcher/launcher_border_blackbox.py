#!/usr/bin/env python3
"""Starts the real launcher in an X server of its own and reads what its window asks of a
window manager: a tool window (_NET_WM_WINDOW_TYPE_UTILITY: small caption), the close box as
its only button (Motif hints: no minimise or maximise, neither as button nor as function) and
a fixed size (WM_NORMAL_HINTS: smallest = largest = 319 x 345).

Usage: launcher_border_blackbox.py LAUNCHER
Exit 0 passed, 1 failed, 77 skipped (no X server, xdotool or xprop here; the reason is printed).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_blackbox import fail, skip, start_xvfb, xdotool  # noqa: E402

# Motif window-manager hints (Xm/MwmUtil.h).
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 0x1, 0x2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x1, 0x8, 0x10, 0x20
MWM_DECOR_ALL, MWM_DECOR_TITLE, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x1, 0x8, 0x20, 0x40


def allowed(present, listed, all_bit):
    """The bits a Motif field grants: every one when the field is absent; with its ALL bit, the
    ones it does not list."""
    if not present:
        return 0xFFFF
    return (0xFFFF & ~listed) if listed & all_bit else listed


def xprop(env, window, *names):
    out = subprocess.run(["xprop", "-id", window, *names], env=env, capture_output=True,
                         text=True, timeout=15)
    return out.stdout


def main():
    launcher = os.path.abspath(sys.argv[1])
    for tool in ("xdotool", "xprop"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="launcher_border_")
    proc = None
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QUORVANE_UNATTENDED="1")
        proc = subprocess.Popen([launcher], cwd=work, env=env)
        found = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "The Thornwake Launcher")
        if found.returncode != 0 or not found.stdout.split():
            fail("the launcher's window did not appear: " + found.stderr)
        window = found.stdout.split()[0]

        kind = xprop(env, window, "_NET_WM_WINDOW_TYPE")
        if "_NET_WM_WINDOW_TYPE_UTILITY" not in kind:
            fail("the window is no tool window: " + kind.strip())

        hints = xprop(env, window, "WM_NORMAL_HINTS")
        smallest = re.search(r"minimum size: (\d+) by (\d+)", hints)
        largest = re.search(r"maximum size: (\d+) by (\d+)", hints)
        if not smallest or not largest or smallest.groups() != ("319", "345") \
                or largest.groups() != ("319", "345"):
            fail("the window's size is not fixed at 319 x 345: " + hints.strip())

        motif = xprop(env, window, "_MOTIF_WM_HINTS")
        fields = [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", motif.split("=", 1)[-1])]
        if len(fields) < 3:
            fail("the window gives no Motif hints: " + motif.strip())
        flags, functions, decorations = fields[:3]
        granted = allowed(flags & MWM_HINTS_FUNCTIONS, functions, MWM_FUNC_ALL)
        shown = allowed(flags & MWM_HINTS_DECORATIONS, decorations, MWM_DECOR_ALL)
        if not granted & MWM_FUNC_CLOSE:
            fail("the window cannot be closed: " + motif.strip())
        # Resizing is barred by the size hints above.
        if granted & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE):
            fail("the window can be minimised or maximised: " + motif.strip())
        if not shown & MWM_DECOR_TITLE or shown & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE):
            fail("the caption is not a caption with the close box only: " + motif.strip())
        print("PASSED: a tool window of fixed size 319 x 345 with the close box only")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
