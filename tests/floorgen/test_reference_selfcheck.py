#!/usr/bin/env python3
"""Self-checks of reference.py: python3 test_reference_selfcheck.py"""

import itertools
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference as ref  # noqa: E402

CHEATS = [
    "Miniboss Room Always Spawns",
    "Sacrifice Room Always Spawns",
    "Library Always Spawns",
    "Curse Room Always Spawns",
    "Challenge Room Always Spawns",
    "Arcade Always Spawns",
    "Treasure Room Never Spawns",
    "Two Treasure Rooms Always Spawn",
    "Item/Shop Rooms Until Chest",
]


def num(v):
    return "<number>%s</number>" % v


def flag(b):
    return "<true/>" if b else "<false/>"


def request(
    treasure=0,
    floor=1,
    pool=None,
    scb=False,
    start=num(35),
    xl=False,
    target=num(10),
    curse=num(0),
    lib=False,
    arcade=0,
    extra="",
):
    pool = array_of(num(4)) if pool is None else pool
    args = [num(treasure), num(floor), pool, flag(scb), start, flag(xl), target, curse]
    args += [flag(lib), num(arcade)]
    return (
        '<invoke name="genMap" returntype="xml"><arguments>'
        + "".join(args)
        + extra
        + "</arguments></invoke>"
    )


def array_of(*values):
    props = "".join('<property id="%d">%s</property>' % (i, v) for i, v in enumerate(values))
    return "<array>" + props + "</array>"


def case(req, seed=1, main=2, predraws=0, seeded=True, fix=False, cheats=()):
    return {
        "id": 0,
        "session_seed": seed,
        "main_seed": main,
        "predraws": predraws,
        "seeded": seeded,
        "fix_secret": fix,
        "cheats": list(cheats),
        "request": req,
    }


def reply_of(c):
    return ref.run_case(c)[1]


def decode(reply):
    """Grid values and the twenty properties (None = undefined)."""
    root = ET.fromstring(reply)
    props = list(root)
    assert [p.get("id") for p in props] == [str(i) for i in range(21)]
    cells = list(props[0][0])
    assert [p.get("id") for p in cells] == [str(i) for i in range(80)]
    grid = []
    for p in cells:
        v = p[0]
        if v.tag == "string":
            assert v.text.startswith("hide") and v.text[4:] in "01234", v.text
            grid.append(100 + int(v.text[4:]))
        else:
            assert v.tag == "number" and v.text in ("0", "1", "0.75"), v.text
            grid.append(float(v.text))
    vals = [None]
    for p in props[1:]:
        v = p[0]
        if v.tag == "undefined":
            vals.append(None)
        else:
            assert v.tag == "number"
            vals.append(int(v.text))
    return grid, vals


def nbrs(n):
    return ref.NBRS[n]


class Invariants:
    """Checks every reply against what the floor must look like."""

    def check(self, c, reply):
        a = ref.parse_request(c["request"])
        cheats = set(c["cheats"])
        keep = "Item/Shop Rooms Until Chest" in cheats
        grid, p = decode(reply)
        floor, xl, target = a["FloorNumber"], a["XlFloor"], a["RoomTarget"]
        self.assertEqual(p[1], 35)
        self.assertEqual(p[2], 35)
        self.assertEqual(p[17], 0)
        self.assertEqual(p[12:15], [None, None, None])
        self.assertEqual(grid[35], 1)
        for n in range(80):
            if ref.COL[n] == 0:
                self.assertEqual(grid[n], 0, "room in column 0")
        rooms = [n for n in range(80) if grid[n] == 1]
        extras = [n for n in range(80) if grid[n] == 0.75]
        secrets = [n for n in range(80) if grid[n] >= 100]
        # Grown rooms: an induced tree through the start.
        rs = set(rooms)
        edges = sum(1 for n in rooms for m in nbrs(n) if m in rs) // 2
        self.assertEqual(edges, len(rooms) - 1, "grown rooms are not a tree")
        seen, todo = {35}, [35]
        while todo:
            for m in nbrs(todo.pop()):
                if m in rs and m not in seen:
                    seen.add(m)
                    todo.append(m)
        self.assertEqual(seen, rs)
        placed = p[3]
        self.assertEqual(placed, len(rooms) - 1 + len(extras))
        if xl:
            self.assertTrue(target <= placed <= target + 1)
            self.assertEqual(len(rooms) - 1, placed - len(extras))
            self.assertLessEqual(len(rooms) - 1, target - 1)
        else:
            self.assertEqual(placed, target)
            self.assertEqual(extras, [])
        for n in extras:
            self.assertTrue(2 <= ref.COL[n] <= 8)
        # Boss.
        boss, boss2 = p[5], p[6]
        self.assertNotIn(boss, (25, 34, 36, 45, 35, None))
        if xl:
            self.assertIsNotNone(boss2)
            self.assertEqual(grid[boss2], 1)
            self.assertIn(boss, nbrs(boss2))
            self.assertTrue(grid[boss] == 0 or boss in secrets)
        else:
            self.assertIsNone(boss2)
            self.assertEqual(grid[boss], 1)
            self.assertEqual(sum(1 for m in nbrs(boss) if m in rs), 1)
        # Secret room.
        secret = p[7]
        if secret is None:
            self.assertEqual(secrets, [])
            self.assertGreaterEqual(floor, 3)
        else:
            self.assertEqual(secrets, [secret])
            self.assertGreaterEqual(sum(1 for m in nbrs(secret) if grid[m] > 0), 1)
        # Roles taken from dead ends: grown leaves, distinct, never the start.
        roles = {k: p[k] for k in (4, 8, 9, 10, 11, 15, 16, 18, 19, 20) if p[k] is not None}
        self.assertEqual(len(set(roles.values())), len(roles))
        self.assertIsNotNone(p[8], "top-secret room missing")
        for k, cell in roles.items():
            self.assertEqual(grid[cell], 1, "role %d not a room" % k)
            self.assertNotEqual(cell, 35)
            self.assertEqual(sum(1 for m in nbrs(cell) if m in rs), 1, "role %d" % k)
            self.assertNotIn(cell, (boss, boss2, secret))
        # Rules by floor and cheats.
        if floor == 11 and not keep:
            self.assertEqual(set(roles), {8})
        elif floor > 6 and not keep:
            self.assertEqual([p[4], p[19], p[20]], [None, None, None])
        else:
            self.assertIsNotNone(p[4], "shop missing")
        if "Treasure Room Never Spawns" in cheats:
            self.assertEqual([p[19], p[20]], [None, None])
        if not a["MinibossPool"]:
            self.assertIsNone(p[9])
        if (a["ArcadeGate"] < 5 or floor % 2) and "Arcade Always Spawns" not in cheats:
            self.assertIsNone(p[10])
        if not a["SacrificeChallengeBonus"] and "Challenge Room Always Spawns" not in cheats:
            self.assertIsNone(p[11])
        return grid, p


class MersenneTwister(unittest.TestCase):
    def test_published_sequence(self):
        m = ref.MTRand.seeded(5489)
        self.assertEqual([m.next(), m.next()], [3499211612, 581869302])

    def test_matches_python_random_over_refills(self):
        # CPython's own MT19937, started from the same seeded words.
        for seed in (0, 1, 5489, 0xFFFFFFFF):
            py = random.Random()
            py.setstate((3, tuple(ref.mt_seed(seed)) + (624,), None))
            m = ref.MTRand.seeded(seed)
            want = [py.getrandbits(32) for _ in range(2000)]
            self.assertEqual([m.next() for _ in range(2000)], want)

    def test_reseed_chain(self):
        s = ref.SessionCache(12345)
        self.assertEqual([s.stream_seed(i) for i in (1, 2, 3)], [1280334077, 751183693, 1221302504])
        self.assertEqual(s.stream(0).next(), 3823185381)
        # The shortcut for the first output matches a full stream.
        for i in range(1, 6):
            full = ref.MTRand.seeded(s.stream_seed(i))
            self.assertEqual(ref.successor_seed(full.next()), s.stream_seed(i + 1))
        # The last stream gave no output to a successor.
        s2 = ref.SessionCache(7, count=3)
        last = s2.stream(2)
        self.assertEqual(last.next(), ref.MTRand.seeded(s2.stream_seed(2)).next())
        self.assertEqual(s2.stream(1).next(), ref.MTRand.seeded(s2.stream_seed(1)).out[1])
        with self.assertRaises(IndexError):
            s2.stream(3)

    def test_fast_refill_matches_plain(self):
        rnd = random.Random(3)
        for _ in range(20):
            w = ref.mt_seed(rnd.getrandbits(32))
            plain = ref.mt_twist(w)
            fast = ref.mt_twist_fast(ref.pack_words(w))
            for _ in range(3):
                self.assertEqual(ref.unpack_words(fast), plain)
                self.assertEqual(ref.temper_all_fast(fast), ref.temper_all(plain))
                plain, fast = ref.mt_twist(plain), ref.mt_twist_fast(fast)
            out = ref.temper_all(plain)
            self.assertEqual(ref.below80_all(out), bytes((v * 80) >> 32 for v in out))

    def test_skip_and_find_match_plain_draws(self):
        for k in (0, 1, 623, 624, 625, 1248, 1249, 5000):
            a, b = ref.MTRand.seeded(k), ref.MTRand.seeded(k)
            for _ in range(300):
                a.next()
                b.next()
            a.skip(k)
            for _ in range(k):
                b.next()
            self.assertEqual([a.next() for _ in range(700)], [b.next() for _ in range(700)])
        for cells, limit in (([5], 2000), ([0, 79, 45], 3000), ([7], 3)):
            a, b = ref.MTRand.seeded(9), ref.MTRand.seeded(9)
            got = a.find_below80(ref.byte_class(cells), limit)
            want = None
            for i in range(limit):
                if b.below(80) in cells:
                    want = i
                    break
            self.assertEqual(got, want)
            if want is not None:
                self.assertIn(a.below(80), cells)
            self.assertEqual(a.next(), b.next())


class Bounds(Invariants, unittest.TestCase):
    def test_max_tree_matches_brute_force_on_small_grids(self):
        for w, h, s in ((3, 3, (1, 1)), (4, 3, (0, 0)), (4, 4, (1, 2)), (3, 5, (2, 1))):
            cells = [(r, c) for r in range(h) for c in range(w)]
            best = -1
            for mask in range(1 << len(cells)):
                part = {cells[i] for i in range(len(cells)) if mask >> i & 1}
                if s not in part:
                    continue
                e = sum(1 for (r, c) in part for q in ((r + 1, c), (r, c + 1)) if q in part)
                if e != len(part) - 1:
                    continue
                seen, todo = {s}, [s]
                while todo:
                    r, c = todo.pop()
                    for q in ((r + 1, c), (r - 1, c), (r, c + 1), (r, c - 1)):
                        if q in part and q not in seen:
                            seen.add(q)
                            todo.append(q)
                if len(seen) == len(part):
                    best = max(best, len(part))
            self.assertEqual(ref.max_induced_tree(w, h, s), best - 1, (w, h, s))
        self.assertEqual(ref.max_induced_tree(), ref.MAX_TREE_ROOMS)

    def test_targets(self):
        table = [
            # target, xl, floor, reachable
            (0, False, 2, False),
            (-3, False, 2, False),
            (7, False, 2, False),
            (8, False, 2, True),
            (6, False, 1, False),
            (7, False, 1, True),
            (51, False, 4, True),
            (52, False, 4, False),
            (10, True, 2, False),
            (11, True, 2, True),
            (7, True, 1, False),
            (8, True, 1, True),
            (70, True, 3, True),
            (71, True, 3, False),
        ]
        for target, xl, floor, ok in table:
            self.assertEqual(ref.target_reachable(target, xl, floor), ok, (target, xl, floor))
            c = case(request(floor=floor, xl=xl, target=num(target)))
            if not ok:
                with self.assertRaises(ref.RejectedRequest):
                    ref.run_case(c)

    def test_lowest_targets_are_generated(self):
        lowest = [(2, False, 8, False), (1, False, 7, True)]
        lowest += [(2, True, 11, False), (1, True, 8, True)]
        for floor, xl, target, fix in lowest:
            c = case(request(floor=floor, xl=xl, target=num(target)), fix=fix)
            self.check(c, reply_of(c))

    def test_lowest_targets_by_tree_search(self):
        # Grow every induced tree through 35 leaf by leaf and look for one that
        # can keep its dead ends and still take an extra XL room.
        def cells_of(mask):
            return [c for c in range(80) if mask >> c & 1]

        def feasible(mask, need, xl):
            tree = set(cells_of(mask))
            leaves = [c for c in tree if c != 35 and sum(1 for q in nbrs(c) if q in tree) == 1]
            if len(leaves) < need + 2:
                return False
            near = [c for c in leaves if 35 in nbrs(c)]  # may grow into 35 instead
            far = set(leaves) - set(near)
            for k in range(len(near) + 1):
                for spared in itertools.combinations(near, k):
                    dead = far | (set(near) - set(spared))
                    if len(dead) < need + 2:
                        continue
                    if not xl or len(dead) - 2 > 6:
                        return True
                    for L in ref.ELIGIBLE:
                        occ = [q for q in nbrs(L) if q in tree]
                        if L not in tree and occ and not dead.intersection(occ):
                            return True
            return False

        layer = {1 << 35}
        first = {}
        for size in range(2, 12):
            nxt = set()
            for t in layer:
                for c in cells_of(t):
                    for m in nbrs(c):
                        if ref.COL[m] and not t >> m & 1:
                            if sum(1 for q in nbrs(m) if t >> q & 1) == 1:
                                nxt.add(t | 1 << m)
            layer = nxt
            for need, xl in ((4, False), (3, False), (4, True), (3, True)):
                if (need, xl) not in first and any(feasible(t, need, xl) for t in layer):
                    first[(need, xl)] = size - 1
        self.assertEqual(first[(4, False)], ref.min_target(False, 2))
        self.assertEqual(first[(3, False)], ref.min_target(False, 1))
        self.assertEqual(first[(3, True)] + 1, ref.min_target(True, 1))
        self.assertEqual(first[(4, True)] + 1, ref.min_target(True, 2))


class Requests(unittest.TestCase):
    def test_argument_reading(self):
        table = [
            (dict(target="<undefined/>"), "RoomTarget", 10),
            (dict(target=num(" 12 ")), "RoomTarget", 12),
            (dict(target=num("12.9")), "RoomTarget", 12),
            (dict(treasure="-2.9"), "TreasureRule", -2),
            (dict(treasure="1e1"), "TreasureRule", 10),
            (dict(curse="<true/>"), "CurseBonus", False),
            (dict(curse=num(1)), "CurseBonus", True),
            (dict(curse=num("0.9")), "CurseBonus", False),
            (dict(curse=num(-3)), "CurseBonus", True),
            (dict(pool="<undefined/>"), "MinibossPool", []),
            (dict(pool="<array></array>"), "MinibossPool", []),
            (dict(pool=array_of("<string>a</string>")), "MinibossPool", [-1]),
            (dict(pool=array_of(num(7.5), "<false/>")), "MinibossPool", [7, -1]),
            (dict(start="<string>35</string>"), "StartCell", -1),
        ]
        for kw, field, want in table:
            self.assertEqual(ref.parse_request(request(**kw))[field], want, kw)
        # Kinds by lower-cased name; other kinds give the defaults.
        r = request(treasure=3).replace("<false/>", "<TRUE/>")
        a = ref.parse_request(r)
        flags = [a["SacrificeChallengeBonus"], a["XlFloor"], a["LibraryBonus"]]
        self.assertEqual(flags, [True] * 3)
        r = '<invoke name="genMap"><arguments>' + "<string>1</string>" * 10
        r += "</arguments></invoke>"
        a = ref.parse_request(r)
        self.assertEqual(
            [a[k] for k in ("TreasureRule", "FloorNumber", "StartCell", "RoomTarget")],
            [-1, -1, -1, 10],
        )
        self.assertEqual(a["ArcadeGate"], 0)
        self.assertEqual(ref.parse_request(request(extra=num(1)))["FloorNumber"], 1)

    def test_bad_requests(self):
        table = [
            request().replace(num(0), "", 1),
            '<invoke name="genMap"><arguments>' + num(1) * 9 + "</arguments></invoke>",
            request(treasure="abc"),
            request(treasure=""),
            request(treasure="0x10"),
            request(treasure="inf"),
            request(treasure="1,5"),
            request(start=num("nan")),
            request(target=num("1e12")),
            request(pool='<array><property id="0">5</property></array>'),
            request(pool='<array><property id="0"><number>x</number></property></array>'),
            "<invoke",
            "<invoke/>",
        ]
        for r in table:
            with self.assertRaises(ref.RejectedRequest, msg=r):
                ref.run_case(case(r))

    def test_cell_texts(self):
        self.assertEqual(ref.cell_text(0), "<number>0</number>")
        self.assertEqual(ref.cell_text(1), "<number>1</number>")
        self.assertEqual(ref.cell_text(0.75), "<number>0.75</number>")
        self.assertEqual(ref.cell_text(103), "<string>hide3</string>")


class Floors(Invariants, unittest.TestCase):
    def run_many(self, kw, seeds=range(12), **opts):
        out = []
        for s in seeds:
            for fix in (False, True):
                c = case(request(**kw), seed=s, main=s + 100, predraws=s * 37, fix=fix, **opts)
                out.append(self.check(c, reply_of(c)))
        return out

    def test_invariants_over_inputs(self):
        table = [
            dict(),
            dict(floor=2, xl=True, target=num(12)),
            dict(floor=3, target=num(16)),
            dict(floor=4, xl=True, target=num(20), treasure=2),
            dict(floor=5, scb=True, lib=True, curse=num(1), arcade=5),
            dict(floor=6, arcade=5, pool="<undefined/>"),
            dict(floor=8, treasure=5),
            dict(floor=11),
            dict(floor=0, target=num(9)),
            dict(floor=-1, xl=True, target=num(11)),
        ]
        for kw in table:
            with self.subTest(**kw):
                self.run_many(kw, seeded=True)
                self.run_many(kw, seeds=range(4), seeded=False)

    def test_cheats(self):
        for names in ([], CHEATS, CHEATS[:3], CHEATS[6:8], CHEATS[8:], ["Not A Cheat"]):
            for kw in (dict(floor=1), dict(floor=8), dict(floor=11, xl=True, target=num(14))):
                with self.subTest(cheats=names, **kw):
                    self.run_many(kw, seeds=range(4), cheats=names)

    def test_forced_rooms(self):
        both = ["Miniboss Room Always Spawns", "Sacrifice Room Always Spawns"]
        for _, p in self.run_many(dict(floor=3, pool="<undefined/>"), cheats=both):
            self.assertIsNotNone(p[16])  # miniboss cannot be forced: sacrifice is
            self.assertIsNone(p[9])
        for _, p in self.run_many(dict(floor=3), cheats=both):
            self.assertIsNotNone(p[9])
        for _, p in self.run_many(dict(floor=4), cheats=["Two Treasure Rooms Always Spawn"]):
            self.assertIsNotNone(p[19])
            self.assertIsNotNone(p[20])
        no_treasure = dict(floor=4, xl=True, target=num(12), treasure=6)
        for _, p in self.run_many(no_treasure, seeds=range(4)):
            self.assertEqual([p[19], p[20]], [None, None])
        # Treasure rule 2 drops the treasure room one time in three.
        rule2 = [p[19] for _, p in self.run_many(dict(floor=3, treasure=2), seeds=range(15))]
        self.assertTrue(any(v is None for v in rule2) and any(v is not None for v in rule2))
        for _, p in self.run_many(dict(floor=3, treasure=3), seeds=range(6)):
            self.assertIsNotNone(p[19])
        # XL floors end on RoomTarget or RoomTarget + 1 rooms, both happen.
        xl14 = dict(floor=3, xl=True, target=num(14))
        counts = {p[3] for _, p in self.run_many(xl14, seeds=range(30))}
        self.assertEqual(counts, {14, 15})
        # The arcade needs no draw: it goes wherever a dead end is left.
        for s in range(12):
            gen, _ = ref.run_case(case(request(floor=4, arcade=5), seed=s))
            self.assertTrue(gen.ArcadeCell != -1 or not gen.DeadEnds)
            gen, _ = ref.run_case(case(request(floor=5, arcade=5), seed=s))
            self.assertEqual(gen.ArcadeCell, -1)
        for _, p in self.run_many(dict(floor=9), cheats=["Item/Shop Rooms Until Chest"]):
            self.assertIsNotNone(p[4])
            self.assertIsNotNone(p[19])

    def test_replay_and_streams(self):
        c = case(request(floor=3), seed=77, predraws=5)
        self.assertEqual(reply_of(c), reply_of(c))
        # Floor 3 draws from stream 34 after the predraws.
        args = ref.parse_request(c["request"])
        rng = ref.SessionCache(77).stream(34)
        rng.skip(5)
        gen = ref.Gen(args, False, rng, frozenset())
        gen.generate()
        self.assertEqual(ref.build_reply(gen), reply_of(c))
        # Floors 10 and 11 share stream 104; with the shop cheat they agree.
        keep = ["Item/Shop Rooms Until Chest"]
        r10 = reply_of(case(request(floor=10), seed=5, cheats=keep))
        r11 = reply_of(case(request(floor=11), seed=5, cheats=keep))
        self.assertEqual(r10, r11)
        # The main seed matters only while seeded random is off, or when the
        # floor has no stream.
        self.assertEqual(
            reply_of(case(request(floor=2), main=1)), reply_of(case(request(floor=2), main=2))
        )
        self.assertNotEqual(
            reply_of(case(request(floor=2), main=1, seeded=False)),
            reply_of(case(request(floor=2), main=2, seeded=False)),
        )
        self.assertEqual(
            reply_of(case(request(floor=200), seed=1, main=9)),
            reply_of(case(request(floor=200), seed=2, main=9, seeded=False)),
        )
        self.assertNotEqual(
            reply_of(case(request(floor=2), predraws=0)),
            reply_of(case(request(floor=2), predraws=1)),
        )

    def test_fast_paths_match_literal(self):
        rnd = random.Random(11)
        ref_max = ref.MAX_ATTEMPTS
        ref.MAX_ATTEMPTS = 2000
        try:
            for _ in range(40):
                xl = rnd.random() < 0.5
                floor = rnd.choice([1, 2, 3, 7, 11])
                target = rnd.choice(list(range(ref.min_target(xl, floor), 24)) + [30, 36])
                args = ref.parse_request(
                    request(
                        treasure=rnd.randint(0, 6),
                        floor=floor,
                        xl=xl,
                        target=num(target),
                        scb=rnd.random() < 0.5,
                        lib=rnd.random() < 0.5,
                        arcade=rnd.randint(0, 6),
                    )
                )
                fix = rnd.random() < 0.5
                names = frozenset(n for n in CHEATS if rnd.random() < 0.2)
                seed = rnd.getrandbits(32)
                res = []
                for fast in (True, False):
                    gen = ref.Gen(dict(args), fix, ref.MTRand.seeded(seed), names, fast=fast)
                    try:
                        gen.generate()
                        out = ref.build_reply(gen)
                    except ref.RejectedRequest:
                        out = None
                    res.append((out, gen.rng.next()))
                self.assertEqual(res[0], res[1], (args, fix, names, seed))
        finally:
            ref.MAX_ATTEMPTS = ref_max


class CommandLine(unittest.TestCase):
    def test_file_in_file_out(self):
        cases = [
            case(request(floor=1)),
            case(request(floor=2, target=num(0))),
            case(request(floor=5, xl=True, target=num(13)), seeded=False),
        ]
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            for i, c in enumerate(cases):
                c["id"] = 10 - i
                f.write(json.dumps(c) + "\n")
            f.write("\n")
            name = f.name
        try:
            script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference.py")
            out = subprocess.run(
                [sys.executable, script, name], capture_output=True, text=True, check=True
            )
        finally:
            os.unlink(name)
        rows = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([r["id"] for r in rows], [10, 9, 8])
        self.assertEqual(rows[1], {"id": 9, "error": True})
        self.assertEqual(rows[0]["reply"], reply_of(cases[0]))
        self.assertEqual(rows[2]["reply"], reply_of(cases[2]))


if __name__ == "__main__":
    unittest.main()
