#!/usr/bin/env python3
"""The leak filter's verdicts on reports of the forms the sanitizers write."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import leak_filter  # noqa: E402

OURS = ["/src/tree/"]
HEAD = "=================================================================\n" \
       "==4242==ERROR: LeakSanitizer: detected memory leaks\n\n"
TAIL = "\nSUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).\n"
ALLOC = "    #0 0x55d2a1b56bed in operator new(unsigned long) (/src/tree/build/tests/t+0x862bed)\n"
ENGINE = "    #{} 0x7f142aea1f9c  (/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6+0x40a1f9c)\n"
OUR_FRAME = "    #{} 0x55d2a1c00000 in TForm1::Handler() /src/tree/build/../shell/item_info.cpp:121:5\n"
THREAD = "    #{} 0x7f14246a71f4 in start_thread nptl/./nptl/pthread_create.c:442:8\n"


def leak(kind, *frames):
    lines = [ALLOC] + [f.format(i + 1) for i, f in enumerate(frames)]
    return "%s leak of 64 byte(s) in 1 object(s) allocated from:\n%s\n" % (kind, "".join(lines))


CASES = [
    # name, report, fails, leaks left out
    ("engine thread's own leak", HEAD + leak("Direct", ENGINE, ENGINE, THREAD) + TAIL, False, 1),
    ("ours under the engine", HEAD + leak("Direct", OUR_FRAME, ENGINE, ENGINE) + TAIL, True, 0),
    ("ours deep below the engine", HEAD + leak("Direct", ENGINE, ENGINE, OUR_FRAME) + TAIL, True, 0),
    ("an indirect leak of ours", HEAD + leak("Direct", ENGINE) + leak("Indirect", OUR_FRAME) + TAIL,
     True, 1),
    ("only the allocator is in our program", HEAD + leak("Direct", ENGINE, THREAD) + TAIL, False, 1),
    ("undefined behaviour",
     "shell/x.cpp:5:41: runtime error: signed integer overflow\n" + OUR_FRAME.format(0)
     + "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior shell/x.cpp:5:41\n", True, 0),
    ("a bad write in the engine",
     "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000015\n"
     + ENGINE.format(0) + "SUMMARY: AddressSanitizer: heap-buffer-overflow\n", True, 0),
    ("a warning alone", "==4242==WARNING: ASan is ignoring requested __asan_handle_no_return\n",
     False, 0),
    ("nothing", "", False, 0),
]


class Verdicts(unittest.TestCase):
    def test_cases(self):
        for name, report, fails, left_out in CASES:
            with self.subTest(name):
                failed, n, shown = leak_filter.verdict(report, OURS)
                self.assertEqual(failed, fails)
                self.assertEqual(n, left_out)
                # What fails the test is shown; what is left out is not.
                self.assertEqual("TForm1::Handler" in shown, "TForm1::Handler" in report)
                if not fails:
                    self.assertNotIn("leak of", shown)


if __name__ == "__main__":
    unittest.main()
