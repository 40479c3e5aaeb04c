#!/usr/bin/env python3
"""Runs a sanitized test and judges the leaks its processes (the test and every program it
starts) report when they end. A leak with a frame of ours in its stack fails the test. A leak
entirely inside other libraries is left out and counted: the browser engine ships stripped, so
its own leaks have no function a suppression could name, and a suppression naming the whole
library would also hide every leak of ours that the engine calls back into.

Usage: leak_filter.py OUR_DIR... -- PROGRAM ARGUMENT...
OUR_DIR: a folder whose sources and programs are ours (the source tree, the build tree).
The program's exit status is kept; a leak of ours or any other report turns success into 1.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FRAME = re.compile(r"^\s+#\d+ ")
LEAK = re.compile(r"^(Direct|Indirect) leak of ")
# The lines around the leaks of a leak report.
LEAK_FRAME = re.compile(r"^(\s*|=+|==\d+==ERROR: LeakSanitizer: detected memory leaks|"
                        r"SUMMARY: AddressSanitizer: \d+ byte\(s\) leaked in \d+ allocation\(s\)\.)$")
ERROR = re.compile(r"==\d+==ERROR: |runtime error: |^SUMMARY: ")


def judge(text):
    """The report's leaks, each with its stack; the rest of the text; whether that rest holds
    an error (anything but leaks and warnings)."""
    blocks, rest, current = [], [], None
    for line in text.splitlines():
        if LEAK.match(line):
            current = [line]
            blocks.append(current)
        elif current is not None and FRAME.match(line):
            current.append(line)
        else:
            current = None
            if not LEAK_FRAME.match(line):
                rest.append(line)
    error = any(ERROR.search(line) for line in rest)
    return blocks, "\n".join(rest).strip(), error


def verdict(text, ours):
    """For one process's report: whether it fails the test, how many leaks it leaves out, and
    what to show."""
    blocks, rest, failed = judge(text)
    shown = [rest] if rest else []
    left_out = 0
    for block in blocks:
        # Frame 0 is the sanitizer's own allocator, which lives in our programs.
        if any(d in line for line in block[2:] for d in ours):
            shown.append("\n".join(block))
            failed = True
        else:
            left_out += 1
    return failed, left_out, "\n\n".join(shown)


def main():
    if "--" not in sys.argv:
        sys.exit(__doc__)
    sep = sys.argv.index("--")
    ours = [os.path.realpath(d) + "/" for d in sys.argv[1:sep]] + [d + "/" for d in sys.argv[1:sep]]
    command = sys.argv[sep + 1:]
    logs = tempfile.mkdtemp(prefix="leak-filter-")
    try:
        env = dict(os.environ)
        # Reports go to files to be judged here; a leak alone no longer changes the exit
        # status, while any other report still ends the program at once.
        settings = "log_path=%s/report:exitcode=0:abort_on_error=1" % logs
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), settings]))
        status = subprocess.call(command, env=env)
        failed, left_out = False, 0
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), errors="replace") as f:
                bad, n, shown = verdict(f.read(), ours)
            if shown:
                sys.stderr.write(shown + "\n")
            failed = failed or bad
            left_out += n
        if left_out:
            sys.stderr.write("leak_filter: %d leak(s) with no frame of ours left out\n" % left_out)
        if failed:
            sys.stderr.write("leak_filter: the sanitizers reported the above\n")
            if status == 0:
                status = 1
    finally:
        shutil.rmtree(logs, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
