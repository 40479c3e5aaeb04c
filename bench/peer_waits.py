#!/usr/bin/env python3
"""Waits of the host for its movie peer, measured through the real binary.

    python3 bench/peer_waits.py --host "build/release/bin/Thornwake CNF Quorvane"

Two runs, each a host of its own (offscreen, unattended) with this program as its peer:

With --stubborn the peer also stays when its input ends (and ignores SIGTERM), so the host has
to kill it.

stream   The peer starts a GIF recording, clicks "Show Damage On Hit" and, instead of answering
         the host's call, streams nested requests for --stream seconds: each a NewStart whose
         read of _root.chaps it answers after --delay ms, just inside the time-out
         (QUORVANE_PEER_TIMEOUT_MS, --timeout). --stop seconds into the stream the host gets
         SIGTERM; the peer goes on streaming and ignores SIGTERM itself. Printed: how long the
         host took to end after the signal, how long the host's own wait lasted, and the frames
         the recording wrote during the stream before the signal.
crossing The peer clicks Reroll1; when the host asks for the frame, the peer sends
         "click ShowDamageOnHit1" and then answers "value 1". Printed: whether both clicks ended
         with done, how long the exchange took, and the host's "ignored" lines.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

PNG = b"\x89PNG\r\n\x1a\n"


# ---- the peer (started by the host) ----


class Peer:
    def __init__(self, log, stubborn):
        self.stubborn = stubborn
        self.inp = sys.stdin.buffer
        self.out = sys.stdout.buffer
        self.log = open(log, "a", buffering=1)

    def note(self, text):
        self.log.write("%.3f %s\n" % (time.monotonic(), text))

    def send(self, kind, payload=b""):
        self.out.write(kind.encode() + b" " + str(len(payload)).encode() + b"\n" + payload + b"\n")
        self.out.flush()

    def receive(self):
        header = self.inp.readline()
        if not header:
            self.note("end")
            if self.stubborn:
                time.sleep(120)  # neither exits nor reads: the host has to kill it
            sys.exit(0)
        kind, length = header.rstrip(b"\n").split(b" ")
        payload = self.inp.read(int(length))
        self.inp.read(1)
        return kind.decode(), payload

    def answer(self, kind, payload):
        """The plain answers of a peer that plays along."""
        if kind == "call":
            self.send("result", b"<undefined/>")
        elif kind == "get":
            self.send("value", b"1")
        elif kind == "frame":
            self.send("value", b"1")

    def until(self, kinds):
        while True:
            kind, payload = self.receive()
            if kind in kinds:
                return kind, payload
            self.answer(kind, payload)

    def click(self, item):
        self.send("click", item.encode())
        kind, payload = self.until(("done", "error"))
        self.note("%s %s %s" % (item, kind, payload.decode()))
        return kind

    def stream(self, args):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # whatever the peer does
        self.until(("load",))
        self.click("RecordGifAnimation1")
        self.send("click", b"ShowDamageOnHit1")
        self.until(("call",))
        self.note("streaming")
        end = time.monotonic() + args.stream
        request = b'<invoke name="NewStart" returntype="xml"><arguments><false/></arguments></invoke>'
        while time.monotonic() < end:
            self.send("request", request)
            while True:
                kind, payload = self.receive()
                if kind == "done":
                    break
                if kind == "get":
                    time.sleep(args.delay / 1000)
                self.answer(kind, payload)
        self.note("stream over")
        self.send("result", b"<undefined/>")
        while True:
            kind, payload = self.receive()
            self.answer(kind, payload)

    def crossing(self, args):
        self.until(("load",))
        self.send("click", b"Reroll1")
        started = time.monotonic()
        done = 0
        while done < 2:
            kind, payload = self.receive()
            if kind == "frame" and done == 0 and not getattr(self, "crossed", False):
                self.crossed = True
                self.send("click", b"ShowDamageOnHit1")
                self.send("value", b"1")
                continue
            if kind in ("done", "error"):
                done += 1
                self.note("%s after %.3f s" % (kind, time.monotonic() - started))
                continue
            if kind == "call":
                self.note("call " + payload.decode())
            self.answer(kind, payload)
        self.note("exchange over")
        self.send("request", b'<invoke name="Quit" returntype="xml"><arguments></arguments></invoke>')
        while True:
            kind, payload = self.receive()
            self.answer(kind, payload)


# ---- the driver ----


def frames(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(PNG)
    except OSError:
        return 0


def marks(log):
    out = []
    with open(log) as f:
        for line in f:
            at, _, text = line.rstrip("\n").partition(" ")
            out.append((float(at), text))
    return out


def start_host(args, scenario, work, log):
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "QUORVANE_UNATTENDED": "1",
        "QUORVANE_PEER_TIMEOUT_MS": str(args.timeout),
        "QUORVANE_MOVIE_PEER": '"%s" "%s" --peer %s --log "%s" --stream %s --delay %s%s' % (
            sys.executable, os.path.abspath(__file__), scenario, log, args.stream, args.delay,
            " --stubborn" if args.stubborn else ""),
    })
    err = open(os.path.join(work, "stderr.txt"), "wb")
    return subprocess.Popen([os.path.abspath(args.host)], cwd=work, env=env,
                            stdin=subprocess.DEVNULL, stderr=err)


def wait_mark(log, text, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(log):
            for at, t in marks(log):
                if t.startswith(text):
                    return at
        time.sleep(0.01)
    return None


def wait_disconnect(stderr, log, limit):
    """When the host let its peer go, or the peer saw its input end."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        with open(stderr, "rb") as f:
            if b"disconnected" in f.read():
                return time.monotonic()
        for at, t in marks(log):
            if t == "end":
                return at
        time.sleep(0.01)
    return None


def run_stream(args):
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "peer.log")
        host = start_host(args, "stream", work, log)
        streaming = wait_mark(log, "streaming", 30)
        if streaming is None:
            host.kill()
            sys.exit("the stream did not start")
        if args.stop <= 0:
            # No signal: how long the host's one wait lasts while the stream runs.
            end = wait_disconnect(os.path.join(work, "stderr.txt"), log, args.stream)
            lasted = (end or time.monotonic()) - streaming
            written = frames(os.path.join(work, "Recording.rec"))
            print("stream: the host's wait (time-out %d ms, nested reads answered after %d ms) "
                  "%s; %d frames written meanwhile" % (
                      args.timeout, args.delay, "ended after %.2f s" % lasted if end else
                      "still ran when the %.0f s stream was over" % args.stream, written))
            host.send_signal(signal.SIGTERM)
            try:
                host.wait(timeout=args.stream + 60)
            except subprocess.TimeoutExpired:
                host.kill()
                host.wait()
            return
        time.sleep(args.stop)
        written = frames(os.path.join(work, "Recording.rec"))
        signalled = time.monotonic()
        host.send_signal(signal.SIGTERM)
        try:
            host.wait(timeout=args.stream + 60)
        except subprocess.TimeoutExpired:
            host.kill()
            host.wait()
        ended = time.monotonic()
        stderr = open(os.path.join(work, "stderr.txt"), "rb").read().decode(errors="replace")
        print("stream: SIGTERM %.1f s into the stream; the host ended %.2f s after it (status %s)"
              % (args.stop, ended - signalled, host.returncode))
        print("stream: frames written during the first %.1f s of the stream: %d (timer every 33 ms)"
              % (args.stop, written))
        for line in stderr.splitlines():
            if line.startswith("movie peer:"):
                print("stream: host said: " + line)


def run_crossing(args):
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "peer.log")
        started = time.monotonic()
        host = start_host(args, "crossing", work, log)
        over = wait_mark(log, "exchange over", args.timeout / 1000 + 30)
        try:
            host.wait(timeout=30)
        except subprocess.TimeoutExpired:
            host.kill()
            host.wait()
        stderr = open(os.path.join(work, "stderr.txt"), "rb").read().decode(errors="replace")
        for at, text in marks(log):
            print("crossing: %7.3f s  %s" % (at - started, text))
        print("crossing: the exchange %s" % ("ended" if over else "did not end"))
        for line in stderr.splitlines():
            if line.startswith("movie peer:"):
                print("crossing: host said: " + line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host")
    parser.add_argument("--peer")
    parser.add_argument("--log")
    parser.add_argument("--stream", type=float, default=30)
    parser.add_argument("--stop", type=float, default=3, help="0: no signal in the stream")
    parser.add_argument("--delay", type=float, default=700)
    parser.add_argument("--timeout", type=int, default=1000)
    parser.add_argument("--runs", default="stream,crossing")
    parser.add_argument("--stubborn", action="store_true",
                        help="the peer stays when its input ends, until it is killed")
    args = parser.parse_args()
    if args.peer:
        peer = Peer(args.log, args.stubborn)
        try:
            getattr(peer, args.peer)(args)
        except BrokenPipeError:
            if args.stubborn:
                time.sleep(120)
            sys.exit(0)
        return
    if not args.host:
        parser.error("--host is needed")
    for run in args.runs.split(","):
        {"stream": run_stream, "crossing": run_crossing}[run](args)


if __name__ == "__main__":
    main()
