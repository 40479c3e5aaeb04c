#!/usr/bin/env python3
"""Independent reference of the genMap floor generator, for differential tests.

Usage: reference.py CASES
CASES holds one JSON object per line:
  {"id", "session_seed", "main_seed", "predraws", "seeded", "fix_secret",
   "cheats", "request"}
Prints one JSON object per line, in input order: {"id", "reply"} or
{"id", "error": true}.

Python 3.11 standard library only.
"""

import json
import re
import sys
import xml.etree.ElementTree as ET

M32 = 0xFFFFFFFF
N_WORDS = 624
SESSION_STREAMS = 2000
MAX_ATTEMPTS = 100_000
START = 35


class RejectedRequest(Exception):
    """The request is refused: no reply is set."""


# ---------------------------------------------------------------------------
# MT19937


def mt_seed(s, upto=N_WORDS):
    words = [0] * upto
    x = s & M32
    words[0] = x
    for i in range(1, upto):
        x = (1812433253 * (x ^ (x >> 30)) + i) & M32
        words[i] = x
    return words


def mt_twist(old):
    # Replaced in place in order of i: the late words read the new early ones.
    mt = old[:]
    for i in range(N_WORDS):
        y = (mt[i] & 0x80000000) | (mt[i + 1 if i < 623 else 0] & 0x7FFFFFFF)
        j = i + 397
        v = mt[j if j < N_WORDS else j - N_WORDS] ^ (y >> 1)
        if y & 1:
            v ^= 0x9908B0DF
        mt[i] = v
    return mt


def temper(y):
    y ^= y >> 11
    y ^= (y << 7) & 0x9D2C5680
    y ^= (y << 15) & 0xEFC60000
    y ^= y >> 18
    return y


def temper_all(words):
    out = []
    app = out.append
    for y in words:
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        app(y)
    return out


class MTRand:
    """One stream. `words` is never changed in place, so seeded states can be
    shared between cases; `out` holds the tempered words of the current
    refill and `idx` is the next one to hand out (624 = refill first)."""

    __slots__ = ("words", "out", "idx")

    def __init__(self, words, out, idx):
        self.words = words
        self.out = out
        self.idx = idx

    @classmethod
    def seeded(cls, s):
        words = mt_twist(mt_seed(s))
        return cls(words, temper_all(words), 0)

    def clone(self):
        return MTRand(self.words, self.out, self.idx)

    def refill(self):
        self.words = mt_twist(self.words)
        self.out = temper_all(self.words)
        self.idx = 0

    def next(self):
        if self.idx >= N_WORDS:
            self.refill()
        v = self.out[self.idx]
        self.idx += 1
        return v

    def below(self, n):
        if self.idx >= N_WORDS:
            self.refill()
        v = self.out[self.idx]
        self.idx += 1
        return (v * n) >> 32

    def skip(self, k):
        """Uses up k outputs without looking at them."""
        while k > 0:
            if self.idx >= N_WORDS:
                self.refill()
            step = min(k, N_WORDS - self.idx)
            self.idx += step
            k -= step


def first_output_after_seed(s):
    # Word 0 after the refill needs only seeded words 0, 1 and 397.
    w = mt_seed(s, 398)
    y = (w[0] & 0x80000000) | (w[1] & 0x7FFFFFFF)
    v = w[397] ^ (y >> 1)
    if y & 1:
        v ^= 0x9908B0DF
    return temper(v)


def successor_seed(first_output):
    x = (first_output * 2147483647) >> 32
    return (x ^ 0xBAADF00D) & 0x7FFFFFFF


class SessionCache:
    """Seeds and seeded states of the streams of one reseeded session,
    computed lazily up to the highest stream asked for."""

    def __init__(self, seed, count=SESSION_STREAMS):
        self.count = count
        self.seeds = [seed & M32]
        self.states = {}

    def stream_seed(self, i):
        while len(self.seeds) <= i:
            prev = self.seeds[-1]
            self.seeds.append(successor_seed(first_output_after_seed(prev)))
        return self.seeds[i]

    def stream(self, i):
        if not 0 <= i < self.count:
            raise IndexError(i)
        st = self.states.get(i)
        if st is None:
            st = MTRand.seeded(self.stream_seed(i))
            # Every stream but the last gave one output to seed its successor.
            if i < self.count - 1:
                st.idx = 1
            self.states[i] = st
        return st.clone()


_sessions = {}
_mains = {}


def session_stream(session_seed, i):
    cache = _sessions.get(session_seed)
    if cache is None:
        cache = _sessions[session_seed] = SessionCache(session_seed)
    return cache.stream(i)


def main_rand(main_seed):
    st = _mains.get(main_seed)
    if st is None:
        st = _mains[main_seed] = MTRand.seeded(main_seed)
    return st.clone()


# ---------------------------------------------------------------------------
# Grid helpers

COL = [n % 10 for n in range(80)]


def _nbrs(n):
    out = []
    if COL[n] < 9:
        out.append(n + 1)
    if COL[n] > 0:
        out.append(n - 1)
    if n >= 10:
        out.append(n - 10)
    if n < 70:
        out.append(n + 10)
    return tuple(out)


# Neighbours in the order L+1, L-1, L-10, L+10 (the secret-room order).
NBRS = [_nbrs(n) for n in range(80)]


# ---------------------------------------------------------------------------
# Reachable room targets
#
# Non-XL floors keep exactly RoomTarget grown rooms, which form a tree without
# extra contacts inside columns 1..9. Boss, top-secret and four more dead ends
# (three on floor 1) need 6 (5) leaves: 7 rooms cannot hold six leaves (the two
# inner cells would both need four neighbours and sit side by side), 6 rooms
# cannot hold five. XL floors grow RoomTarget - 1 rooms and need an extra room
# whose neighbours are all ordinary rooms; with 8 (floor 1: 7) grown rooms every
# leaf is a pending dead end and every free cell beside an inner room touches
# one, so RoomTarget 9 (floor 1: 8) can never be met either.
#
# Upper bounds: MAX_TREE_ROOMS is the largest induced tree through cell 35 in
# columns 1..9 (start excluded), found by an exhaustive search; XL floors add
# extra rooms only beside rooms, in columns 2..8, and must leave the boss
# partner cell empty.

XL_MAX_TARGET = 70  # 72 cells of columns 1..9, less the start and the partner


def min_target(xl, floor):
    base = 7 if floor == 1 else 8
    return base + 2 if xl else base


def target_reachable(target, xl, floor):
    if target < min_target(xl, floor):
        return False
    if xl:
        return target <= XL_MAX_TARGET
    return target <= MAX_TREE_ROOMS


# ---------------------------------------------------------------------------
# The generator


class Gen:
    def __init__(self, args, fix_secret, rng, cheats):
        self.TreasureRule = args["TreasureRule"]
        self.FloorNumber = args["FloorNumber"]
        self.MinibossPool = args["MinibossPool"]
        self.SacrificeChallengeBonus = args["SacrificeChallengeBonus"]
        self.StartCell = args["StartCell"]
        self.XlFloor = args["XlFloor"]
        self.RoomTarget = args["RoomTarget"]
        self.CurseBonus = args["CurseBonus"]
        self.LibraryBonus = args["LibraryBonus"]
        self.ArcadeGate = args["ArcadeGate"]
        self.FixSecretPlacement = fix_secret
        self.rng = rng
        self.cheats = cheats

        self.Grid = []
        self.Frontier = []
        self.DeadEnds = []
        self.RoomsPlaced = 0
        self.BossCell = 45
        self.SecondBossCell = -1
        self.SecretCell = -1
        self.TopSecretCell = -1
        self.StartCellCopy = -1
        self.ShopCell = -1
        self.TreasureCell = -1
        self.SecondTreasureCell = -1
        self.MinibossCell = -1
        self.ArcadeCell = -1
        self.ChallengeCell = -1
        self.CurseCell = -1
        self.SacrificeCell = -1
        self.LibraryCell = -1
        self.SpareValue17 = 0
        self.GrowthCount = 0
        self.ChildCount = 0
        self.NeighboursAllRooms = 0

    # -- helpers -----------------------------------------------------------

    def occupied_count(self, n):
        g = self.Grid
        return sum(1 for m in NBRS[n] if g[m] > 0)

    def k(self, c):
        g = self.Grid
        ts = self.TopSecretCell
        return sum(1 for m in NBRS[c] if g[m] > 0 and m != ts)

    def take_dead_end(self):
        de = self.DeadEnds
        if not de:
            return -1
        i = self.rng.below(len(de))
        return de.pop(i)

    def try_add_room(self, n):
        g = self.Grid
        if n == START or (
            g[n] == 0 and self.occupied_count(n) < 2 and self.GrowthCount < self.RoomTarget
        ):
            g[n] = 1
            self.Frontier.append(n)
            self.ChildCount += 1
            if n != START:
                self.GrowthCount += 1

    def start_is_stuck(self):
        """True when none of the start cell's four steps can add a room."""
        g = self.Grid
        if self.GrowthCount >= self.RoomTarget:
            return True
        for n in (36, 34, 45, 25):
            if g[n] == 0 and self.occupied_count(n) < 2:
                return False
        return True

    def cell_state(self, c):
        s = 1 if self.Grid[c] > 0 else 2
        if s == 2:
            self.NeighboursAllRooms = 0
        if c == self.BossCell or c == self.SecondBossCell or c == self.TopSecretCell:
            s = 0
            self.NeighboursAllRooms = 0
        if s == 1 and c in self.DeadEnds:
            s = 0
        if c == self.SecretCell:
            s = 0
            self.NeighboursAllRooms = 0
        return s

    # -- generation --------------------------------------------------------

    def exit_ok(self):
        return (
            self.RoomsPlaced >= self.RoomTarget
            and len(self.Grid) > 1
            and self.BossCell not in (45, 25, 36, 34)
            and (self.SecretCell != -1 or self.FloorNumber >= 3)
        )

    def generate(self):
        names = self.cheats
        self.ForceMiniboss = "Miniboss Room Always Spawns" in names
        self.ForceSacrifice = "Sacrifice Room Always Spawns" in names
        self.ForceLibrary = "Library Always Spawns" in names
        self.ForceCurse = "Curse Room Always Spawns" in names
        self.ForceChallenge = "Challenge Room Always Spawns" in names
        self.ForceArcade = "Arcade Always Spawns" in names
        self.NoTreasure = "Treasure Room Never Spawns" in names
        self.TwoTreasures = "Two Treasure Rooms Always Spawn" in names
        self.KeepItemShop = "Item/Shop Rooms Until Chest" in names
        self.AnyForced = (
            self.ForceMiniboss
            or self.ForceSacrifice
            or self.ForceLibrary
            or self.ForceCurse
            or self.ForceChallenge
            or self.ForceArcade
        )
        self.Grid = []
        self.BossCell = 45
        attempts = 0
        while not self.exit_ok():
            if attempts >= MAX_ATTEMPTS:
                raise RejectedRequest("attempt bound reached")
            attempts += 1
            self.attempt()
        return attempts

    def grow(self):
        rng = self.rng
        c = 0.0
        while c < 300:
            snapshot = self.Frontier
            self.Frontier = []
            if self.RoomTarget > 15:
                self.try_add_room(START)
                if snapshot == [START] and self.start_is_stuck():
                    # Each remaining pass draws four times for the start cell
                    # only and changes nothing.
                    passes = 0
                    while c < 300:
                        c += 0.5
                        passes += 1
                    rng.skip(4 * passes)
                    return
            elif not snapshot:
                return  # nothing can change any more and nothing is drawn
            for x in snapshot:
                self.ChildCount = 0
                col = COL[x]
                if rng.below(2) == 0 and col < 9:
                    self.try_add_room(x + 1)
                if rng.below(2) == 0 and col > 1:
                    self.try_add_room(x - 1)
                if rng.below(2) == 0 and x < 70:
                    self.try_add_room(x + 10)
                if rng.below(2) == 0 and x > 10:
                    self.try_add_room(x - 10)
                if self.ChildCount == 0 and x != START:
                    self.DeadEnds.append(x)
            if len(self.Frontier) < 2:
                c -= 0.5
            c += 1

    def secret_and_extras(self):
        rng = self.rng
        g = self.Grid
        xl = self.XlFloor
        if xl and len(self.DeadEnds) > 6:
            del self.DeadEnds[:-6]
        over2_cache = None  # cells with k > 2; valid until the grid changes
        for t in range(3000):
            L = rng.below(80)
            col = COL[L]
            if g[L] != 0 or col < 2 or col > 8:
                continue
            nb = self.occupied_count(L)
            self.NeighboursAllRooms = 1
            if nb == 0:
                ok = 0
            else:
                ok = 1
                for m in NBRS[L]:
                    if self.cell_state(m) == 0:
                        ok = 0
                        break
            accepted = (nb > 2 and ok == 1) or (
                t > 300
                and self.NeighboursAllRooms == 1
                and (nb > 2 or (nb >= 2 and (t > 600 or ok == 1)))
            )
            if accepted and self.SecretCell == -1:
                place = True
                if self.FixSecretPlacement and not (nb > 2 and self.k(L) > 2):
                    if over2_cache is None:
                        over2_cache = [c for c in range(80) if self.k(c) > 2]
                    if any(c != L for c in over2_cache):
                        place = False
                if place:
                    g[L] = 100 + rng.below(5)
                    self.SecretCell = L
            if self.RoomsPlaced <= self.RoomTarget and xl and L != self.SecretCell:
                if ok == 1 and nb > 1:
                    g[L] = 0.75
                    self.RoomsPlaced += 1
                    over2_cache = None
                elif ok == 1 and nb == 1:
                    if rng.below(2) == 0:
                        g[L] = 0.75
                        self.RoomsPlaced += 1
                        over2_cache = None
            elif self.SecretCell != -1:
                break
        if self.FixSecretPlacement and self.SecretCell == -1:
            cand = []
            for c in range(80):
                if g[c] != 0:
                    continue
                kc = self.k(c)
                if kc > 2:
                    cand = [c]
                    break
                if kc == 2:
                    cand.append(c)
            if cand:
                L = cand[rng.below(len(cand))]
                g[L] = 100 + rng.below(5)
                self.SecretCell = L

    def special_rooms(self):
        rng = self.rng
        take = self.take_dead_end
        self.ShopCell = take()
        if self.NoTreasure:
            pass
        elif self.TwoTreasures:
            self.TreasureCell = take()
        elif self.TreasureRule >= 5:
            pass
        elif self.TreasureRule == 2:
            if rng.below(3) != 1:
                self.TreasureCell = take()
        else:
            self.TreasureCell = take()
        if not self.NoTreasure and (
            self.TwoTreasures or (self.XlFloor and self.TreasureRule < 5)
        ):
            self.SecondTreasureCell = take()
        if self.AnyForced and self.DeadEnds:
            if self.ForceMiniboss and self.MinibossPool:
                self.MinibossCell = take()
            elif self.ForceSacrifice:
                self.SacrificeCell = take()
            elif self.ForceLibrary:
                self.LibraryCell = take()
            elif self.ForceCurse:
                self.CurseCell = take()
            elif self.ForceChallenge:
                self.ChallengeCell = take()
            elif self.ForceArcade:
                self.ArcadeCell = take()
        de = self.DeadEnds
        if self.SacrificeCell == -1 and de:
            if rng.below(7) == 0:
                self.SacrificeCell = take()
            elif rng.below(4) == 0 and self.SacrificeChallengeBonus:
                self.SacrificeCell = take()
        if self.LibraryCell == -1 and de:
            if rng.below(20) == 0:
                self.LibraryCell = take()
            elif self.LibraryBonus and rng.below(4) == 0:
                self.LibraryCell = take()
        if self.CurseCell == -1 and de:
            if rng.below(2) == 0:
                self.CurseCell = take()
            elif self.CurseBonus and rng.below(4) == 0:
                self.CurseCell = take()
        if self.MinibossCell == -1 and de:
            hit = rng.below(4) == 0
            if not hit and self.FloorNumber == 1:
                hit = rng.below(3) == 0
            if hit and self.MinibossPool:
                self.MinibossCell = take()
        if self.ChallengeCell == -1 and de:
            if self.SacrificeChallengeBonus and self.FloorNumber > 1:
                if rng.below(2) == 0 or self.FloorNumber > 2:
                    self.ChallengeCell = take()
        if self.ArcadeCell == -1 and de:
            if self.ArcadeGate >= 5 and self.FloorNumber % 2 == 0:
                self.ArcadeCell = take()

    def attempt(self):
        rng = self.rng
        self.DeadEnds = []
        self.Grid = [0] * 80
        self.Frontier = []
        self.try_add_room(START)
        rng.below(4)
        self.GrowthCount = 0
        if self.XlFloor:
            self.RoomTarget -= 1
        self.grow()
        if self.XlFloor:
            self.RoomTarget += 1
        self.StartCellCopy = START
        self.StartCell = START
        self.RoomsPlaced = self.GrowthCount

        if self.DeadEnds:
            self.BossCell = self.DeadEnds.pop()

        if self.XlFloor:
            b = self.BossCell
            cand = -1
            partners = []
            if COL[b] < 9:
                partners.append(b + 1)
            if COL[b] > 1:
                partners.append(b - 1)
            if b < 70:
                partners.append(b + 10)
            if b > 10:
                partners.append(b - 10)
            for p in partners:
                if self.occupied_count(p) == 1:
                    cand = p
            if cand > 0:
                self.SecondBossCell = b
                self.BossCell = cand
            else:
                self.BossCell = 34
        else:
            self.SecondBossCell = -1

        self.SecretCell = -1
        self.TopSecretCell = self.take_dead_end()

        if 2 * self.RoomsPlaced > self.RoomTarget and self.BossCell != 34:
            self.secret_and_extras()

        self.MinibossCell = self.ArcadeCell = self.ChallengeCell = -1
        self.CurseCell = self.SacrificeCell = self.LibraryCell = -1
        self.SecondTreasureCell = self.TreasureCell = -1
        self.SpareValue17 = 0
        need = 3 if self.FloorNumber == 1 else 4
        if len(self.DeadEnds) < need or self.BossCell == self.StartCell or self.BossCell <= 0:
            self.Grid = []
            self.RoomsPlaced = 0
        elif not (self.FloorNumber == 11 and not self.KeepItemShop):
            self.special_rooms()

        if self.FloorNumber > 6 and not self.KeepItemShop:
            self.TreasureCell = self.SecondTreasureCell = self.ShopCell = -1


# ---------------------------------------------------------------------------
# Request and reply

_NUMBER_RE = re.compile(r"\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*\Z")


def read_int(el):
    text = "".join(el.itertext())
    if not _NUMBER_RE.match(text):
        raise RejectedRequest("not a number: %r" % text)
    v = float(text)
    if v != v or v in (float("inf"), float("-inf")):
        raise RejectedRequest("number out of range")
    i = int(v)  # truncates toward zero
    if not -(2**31) <= i <= 2**31 - 1:
        raise RejectedRequest("number out of range")
    return i


def kind(el):
    return el.tag.lower() if isinstance(el.tag, str) else ""


def parse_request(text):
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        raise RejectedRequest("bad XML: %s" % e)
    top = list(root)
    if not top:
        raise RejectedRequest("no arguments element")
    args = list(top[0])
    if len(args) < 10:
        raise RejectedRequest("fewer than ten arguments")

    def num(i, default):
        return read_int(args[i]) if kind(args[i]) == "number" else default

    def flag(i):
        return kind(args[i]) == "true"

    pool = []
    if kind(args[2]) == "array":
        for entry in args[2]:
            inner = list(entry)
            if not inner:
                raise RejectedRequest("array entry without a value")
            pool.append(read_int(inner[0]) if kind(inner[0]) == "number" else -1)

    return {
        "TreasureRule": num(0, -1),
        "FloorNumber": num(1, -1),
        "MinibossPool": pool,
        "SacrificeChallengeBonus": flag(3),
        "StartCell": num(4, -1),
        "XlFloor": flag(5),
        "RoomTarget": num(6, 10),
        "CurseBonus": num(7, 0) != 0,
        "LibraryBonus": flag(8),
        "ArcadeGate": num(9, 0),
    }


def cell_text(v):
    if v == 0:
        return "<number>0</number>"
    if v == 1:
        return "<number>1</number>"
    if v >= 100:
        return "<string>hide%d</string>" % int(v - 100)
    return "<number>0.75</number>"


def build_reply(gen):
    parts = ['<array><property id="0"><array>']
    for i, v in enumerate(gen.Grid):
        parts.append('<property id="%d">%s</property>' % (i, cell_text(v)))
    parts.append("</array></property>")
    fields = [
        gen.StartCell,
        gen.StartCellCopy,
        gen.RoomsPlaced,
        gen.ShopCell,
        gen.BossCell,
        gen.SecondBossCell,
        gen.SecretCell,
        gen.TopSecretCell,
        gen.MinibossCell,
        gen.ArcadeCell,
        gen.ChallengeCell,
        -1,
        -1,
        -1,
        gen.CurseCell,
        gen.SacrificeCell,
        gen.SpareValue17,
        gen.LibraryCell,
        gen.TreasureCell,
        gen.SecondTreasureCell,
    ]
    for k, v in enumerate(fields, start=1):
        if v == -1:
            parts.append('<property id="%d"><undefined/></property>' % k)
        else:
            parts.append('<property id="%d"><number>%d</number></property>' % (k, v))
    parts.append("</array>")
    return "".join(parts)


def floor_stream(floor):
    f = 10 if floor == 11 else floor
    return f * 10 + 4


def run_case(case, stats=None):
    args = parse_request(case["request"])
    floor = args["FloorNumber"]
    stream = floor_stream(floor)
    if case.get("seeded") and 0 <= stream < SESSION_STREAMS:
        rng = session_stream(case["session_seed"], stream)
    else:
        rng = main_rand(case["main_seed"])
    rng.skip(int(case.get("predraws", 0)))
    if not target_reachable(args["RoomTarget"], args["XlFloor"], floor):
        raise RejectedRequest("unreachable room target")
    gen = Gen(args, bool(case.get("fix_secret")), rng, frozenset(case.get("cheats", ())))
    attempts = gen.generate()
    if stats is not None:
        stats.append(attempts)
    return gen, build_reply(gen)


# ---------------------------------------------------------------------------
# Largest induced tree (upper bound of a non-XL room target)


def max_induced_tree(width=9, height=8, start=(3, 4)):
    """Largest number of cells of an induced tree of the grid graph on columns
    1..9, rows 0..7 that contains cell 35, less one for the start cell.

    Row-major profile search: the profile holds, for the last cell visited in
    each column, its component label (0 = empty); a component that drops out
    of the profile is finished, which is allowed only when it is the whole
    tree."""
    def normalise(prof):
        mp = {}
        return tuple(0 if x == 0 else mp.setdefault(x, len(mp) + 1) for x in prof)

    best = -1
    states = {((0,) * width, False): 0}
    for r in range(height):
        for j in range(width):
            is35 = (r, j) == start
            new = {}

            def keep(key, cnt):
                if new.get(key, -1) < cnt:
                    new[key] = cnt

            for (prof, has35), cnt in states.items():
                up = prof[j]
                left = prof[j - 1] if j > 0 else 0
                # cell left empty (never the start cell)
                if not is35:
                    p2 = list(prof)
                    p2[j] = 0
                    if up and up not in p2:
                        if has35 and not any(p2):
                            best = max(best, cnt)  # the tree is finished
                    else:
                        keep((normalise(p2), has35), cnt)
                # cell taken
                if up and left and up == left:
                    continue  # would close a cycle
                p2 = list(prof)
                if up and left:
                    p2 = [up if x == left else x for x in p2]
                    p2[j] = up
                else:
                    p2[j] = up or left or max(prof) + 1
                keep((normalise(p2), has35 or is35), cnt + 1)
            states = new
    for (prof, has35), cnt in states.items():
        if has35 and len({x for x in prof if x}) == 1:
            best = max(best, cnt)
    return best - 1


# Computed once by max_induced_tree(); kept as a constant so that the script
# starts at once. The self-check recomputes it.
MAX_TREE_ROOMS = 47


def main(argv):
    if len(argv) != 2:
        print("usage: reference.py CASES", file=sys.stderr)
        return 2
    out = sys.stdout
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            case = json.loads(line)
            try:
                _, reply = run_case(case)
                res = {"id": case["id"], "reply": reply}
            except (RejectedRequest, ValueError, KeyError, TypeError, IndexError):
                res = {"id": case.get("id"), "error": True}
            out.write(json.dumps(res) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
