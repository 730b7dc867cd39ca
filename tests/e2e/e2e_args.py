"""The command line every end-to-end test file takes: the program under test
(--binary PATH, or another flag), an optional --emulator (wine), and the
rest for unittest."""

import os
import sys


def options(script, flag="--binary"):
    """(program, emulator command, unittest argv) from sys.argv."""
    program, emulator, rest = None, [], [sys.argv[0]]
    argv = sys.argv[1:]
    while argv:
        a = argv.pop(0)
        if a == flag and argv:
            program = os.path.abspath(argv.pop(0))
        elif a == "--emulator" and argv:
            emu = argv.pop(0)
            emulator = [emu] if emu else []
        else:
            rest.append(a)
    if not program:
        sys.exit("usage: %s %s PATH [--emulator wine] [unittest options]" % (script, flag))
    return program, emulator, rest
