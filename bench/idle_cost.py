#!/usr/bin/env python3
"""What the host costs at rest, side by side: two builds of the host in one run, on Xvfb.

Each build is started in turn (rounds interleaved, so that a change in the machine's load
falls on both) with the stand-in movie in a fresh copy of demo/, and measured:
  - time to first window: from the start until the main window is mapped;
  - CPU at rest: the host and its child processes, percent of one core;
  - CPU with the item-info panel shown (Tab held: the owned-items page), and after it is
    closed again (Tab released);
  - resident memory (VmRSS) of the host process at rest, and of the host with its child
    processes while the panel shows.

    bench/idle_cost.py                      # builds main's current commit and this checkout
    bench/idle_cost.py --before-ref HEAD~1  # another commit as "before"
    bench/idle_cost.py --before BIN --after BIN --rounds 5
    bench/idle_cost.py --before BIN --after BIN --also "raster path=BIN"

Building means a release build of the host target (in a temporary worktree for "before").
Needs Xvfb and xdotool. Prints one table: the median of the rounds, and each round's values.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = r"Cinderfall 1\.48 \(Quorvane\)"  # a regular expression, as xdotool takes it
HOST = "Thornwake CNF Quorvane"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HZ = os.sysconf("SC_CLK_TCK")


def build(source, jobs):
    env = dict(os.environ)
    subprocess.run(["cmake", "--preset", "release"], cwd=source, check=True,
                   stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j", str(jobs),
                    "--target", "quorvane"], cwd=source, check=True, env=env)
    return os.path.join(source, "build", "release", "bin", HOST)


def worktree_of(ref, where):
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", where, ref], check=True,
                   stdout=subprocess.DEVNULL)
    return where


def process_tree(pid):
    out = [pid]
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/children") as f:
                    for child in f.read().split():
                        out += process_tree(int(child))
            except OSError:
                pass
    except OSError:
        pass
    return out


def cpu_ticks(pid):
    total = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return total


def thread_ticks(pid):
    """Ticks of each thread of the host process, by thread name."""
    out = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                text = f.read()
            name = text[text.index("(") + 1:text.rindex(")")]
            fields = text.rsplit(")", 1)[1].split()
            out[(task, name)] = int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return out


def rss_kb(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True)


def measure_cpu(pid, seconds, threads):
    before, t0 = cpu_ticks(pid), time.monotonic()
    per_thread = thread_ticks(pid) if threads else {}
    time.sleep(seconds)
    spent = cpu_ticks(pid) - before
    elapsed = time.monotonic() - t0
    top = []
    if threads:
        after = thread_ticks(pid)
        deltas = {k: v - per_thread.get(k, 0) for k, v in after.items()}
        top = sorted(((100.0 * d / HZ / elapsed, k[1]) for k, d in deltas.items() if d > 0),
                     reverse=True)[:6]
    return 100.0 * spent / HZ / elapsed, top


def one_run(binary, display, settle, window, threads):
    work = tempfile.mkdtemp(prefix="idle-cost-")
    try:
        shutil.copytree(os.path.join(ROOT, "demo"), work, dirs_exist_ok=True)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("QUORVANE_MOVIE_PEER", None)
        t0 = time.monotonic()
        err_path = os.path.join(work, "host-stderr.txt")
        err_file = open(err_path, "wb")
        host = subprocess.Popen([binary], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                stderr=err_file)
        err_file.close()
        first_window = None
        wid = None
        while time.monotonic() - t0 < 60 and host.poll() is None:
            found = xdo(display, "search", "--onlyvisible", "--name", TITLE)
            if found.returncode == 0 and found.stdout.split():
                first_window = time.monotonic() - t0
                wid = found.stdout.split()[0]
                break
            time.sleep(0.02)
        if wid is None:
            host.kill()
            with open(err_path, errors="replace") as f:
                raise RuntimeError(f"{binary}: no window within 60 s: {f.read()}")
        time.sleep(settle)
        row = {"first window s": first_window}
        row["rest %"], rest_threads = measure_cpu(host.pid, window, threads)
        row["rest RSS MB"] = rss_kb([host.pid]) / 1024
        xdo(display, "windowfocus", "--sync", wid)
        xdo(display, "keydown", "Tab")
        time.sleep(settle + 3)  # the engine starts with the first page
        row["panel %"], panel_threads = measure_cpu(host.pid, window, threads)
        row["panel RSS MB (with children)"] = rss_kb(process_tree(host.pid)) / 1024
        xdo(display, "keyup", "Tab")
        time.sleep(settle)
        row["closed %"], closed_threads = measure_cpu(host.pid, window, threads)
        row["same X window"] = 1.0 if xdo(display, "search", "--onlyvisible", "--name",
                                          TITLE).stdout.split()[:1] == [wid] else 0.0
        host.terminate()
        try:
            host.wait(timeout=30)
        except subprocess.TimeoutExpired:
            host.kill()
            host.wait()
        with open(err_path, errors="replace") as f:
            row["engine ERROR lines"] = float(sum(1 for line in f if ":ERROR:" in line))
        return row, {"rest": rest_threads, "panel": panel_threads, "closed": closed_threads}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--before", help="host binary measured as 'before'")
    ap.add_argument("--after", help="host binary measured as 'after'")
    ap.add_argument("--before-ref", default="main", help="commit built as 'before' (main)")
    ap.add_argument("--also", action="append", default=[], metavar="NAME=BIN",
                    help="another host binary measured beside them (repeatable)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--window", type=float, default=8.0, help="seconds of each measurement")
    ap.add_argument("--settle", type=float, default=3.0, help="seconds before each one")
    ap.add_argument("--jobs", type=int, default=2, help="build jobs")
    ap.add_argument("--threads", action="store_true", help="also list the busiest threads")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")

    scratch = tempfile.mkdtemp(prefix="idle-cost-build-")
    tree = None
    try:
        before = args.before and os.path.abspath(args.before)
        if not before:
            tree = worktree_of(args.before_ref, os.path.join(scratch, "before"))
            before = build(tree, args.jobs)
        after = os.path.abspath(args.after) if args.after else build(ROOT, args.jobs)

        display = f":{200 + os.getpid() % 500}"
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten",
                                   "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if xdo(display, "getmouselocation").returncode == 0:
                    break
                time.sleep(0.1)
            builds = [("before", before), ("after", after)]
            for extra in args.also:
                name, _, binary = extra.partition("=")
                builds.append((name, os.path.abspath(binary)))
            rows = {name: [] for name, _ in builds}
            for r in range(args.rounds):
                for name, binary in builds:
                    row, threads = one_run(binary, display, args.settle, args.window, args.threads)
                    rows[name].append(row)
                    print(f"round {r + 1} {name}: " +
                          ", ".join(f"{k} {v:.2f}" for k, v in row.items()), flush=True)
                    for phase, top in threads.items():
                        if top:
                            print(f"    {phase}: " + ", ".join(f"{n} {c:.1f}%" for c, n in top))
        finally:
            server.terminate()
            server.wait()

        keys = list(rows["before"][0].keys())
        print()
        print(f"| median of {args.rounds} | " + " | ".join(rows) + " |")
        print("|---" * (len(rows) + 1) + "|")
        for k in keys:
            print(f"| {k} | " + " | ".join(f"{statistics.median(x[k] for x in v):.2f}"
                                           for v in rows.values()) + " |")
    finally:
        if tree:
            subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
