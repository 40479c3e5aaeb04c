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
import traceback
import xml.etree.ElementTree as ET
from array import array

M32 = 0xFFFFFFFF
N_WORDS = 624
SESSION_STREAMS = 2000
MAX_ATTEMPTS = 100_000
START = 35


class RejectedRequest(Exception):
    """The request is refused: no reply is set."""


# ---------------------------------------------------------------------------
# MT19937


def mt_seed(s):
    words = [0] * N_WORDS
    x = s & M32
    words[0] = x
    for i in range(1, N_WORDS):
        x = (1812433253 * (x ^ (x >> 30)) + i) & M32
        words[i] = x
    return words


def mt_twist(old):
    """Plain refill, kept to check mt_twist_fast."""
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
    """Plain tempering, kept to check temper_all_fast."""
    out = []
    app = out.append
    for y in words:
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        app(y)
    return out


# The refill and the tempering run on all words at once: the words are packed
# into one big integer, 32 bits a word, and masks keep each word's bits apart.


def _lanes(v, n, width=4):
    return int.from_bytes(v.to_bytes(width, "little") * n, "little")


def pack_words(words):
    return int.from_bytes(array("I", words).tobytes(), "little")


def unpack_words(x, n=N_WORDS):
    a = array("I")
    a.frombytes(x.to_bytes(4 * n, "little"))
    return a.tolist()


_UP227, _LO227, _ONE227 = _lanes(0x80000000, 227), _lanes(0x7FFFFFFF, 227), _lanes(1, 227)
_FULL227 = (1 << (32 * 227)) - 1
_FULL169 = (1 << (32 * 169)) - 1


def _twist_block(a, b, c, full):
    y = (a & _UP227) | (b & _LO227)
    return (c ^ ((y >> 1) & _LO227) ^ ((b & _ONE227) * 0x9908B0DF)) & full


def mt_twist_fast(w):
    """mt_twist on the words packed into one integer (word i at bit 32 i), in
    three blocks: new words 0..226 read only old words, 227..453 read the new
    words 0..226, 454..622 the new words 227..395; word 623 reads new word 0."""
    f = _FULL227
    p1 = _twist_block(w & f, (w >> 32) & f, w >> (32 * 397), f)
    p2 = _twist_block((w >> (32 * 227)) & f, (w >> (32 * 228)) & f, p1, f)
    p3 = _twist_block((w >> (32 * 454)) & f, w >> (32 * 455), p2, _FULL169)
    b0 = p1 & M32
    y = ((w >> (32 * 623)) & 0x80000000) | (b0 & 0x7FFFFFFF)
    last = ((p2 >> (32 * 169)) & M32) ^ (y >> 1) ^ (0x9908B0DF if b0 & 1 else 0)
    return p1 | (p2 << (32 * 227)) | (p3 << (32 * 454)) | (last << (32 * 623))


_M21 = _lanes((1 << 21) - 1, N_WORDS)
_M14 = _lanes((1 << 14) - 1, N_WORDS)
_TB = _lanes(0x9D2C5680, N_WORDS)
_TC = _lanes(0xEFC60000, N_WORDS)


def temper_all_fast(y):
    # The left shifts need no mask: the low 7 and 15 bits of both constants
    # are zero, so bits pushed into the next word are dropped.
    y ^= (y >> 11) & _M21
    y ^= (y << 7) & _TB
    y ^= (y << 15) & _TC
    y ^= (y >> 18) & _M14
    return unpack_words(y)


def below80_all(out):
    """DrawBelow(80) of each tempered word, as bytes."""
    x = int.from_bytes(array("Q", out).tobytes(), "little") * 80
    return x.to_bytes(8 * N_WORDS + 1, "little")[4::8]


class MTRand:
    """One stream. `words` (the state, packed into one integer), `out` (the
    tempered words of the current refill) and `l80` are never changed in place,
    so seeded states can be shared between cases; `idx` is the next word to
    hand out (624 = refill first)."""

    __slots__ = ("words", "out", "idx", "l80")

    def __init__(self, words, out, idx, l80=None):
        self.words = words
        self.out = out
        self.idx = idx
        self.l80 = l80  # DrawBelow(80) of each word of `out`, made on demand

    @classmethod
    def seeded(cls, s):
        words = mt_twist_fast(pack_words(mt_seed(s)))
        return cls(words, temper_all_fast(words), 0)

    def clone(self):
        return MTRand(self.words, self.out, self.idx, self.l80)

    def refill(self):
        self.words = mt_twist_fast(self.words)
        self.out = temper_all_fast(self.words)
        self.idx = 0
        self.l80 = None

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

    def find_below80(self, pattern, limit):
        """Moves past the outputs whose DrawBelow(80) does not match pattern,
        at most limit of them. Returns how many were passed, the matching
        output left as the next one; None when none of the limit matched."""
        if pattern is None:
            self.skip(limit)
            return None
        passed = 0
        while passed < limit:
            if self.idx >= N_WORDS:
                self.refill()
            if self.l80 is None:
                self.l80 = below80_all(self.out)
            end = min(N_WORDS, self.idx + limit - passed)
            m = pattern.search(self.l80, self.idx, end)
            if m is not None:
                passed += m.start() - self.idx
                self.idx = m.start()
                return passed
            passed += end - self.idx
            self.idx = end
        return None

    def skip(self, k):
        """Uses up k outputs without looking at them."""
        left = N_WORDS - self.idx
        if k <= left:
            self.idx += k
            return
        k -= left
        full, rest = divmod(k, N_WORDS)
        if rest == 0:
            full -= 1
            rest = N_WORDS
        # Whole refills that nobody reads need no tempering.
        for _ in range(full):
            self.words = mt_twist_fast(self.words)
        self.refill()
        self.idx = rest

    def take4(self):
        i = self.idx
        if i + 4 <= N_WORDS:
            self.idx = i + 4
            return self.out[i : i + 4]
        return [self.next(), self.next(), self.next(), self.next()]


_class_cache = {}


def byte_class(cells):
    """A compiled pattern matching one byte among cells, or None."""
    key = tuple(cells)
    if not key:
        return None
    pat = _class_cache.get(key)
    if pat is None:
        body = b"".join(re.escape(bytes([c])) for c in key)
        pat = _class_cache[key] = re.compile(b"[" + body + b"]")
    return pat


def first_output_after_seed(s):
    # Word 0 after the refill needs only seeded words 0, 1 and 397.
    w0 = s & M32
    w1 = x = (1812433253 * (w0 ^ (w0 >> 30)) + 1) & M32
    for i in range(2, 398):
        x = (1812433253 * (x ^ (x >> 30)) + i) & M32
    y = (w0 & 0x80000000) | (w1 & 0x7FFFFFFF)
    v = x ^ (y >> 1)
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
# Cells where the secret-room tries may go on (columns 2..8).
ELIGIBLE = [n for n in range(80) if 2 <= COL[n] <= 8]


# ---------------------------------------------------------------------------
# Reachable room targets
#
# Every grown room touches only its parent when it is added, so the grown rooms
# form an induced tree of the grid through cell 35 in columns 1..9, and every
# such tree can be grown. Dead ends are leaves of that tree.
#
# Not XL: exactly RoomTarget rooms are grown. The boss, the top-secret room and
# four more dead ends (three on floor 1) need 6 (5) leaves. Seven rooms cannot
# hold six leaves: the two inner cells would both need four neighbours side by
# side, which closes a square. Six rooms cannot hold five leaves likewise.
#
# XL: at most RoomTarget - 1 rooms are grown, and at least one extra room is
# needed, on an empty cell whose room neighbours are none of the boss, partner,
# top-secret or pending dead-end cells. An exhaustive search of the induced
# trees shows that no tree of 9 or fewer grown rooms leaves such a cell while
# keeping six dead ends, and none of 6 or fewer while keeping five (floor 1).
#
# Upper bounds: MAX_TREE_ROOMS is the largest induced tree (start excluded),
# from max_induced_tree(). XL floors are bounded loosely by the cells of
# columns 1..9 less the start and the boss partner, which stays empty.

MAX_TREE_ROOMS = 51  # max_induced_tree(); the self-check recomputes it
XL_MAX_TARGET = 70  # 72 cells of columns 1..9, less the start and the partner


def min_target(xl, floor):
    if floor == 1:
        return 8 if xl else 7
    return 11 if xl else 8


def target_reachable(target, xl, floor):
    if target < min_target(xl, floor):
        return False
    if xl:
        return target <= XL_MAX_TARGET
    return target <= MAX_TREE_ROOMS


# ---------------------------------------------------------------------------
# The generator


class Gen:
    def __init__(self, args, fix_secret, rng, cheats, fast=True):
        self.fast = fast
        self._over2 = None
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
        k = 0
        for m in NBRS[n]:
            if g[m] > 0:
                k += 1
        return k

    def k(self, c):
        g = self.Grid
        ts = self.TopSecretCell
        k = 0
        for m in NBRS[c]:
            if g[m] > 0 and m != ts:
                k += 1
        return k

    def take_dead_end(self):
        de = self.DeadEnds
        if not de:
            return -1
        i = self.rng.below(len(de))
        return de.pop(i)

    def try_add_room(self, n):
        g = self.Grid
        if n != START:
            if g[n] != 0 or self.GrowthCount >= self.RoomTarget:
                return
            k = 0
            for m in NBRS[n]:
                if g[m] > 0:
                    k += 1
            if k >= 2:
                return
            self.GrowthCount += 1
        g[n] = 1
        self.Frontier.append(n)
        self.ChildCount += 1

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

    def grow_literal(self):
        """Growth step by step as written, without shortcuts (self-check)."""
        rng = self.rng
        g = self.Grid

        def try_add(n):
            k = sum(1 for m in NBRS[n] if g[m] > 0)
            if (g[n] == 0 and k < 2 and self.GrowthCount < self.RoomTarget) or n == START:
                g[n] = 1
                self.Frontier.append(n)
                self.ChildCount += 1
                if n != START:
                    self.GrowthCount += 1

        c = 0.0
        while c < 300:
            snapshot = list(self.Frontier)
            self.Frontier = []
            if self.RoomTarget > 15:
                try_add(START)
            for x in snapshot:
                self.CurrentCell = x
                self.ChildCount = 0
                if rng.below(2) == 0 and COL[x] < 9:
                    try_add(x + 1)
                if rng.below(2) == 0 and COL[x] > 1:
                    try_add(x - 1)
                if rng.below(2) == 0 and x < 70:
                    try_add(x + 10)
                if rng.below(2) == 0 and x > 10:
                    try_add(x - 10)
                if self.ChildCount == 0 and x != START:
                    self.DeadEnds.append(x)
            if len(self.Frontier) < 2:
                c -= 0.5
            c += 1

    def grow(self):
        rng = self.rng
        dead = self.DeadEnds
        half = 1 << 31  # DrawBelow(2) gives 0 exactly for outputs below 2^31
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
                d1, d2, d3, d4 = rng.take4()
                if d1 < half and col < 9:
                    self.try_add_room(x + 1)
                if d2 < half and col > 1:
                    self.try_add_room(x - 1)
                if d3 < half and x < 70:
                    self.try_add_room(x + 10)
                if d4 < half and x > 10:
                    self.try_add_room(x - 10)
                if self.ChildCount == 0 and x != START:
                    dead.append(x)
            if len(self.Frontier) < 2:
                c -= 0.5
            c += 1

    def examine(self, L):
        """nb and ok of a secret-room candidate; sets NeighboursAllRooms."""
        nb = self.occupied_count(L)
        self.NeighboursAllRooms = 1
        if nb == 0:
            return nb, 0
        for m in NBRS[L]:
            if self.cell_state(m) == 0:
                return nb, 0
        return nb, 1

    def over2(self):
        """Cells with k > 2; valid until the grid changes."""
        if self._over2 is None:
            self._over2 = [c for c in range(80) if self.k(c) > 2]
        return self._over2

    def may_place(self, L, nb):
        if not self.FixSecretPlacement or (nb > 2 and self.k(L) > 2):
            return True
        return not any(c != L for c in self.over2())

    def secret_try(self, t, L):
        """One secret-room try with candidate L already drawn. Returns False
        when the tries end."""
        g = self.Grid
        col = COL[L]
        if g[L] != 0 or col < 2 or col > 8:
            return True
        nb, ok = self.examine(L)
        accepted = (nb > 2 and ok == 1) or (
            t > 300
            and self.NeighboursAllRooms == 1
            and (nb > 2 or (nb >= 2 and (t > 600 or ok == 1)))
        )
        if accepted and self.SecretCell == -1 and self.may_place(L, nb):
            g[L] = 100 + self.rng.below(5)
            self.SecretCell = L
            self._over2 = None
        if self.RoomsPlaced <= self.RoomTarget and self.XlFloor and L != self.SecretCell:
            if ok == 1 and (nb > 1 or self.rng.below(2) == 0):
                g[L] = 0.75
                self.RoomsPlaced += 1
                self._over2 = None
        elif self.SecretCell != -1:
            return False
        return True

    def try_sets(self):
        """For each phase of the tries (from t = 0, 301, 601), the candidates
        whose try draws more than the candidate or changes the floor: those
        that place the secret room then and, on an XL floor still short of
        rooms, those that may become extra rooms. A superset would do as well:
        every try found is replayed in full by secret_try."""
        g = self.Grid
        extras = self.XlFloor and self.RoomsPlaced <= self.RoomTarget
        least = 1 if extras else 2
        sets = ([], [], [])
        saved = self.NeighboursAllRooms
        for L in ELIGIBLE:
            if g[L] != 0:
                continue
            nb = 0
            for m in NBRS[L]:
                if g[m] > 0:
                    nb += 1
            if nb < least:
                continue
            nb, ok = self.examine(L)
            nar = self.NeighboursAllRooms
            if extras and ok == 1:
                for s in sets:
                    s.append(L)
                continue
            if nb > 2 and ok == 1:
                first = 0
            elif nar == 1 and (nb > 2 or (nb == 2 and ok == 1)):
                first = 1
            elif nar == 1 and nb == 2:
                first = 2
            else:
                continue
            if self.may_place(L, nb):
                for s in sets[first:]:
                    s.append(L)
        self.NeighboursAllRooms = saved
        return [byte_class(s) for s in sets]

    def secret_and_extras(self):
        rng = self.rng
        g = self.Grid
        if self.XlFloor and len(self.DeadEnds) > 6:
            del self.DeadEnds[:-6]
        self._over2 = None
        if not self.fast:
            for t in range(3000):
                if not self.secret_try(t, rng.below(80)):
                    break
        else:
            t = 0
            sets = None
            while t < 3000:
                phase, end = (0, 301) if t <= 300 else ((1, 601) if t <= 600 else (2, 3000))
                if sets is None:
                    sets = self.try_sets()
                skipped = rng.find_below80(sets[phase], end - t)
                if skipped is None:
                    t = end
                    continue
                t += skipped
                before = (self.RoomsPlaced, self.SecretCell)
                if not self.secret_try(t, rng.below(80)):
                    break
                if (self.RoomsPlaced, self.SecretCell) != before:
                    sets = None  # the grid changed
                t += 1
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
        if self.fast:
            self.grow()
        else:
            self.grow_literal()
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

# Blanks around the number are allowed; nothing else (no hex, inf or nan).
_NUMBER_RE = re.compile(r" *[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)? *\Z")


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


def run_case(case):
    args = parse_request(case["request"])
    floor = args["FloorNumber"]
    stream = floor_stream(floor)
    if case.get("seeded") and 0 <= stream < SESSION_STREAMS:
        rng = session_stream(case["session_seed"], stream)
    else:
        rng = main_rand(case["main_seed"])
    predraws = case.get("predraws", 0)
    if not isinstance(predraws, int) or predraws < 0:
        raise RejectedRequest("bad predraws")
    rng.skip(predraws)
    if not target_reachable(args["RoomTarget"], args["XlFloor"], floor):
        raise RejectedRequest("unreachable room target")
    gen = Gen(args, bool(case.get("fix_secret")), rng, frozenset(case.get("cheats", ())))
    gen.generate()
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



def handle_line(line):
    try:
        case = json.loads(line)
    except ValueError:
        return {"id": None, "error": True}
    try:
        _, reply = run_case(case)
        return {"id": case["id"], "reply": reply}
    except RejectedRequest:
        pass
    except Exception:  # a malformed case; say so, but keep going
        traceback.print_exc(file=sys.stderr)
    return {"id": case.get("id") if isinstance(case, dict) else None, "error": True}


def main(argv):
    if len(argv) != 2:
        print("usage: reference.py CASES", file=sys.stderr)
        return 2
    out = sys.stdout
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                out.write(json.dumps(handle_line(line)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
