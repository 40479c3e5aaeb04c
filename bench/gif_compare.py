#!/usr/bin/env python3
"""GIF rendering of 100 recorded 800 x 600 frames, side by side with the two tools a user would
pick instead: ffmpeg (palettegen stats_mode=single, paletteuse new=1 with Floyd-Steinberg, one
thread) and ImageMagick (convert -dither FloydSteinberg -colors 256, one thread).

Two frame sets: the stand-in movie's animation (as our recording captures it) and a hard
synthetic set made by ffmpeg (testsrc2 averaged with mandelbrot). For each tool: frames per
second of the rendering, the PSNR of every shown frame against its recorded frame (mean and
worst), the file size, and the peak memory of the process.

    bench/gif_compare.py BUILD_DIR [WORK_DIR] [RUNS]

Each renderer runs RUNS times (3 unless given) on the same frames; the frame rate is shown for
the fastest, the median and the slowest run, since other work on the machine slows some runs.

BUILD_DIR is a build folder holding bench/gif_tool (the release build for real figures).
ffmpeg and ImageMagick are needed for the comparison only (apt-get install ffmpeg imagemagick).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

FRAMES = 100
DELAY = 3  # hundredths: 30 frames a second, as ffmpeg writes them


def run(argv, env=None):
    """Runs argv; returns (seconds, stdout)."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out, err = proc.communicate()
    seconds = time.monotonic() - start
    if proc.returncode != 0:
        raise SystemExit("failed: %s\n%s" % (" ".join(argv), err.decode(errors="replace")))
    return seconds, out.decode()


def run_measured(argv, env=None):
    """Like run, with the child's peak memory from wait4."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out = proc.stdout.read()
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    if status != 0:
        raise SystemExit("failed: %s\n%s" % (" ".join(argv), err.decode(errors="replace")))
    return seconds, usage.ru_maxrss, out.decode()


def psnr(tool, gif, frames):
    _, out = run([tool, "psnr", gif, frames])
    first = out.splitlines()[0].split()
    values = dict(zip(first[0::2], first[1::2]))
    return values


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    tool = os.path.join(sys.argv[1], "bench", "gif_tool")
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="gif-compare-")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    os.makedirs(work, exist_ok=True)
    for needed in ("ffmpeg", "convert"):
        if not shutil.which(needed):
            raise SystemExit(needed + " is missing: apt-get install ffmpeg imagemagick")

    sets = {}
    standin = os.path.join(work, "standin")
    if not os.path.isdir(standin):
        run([tool, "standin", standin, str(FRAMES)])
    sets["stand-in movie"] = standin
    synthetic = os.path.join(work, "synthetic")
    if not os.path.isdir(synthetic):
        os.makedirs(synthetic)
        run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=800x600:r=30", "-f", "lavfi",
             "-i", "mandelbrot=s=800x600:r=30", "-filter_complex", "blend=all_mode=average",
             "-frames:v", str(FRAMES), os.path.join(synthetic, "%03d.png")])
    sets["synthetic"] = synthetic

    one_thread = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
    rows = []
    for name, frames in sets.items():
        results = {}
        out = os.path.join(work, "out-" + name.replace(" ", "-"))
        os.makedirs(out, exist_ok=True)

        pngs = sorted(os.path.join(frames, f) for f in os.listdir(frames) if f.endswith(".png"))
        commands = {
            "ours (one worker thread)": [tool, "render", frames, "{gif}", str(DELAY)],
            "ffmpeg": ["ffmpeg", "-v", "error", "-y", "-threads", "1", "-filter_threads", "1",
                       "-filter_complex_threads", "1", "-framerate", "30", "-i",
                       os.path.join(frames, "%03d.png"), "-filter_complex",
                       "split[a][b];[a]palettegen=stats_mode=single[p];"
                       "[b][p]paletteuse=new=1:dither=floyd_steinberg",
                       "-threads", "1", "{gif}"],
            "ImageMagick": ["convert", "-limit", "thread", "1", "-delay", str(DELAY)] + pngs
                           + ["-dither", "FloydSteinberg", "-colors", "256", "{gif}"],
        }
        files = {"ours (one worker thread)": "ours.gif", "ffmpeg": "ffmpeg.gif",
                 "ImageMagick": "imagemagick.gif"}
        times = {who: [] for who in commands}
        peaks = {who: 0 for who in commands}
        # Runs interleaved, so that a busy spell of the machine does not fall on one renderer.
        for _ in range(runs):
            for who, argv in commands.items():
                gif = os.path.join(out, files[who])
                seconds, peak, text = run_measured([a.replace("{gif}", gif) for a in argv],
                                                   env=one_thread)
                if who.startswith("ours"):
                    fields = dict(zip(text.split()[0::2], text.split()[1::2]))
                    seconds, peak = float(fields["seconds"]), int(fields["peak_kb"])
                times[who].append(seconds)
                peaks[who] = max(peaks[who], peak)
        for who in commands:
            results[who] = (sorted(times[who]), peaks[who], os.path.join(out, files[who]))

        for who, (seconds, peak, gif) in results.items():
            q = psnr(tool, gif, frames)
            fps = [FRAMES / s for s in seconds]
            rows.append((name, who, max(fps), fps[len(fps) // 2], min(fps), float(q["psnr_mean"]),
                         float(q["psnr_min"]), os.path.getsize(gif) / 1e6, peak / 1024.0,
                         int(q["images"])))

    print("%d runs each; peak MB of our renderer counts from the first frame read" % runs)
    print("%-15s %-25s %7s %7s %7s %8s %8s %8s %8s %6s" % (
        "frames", "renderer", "fps max", "median", "min", "PSNR dB", "worst", "size MB",
        "peak MB", "images"))
    for r in rows:
        print("%-15s %-25s %7.1f %7.1f %7.1f %8.2f %8.2f %8.2f %8.1f %6d" % r)

    # The renderer keeps a few frames, not the recording: its peak for 10 and for 100 frames.
    print("peak resident memory of our renderer (whole process / growth while rendering):")
    for name, frames in sets.items():
        for count in (10, FRAMES):
            gif = os.path.join(work, "memory.gif")
            _, peak, text = run_measured([tool, "render", frames, gif, str(DELAY), str(count)])
            fields = dict(zip(text.split()[0::2], text.split()[1::2]))
            print("%-15s %3d frames: process %6.1f MB, renderer %6.1f MB over %6.1f MB before" % (
                name, count, peak / 1024.0, (int(fields["peak_kb"]) - int(fields["rss_before_kb"]))
                / 1024.0, int(fields["rss_before_kb"]) / 1024.0))


if __name__ == "__main__":
    main()
