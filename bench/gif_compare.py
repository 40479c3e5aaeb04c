#!/usr/bin/env python3
"""GIF rendering of 100 recorded 800 x 600 frames, side by side with the two tools a user would
pick instead: ffmpeg (palettegen stats_mode=single, paletteuse new=1 with Floyd-Steinberg, one
thread) and ImageMagick (convert -dither FloydSteinberg -colors 256, one thread).

Two frame sets: the stand-in movie's animation (as our recording captures it) and a hard
synthetic set made by ffmpeg (testsrc2 averaged with mandelbrot). For each tool: frames per
second of the rendering, the PSNR of every shown frame against its recorded frame (mean and
worst), the file size, and the peak memory of the process.

    bench/gif_compare.py BUILD_DIR [WORK_DIR]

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
        out = os.path.join(work, name.replace(" ", "_"))
        os.makedirs(out, exist_ok=True)

        gif = os.path.join(out, "ours.gif")
        _, peak, text = run_measured([tool, "render", frames, gif, str(DELAY)])
        fields = dict(zip(text.split()[0::2], text.split()[1::2]))
        results["ours (one worker thread)"] = (float(fields["seconds"]), int(fields["peak_kb"]), gif)

        gif = os.path.join(out, "ffmpeg.gif")
        seconds, peak, _ = run_measured(
            ["ffmpeg", "-v", "error", "-y", "-threads", "1", "-filter_threads", "1",
             "-filter_complex_threads", "1", "-framerate", "30", "-i",
             os.path.join(frames, "%03d.png"), "-filter_complex",
             "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=floyd_steinberg",
             "-threads", "1", gif], env=one_thread)
        results["ffmpeg"] = (seconds, peak, gif)

        gif = os.path.join(out, "imagemagick.gif")
        pngs = sorted(os.path.join(frames, f) for f in os.listdir(frames) if f.endswith(".png"))
        seconds, peak, _ = run_measured(["convert", "-limit", "thread", "1", "-delay", str(DELAY)] + pngs
                                        + ["-dither", "FloydSteinberg", "-colors", "256", gif],
                                        env=one_thread)
        results["ImageMagick"] = (seconds, peak, gif)

        for who, (seconds, peak, gif) in results.items():
            q = psnr(tool, gif, frames)
            rows.append((name, who, FRAMES / seconds, float(q["psnr_mean"]), float(q["psnr_min"]),
                         os.path.getsize(gif) / 1e6, peak / 1024.0, int(q["images"])))

    print("%-15s %-26s %8s %10s %10s %9s %9s %7s" % ("frames", "renderer", "fps", "PSNR dB",
                                                      "worst dB", "size MB", "peak MB", "images"))
    for r in rows:
        print("%-15s %-26s %8.1f %10.2f %10.2f %9.2f %9.1f %7d" % r)


if __name__ == "__main__":
    main()
