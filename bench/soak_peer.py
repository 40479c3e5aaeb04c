#!/usr/bin/env python3
"""A soak of the host: a movie peer that plays random valid and hostile actions for a while and
samples the host's memory once a minute.

The host starts this program itself, as its movie peer:

    QUORVANE_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \\
    QUORVANE_MOVIE_PEER="python3 bench/soak_peer.py --minutes 20 --out soak.csv" \\
        build/release/shell/quorvane

The host is this program's parent, so its memory is read from /proc/PPID. Each line of the
output is `minute,actions,rss_kib,hwm_kib`; at the end the peer asks the host to quit.
"""

import argparse
import os
import random
import sys
import time

# Menu items whose handlers need no person: the unattended host cancels their dialogs. Exit,
# the save replacement and the outside links are left out: they end the run or leave the host.
CLICKS = [
    "EditStartingItems1", "RandomStartingItems1", "GiveItem1", "GiveTrinket1", "GiveRandomPill1",
    "GiveRandomCardTrinket1", "GiveRandomItem1", "Reroll1", "RerollD201", "EnableSeededRandom1",
    "RandomSeed1", "EditSeed1", "NewSeedEachRun1", "EditCheats1", "eleporttoRoom1",
    "eleporttoFloor1", "SetColor1", "ShowI1", "ShowDamageOnHit1", "ShowEnemyHPOnHit1",
    "ShowEnemyHPNumbersOnHit1", "EnableChallengeMode1", "OpenChallenge1", "SaveChallenge1",
    "ShowInfo1", "FixExplosiveDiharrea1", "FixChallangeRoomFlySpawn1", "FixTheHabit1",
    "NoSuchItem1",
]
WINDOWS = ["TForm5", "TForm15", "TForm22", "TForm23", "TForm99"]


class Peer:
    def __init__(self, rng, work):
        self.rng = rng
        self.work = work
        self.inp = sys.stdin.buffer
        self.out = sys.stdout.buffer
        self.actions = 0
        self.depth = 0

    # Framing: "KIND LENGTH\n" PAYLOAD "\n".
    def send(self, kind, payload=b""):
        if isinstance(payload, str):
            payload = payload.encode()
        self.out.write(b"%s %d\n" % (kind.encode(), len(payload)) + payload + b"\n")
        self.out.flush()

    def receive(self):
        header = self.inp.readline()
        if not header:
            raise EOFError
        kind, length = header.decode().split()
        payload = self.inp.read(int(length))
        self.inp.read(1)
        return kind, payload

    def value(self, path):
        r = self.rng.random()
        if r < 0.05:
            return "x" * self.rng.choice([1000, 100000, 1000000])
        if r < 0.10:
            return "junk<>&;" + str(self.rng.random())
        if path.endswith("levz") or "levz." in path:
            return str(self.rng.randint(1, 11))
        if path.endswith("colit") or path.endswith("cols"):
            return ",".join(str(self.rng.randint(1, 198)) for _ in range(self.rng.randint(0, 30)))
        return str(self.rng.randint(0, 200))

    def answer(self, kind, payload):
        """Answers what the host asks while an action of ours runs; False when it is ours."""
        if kind == "call":
            if self.depth < 3 and self.rng.random() < 0.05:
                self.depth += 1
                self.request(self.random_request())
                self.depth -= 1
            self.send("result", "<undefined/>")
        elif kind == "get":
            self.send("value", self.value(payload.decode(errors="replace")))
        elif kind == "frame":
            self.send("value", "1")
        return True

    def serve(self):
        """Serves the host until our action's done or error."""
        while True:
            kind, payload = self.receive()
            if kind in ("done", "error"):
                return
            if kind in ("call", "get", "frame"):
                self.answer(kind, payload)

    def request(self, text):
        self.send("request", text)
        self.serve()

    def random_request(self):
        rng = self.rng
        num = lambda n: "<number>%s</number>" % n
        string = lambda s: "<string>%s</string>" % s
        name = rng.choice(["IRnd", "FRnd", "NewStart", "genMap", "getStartupItems",
                           "StartChallenge", "SaveFile", "LoadFile", "DeleteFile", "Hurt",
                           "GetSaveName", "GetApplicationPath", "hostDebug", "FullScreenToggle",
                           "Bogus", "broken"])
        path = os.path.join(self.work, "soak%d.txt" % rng.randint(0, 9))
        if name == "IRnd" or name == "FRnd":
            args = num(rng.randint(0, 60)) + num(rng.randint(-5, 2100))
        elif name == "NewStart" or name == "FullScreenToggle":
            args = rng.choice(["<true/>", "<false/>"])
        elif name == "genMap":
            args = (num(1) + num(rng.randint(1, 11)) +
                    "<array><property id=\"0\"><number>2</number></property></array><false/>" +
                    num(35) + rng.choice(["<true/>", "<false/>"]) + num(rng.randint(5, 20)) +
                    num(0) + "<false/>" + num(0))
        elif name == "SaveFile":
            args = string(path) + string("line\n" * rng.randint(0, 2000))
        elif name in ("LoadFile", "DeleteFile"):
            args = string(path)
        elif name == "broken":
            return "<invoke name=\"IRnd\" returntype=\"xml\"><arguments><number>"
        else:
            args = ""
        return '<invoke name="%s" returntype="xml"><arguments>%s</arguments></invoke>' % (name, args)

    def act(self):
        rng = self.rng
        r = rng.random()
        if r < 0.55:
            self.request(self.random_request())
        elif r < 0.80:
            self.send("click", rng.choice(CLICKS))
            self.serve()
        elif r < 0.90:
            steps = rng.choice(["press cancel", "Edit1=5", "ListView1=0", "Nothing=1", "=\n\n"])
            self.send("window", rng.choice(WINDOWS) + "\n" + steps)
            self.serve()
        elif r < 0.95:
            self.send("answer", rng.choice(["cancel", "box 2", "dialog\npress cancel", "bogus"]))
        else:
            self.send(rng.choice(["x", "unknown", "fscommand"]), "a" * rng.randint(0, 100))
        self.actions += 1


def memory(pid):
    rss = hwm = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("VmHWM:"):
                hwm = int(line.split()[1])
    return rss, hwm


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=20)
    parser.add_argument("--out", default="soak.csv")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    host = os.getppid()
    work = os.path.abspath(os.path.dirname(options.out) or ".")
    peer = Peer(random.Random(options.seed), work)
    start = time.monotonic()
    next_sample = 0
    with open(options.out, "w") as out:
        try:
            # The movie's start: loaded, then a run.
            peer.request('<invoke name="Loaded" returntype="xml"><arguments></arguments></invoke>')
            while True:
                elapsed = time.monotonic() - start
                if elapsed >= next_sample * 60:
                    rss, hwm = memory(host)
                    out.write("%d,%d,%d,%d\n" % (next_sample, peer.actions, rss, hwm))
                    out.flush()
                    next_sample += 1
                if elapsed >= options.minutes * 60:
                    break
                peer.act()
            peer.send("request", '<invoke name="Quit" returntype="xml"><arguments></arguments></invoke>')
        except (EOFError, BrokenPipeError, ProcessLookupError, FileNotFoundError):
            out.write("host gone after %d actions\n" % peer.actions)


if __name__ == "__main__":
    main()
