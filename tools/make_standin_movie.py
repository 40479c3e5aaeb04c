#!/usr/bin/env python3
"""Writes the stand-in loader movie: a small uncompressed SWF (FWS, version 10, 800 x 600,
30 fps, one frame) whose DefineBinaryData body holds byte-code-like patterns for the sample
cheat files. It is no game; it only gives the movie image and the patcher something real
to work on. The output is the same on every run.

Usage: make_standin_movie.py OUT

Patterns in the file. Each SEARCH occurs exactly once; each ENABLED occurs nowhere, so a
cheat switched off again finds its place by the ENABLED bytes. Offsets count from the
first byte of the pattern.

  name              SEARCH                                  ENABLED
  health-loss       D0 30 D0 66 11 24 01 A1 61 11           D0 30 D0 66 11 24 00 A1 61 11
  coin-pickup       D0 66 12 24 01 A0 61 12 47              D0 66 12 24 05 A0 61 12 47
  bomb-use          D0 66 13 24 01 A1 61 13                 D0 66 13 24 00 A1 61 13
  key-use           D0 66 14 24 01 A1 61 14                 D0 66 14 24 00 A1 61 14
  hurt-guard        D0 66 15 11 06 00 00 D0 66 11 24 02     D0 66 15 10 06 00 00 D0 66 11 24 02
  pool-size         D0 25 C6 01 61 18 47                    D0 25 8A 00 61 18 47
  spare-zeros       47 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 47
                                                            47 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 47
  damage-multiplier 10 "damageMultiplier" 00 00 00 00 00 00 F0 3F
                    (hex 10 64616D6167654D756C7469706C696572 000000000000F03F)
                                                            the same with 00 00 00 00 00 00 00 40 (2.0)

Editable values: coin-pickup's pushbyte operand is the UI8 at offset 4; spare-zeros takes
an SI32 (or FLOAT) at offset 1; damage-multiplier's DOUBLE is at offset 17.

Identifier strings, each once, ASCII, preceded by their length byte as in a string pool:
  "playerHealth" (0C), "coinCount" (09), "bombCount" (09), "keyCount" (08),
  "damageMultiplier" (10, the damage-multiplier pattern above)
"""

import struct
import sys

# AVM2 opcodes used below.
GETLOCAL_0 = 0xD0
PUSHSCOPE = 0x30
GETPROPERTY = 0x66
SETPROPERTY = 0x61
PUSHBYTE = 0x24
PUSHSHORT = 0x25
IFTRUE = 0x11
JUMP = 0x10
ADD = 0xA0
SUBTRACT = 0xA1
RETURNVOID = 0x47


def h(text):
    return bytes.fromhex(text)


def pool_string(text):
    data = text.encode("ascii")
    return bytes([len(data)]) + data


# (name, search bytes, enabled bytes)
PATTERNS = [
    ("health-loss", h("D0 30 D0 66 11 24 01 A1 61 11"), h("D0 30 D0 66 11 24 00 A1 61 11")),
    ("coin-pickup", h("D0 66 12 24 01 A0 61 12 47"), h("D0 66 12 24 05 A0 61 12 47")),
    ("bomb-use", h("D0 66 13 24 01 A1 61 13"), h("D0 66 13 24 00 A1 61 13")),
    ("key-use", h("D0 66 14 24 01 A1 61 14"), h("D0 66 14 24 00 A1 61 14")),
    ("hurt-guard", h("D0 66 15 11 06 00 00 D0 66 11 24 02"),
     h("D0 66 15 10 06 00 00 D0 66 11 24 02")),
    ("pool-size", h("D0 25 C6 01 61 18 47"), h("D0 25 8A 00 61 18 47")),
    ("spare-zeros", bytes([0x47]) + bytes(16) + bytes([0x47]),
     bytes([0x47, 0x01]) + bytes(15) + bytes([0x47])),
    ("damage-multiplier", pool_string("damageMultiplier") + struct.pack("<d", 1.0),
     pool_string("damageMultiplier") + struct.pack("<d", 2.0)),
]

IDENTIFIERS = ["playerHealth", "coinCount", "bombCount", "keyCount", "damageMultiplier"]


def method_body(index, code):
    # A method-body-like frame: method index, max stack, locals, scope depths, code length.
    return bytes([index, 0x02, 0x01, 0x00, 0x01, len(code)]) + code


def abc_block():
    out = bytearray()
    out += h("10 00 2E 00")  # minor 16, major 46, as an ABC block starts
    # String pool: the identifiers, the damage multiplier with its double right after it.
    out += bytes([len(IDENTIFIERS) + 1])
    for name in IDENTIFIERS[:-1]:
        out += pool_string(name)
    out += dict((n, s) for n, s, _ in PATTERNS)["damage-multiplier"]
    # Method bodies: each wraps one code pattern between a scope set-up and a return.
    prologue = bytes([GETLOCAL_0, PUSHSCOPE])
    for i, (name, search, _) in enumerate(PATTERNS):
        if name == "damage-multiplier":
            continue
        tail = b"" if search[-1] == RETURNVOID else bytes([RETURNVOID])
        code = (prologue if search[:2] != prologue else b"") + search + tail
        out += method_body(0x40 + i, code)
    out += bytes([0x00, 0x00, 0x00])  # no traits, no exceptions
    return bytes(out)


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rect(xmin, xmax, ymin, ymax):
    values = [xmin, xmax, ymin, ymax]
    nbits = max(max(v.bit_length() for v in values) + 1, 1)  # signed fields
    bits = format(nbits, "05b") + "".join(format(v & ((1 << nbits) - 1), f"0{nbits}b") for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def movie():
    abc = abc_block()
    body = bytearray()
    body += rect(0, 800 * 20, 0, 600 * 20)  # twips
    body += struct.pack("<BB", 0, 30)  # frame rate 30.0, 8.8 fixed point
    body += struct.pack("<H", 1)  # frame count
    body += tag(69, struct.pack("<I", 0x08))  # FileAttributes: ActionScript 3, no network
    body += tag(87, struct.pack("<HI", 1, 0) + abc)  # DefineBinaryData, character 1
    body += tag(1, b"")  # ShowFrame
    body += tag(0, b"")  # End
    return b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + bytes(body)


def check(data):
    # The cheat files rely on these; a change above that breaks them must fail the build.
    for name, search, enabled in PATTERNS:
        if data.count(search) != 1:
            raise SystemExit(f"pattern {name} occurs {data.count(search)} times")
        if data.count(enabled) != 0:
            raise SystemExit(f"enabled bytes of {name} occur in the movie")
    for name in IDENTIFIERS:
        if data.count(name.encode("ascii")) != 1:
            raise SystemExit(f"identifier {name} is not unique")


def main(argv):
    if len(argv) != 2:
        print("usage: make_standin_movie.py OUT", file=sys.stderr)
        return 2
    data = movie()
    check(data)
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
