#!/usr/bin/env python3
"""The terminal UI runtime end to end: a small demo program in a real terminal
(a private tmux server), keys in, screen out, and the terminal put back
afterwards (no raw mode, the normal screen, a working prompt).

    test_termui.py --demo PATH [--emulator wine]

Under Wine the Windows build draws through the console API; Wine reports no
window resizes and no terminal modes to compare, so those checks are Linux's.
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_util


DEMO, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_termui.py", "--demo")
WINE = e2e_util.WINE
TIMEOUT = 60 if WINE else 10


class Pane:
    """A shell in a pane of a tmux server of the test's own."""

    count = 0

    def __init__(self, width=80, height=24):
        Pane.count += 1
        self.server = "qlvtermui%d-%d" % (os.getpid(), Pane.count)
        self.dir = tempfile.mkdtemp(prefix="qlv-termui-")
        env = dict(os.environ, PS1="$ ", LC_ALL="C.UTF-8", TERM="xterm-256color")
        env.pop("TMUX", None)
        subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null", "new-session", "-d", "-s", "t",
                        "-x", str(width), "-y", str(height), "-c", self.dir,
                        "bash --norc --noprofile"], check=True, env=env)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.server, *args], check=True,
                              capture_output=True, text=True).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def lines(self):
        return [line.rstrip() for line in self.screen().splitlines()]

    def wait(self, what, timeout=TIMEOUT):
        """Waits for a line equal to `what` (or matching a compiled regex)."""
        deadline = time.time() + timeout
        while True:
            lines = self.lines()
            for line in lines:
                if (what.search(line) if isinstance(what, re.Pattern) else line == what):
                    return line
            if time.time() > deadline:
                raise AssertionError("%r never appeared; screen:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.05)

    def alternate_on(self):
        return self.tmux("display", "-p", "-t", "t", "#{alternate_on}").strip() == "1"

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def command(*args):
    return " ".join(shlex.quote(a) for a in [*EMULATOR, DEMO, *args])


class DemoTest(unittest.TestCase):
    def setUp(self):
        if WINE:
            # Let Wine finish starting outside tmux: a start killed halfway can hang.
            subprocess.run([*EMULATOR, DEMO], stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.pane = Pane()
        self.addCleanup(self.pane.close)

    def start(self, *args):
        p = self.pane
        pid = os.path.join(p.dir, "pid")
        # The terminal's settings before and after, for comparison; the exit
        # line comes last, so the settings after are written once it shows.
        p.type("stty -g > before; %s --pid-file %s %s; code=$?; stty -g > after; echo EXIT=$code"
               % (command(), shlex.quote(pid), " ".join(args)))
        p.keys("Enter")
        p.wait(re.compile(r"demo de termui"))
        return pid

    def assertRestored(self, exit_line):
        p = self.pane
        p.wait(exit_line)
        self.assertFalse(p.alternate_on(), "the normal screen is back")
        with open(os.path.join(p.dir, "before")) as b, open(os.path.join(p.dir, "after")) as a:
            self.assertEqual(a.read(), b.read(), "terminal modes restored")
        # The prompt takes a command again, echoed and run.
        p.type("echo ok$((40+2))")
        p.keys("Enter")
        p.wait("ok42")

    def test_keys_editing_and_exit(self):
        p = self.pane
        self.start()
        if not WINE:
            self.assertTrue(p.alternate_on())
        p.wait("> escribe algo")  # the placeholder
        p.wait(re.compile(r"^tamaño: 80x24$"))
        p.type("hola ñandú")
        p.wait("> hola ñandú")

        keys = [("Tab", "tab"), ("BTab", "shift+tab"), ("Up", "up"), ("Down", "down"),
                ("PPage", "pgup"), ("NPage", "pgdown"), ("Enter", "enter"), ("C-c", "ctrl+c")]
        for key, name in keys:
            p.keys(key)
            p.wait("tecla: " + name)

        # Editing: Home and Delete, End and Backspace, a word left, arrows.
        if WINE:
            # tmux's Home/End sequences reach Wine's console as nothing; these do.
            p.tmux("send-keys", "-t", "t", "-H", "1b", "5b", "48")
        else:
            p.keys("Home")
        p.wait("tecla: home")
        p.keys("DC")
        p.wait("> ola ñandú")
        if WINE:
            p.tmux("send-keys", "-t", "t", "-H", "1b", "5b", "46")
        else:
            p.keys("End")
        p.wait("tecla: end")
        p.keys("BSpace")
        p.wait("> ola ñand")
        p.keys("Left")
        p.wait("tecla: left")
        p.keys("Right")
        p.wait("tecla: right")
        if not WINE:
            p.keys("C-Left")
            p.wait("tecla: ctrl+left")
            p.type("X")
            p.wait("> ola Xñand")

        # A background command's answer comes back to the program.
        p.type("!")
        p.wait("hecho: 1")

        if not WINE:
            # Pasted text arrives whole, as one bracketed paste.
            p.keys("End")
            p.tmux("set-buffer", "-b", "qlv", " pegado\x1b[31m")
            p.tmux("paste-buffer", "-p", "-b", "qlv", "-t", "t")
            p.wait("tecla: paste")
            p.wait("> ola Xñand pegado")

            # The spinner turns on the loop's timer.
            first = p.lines()[0]
            deadline = time.time() + TIMEOUT
            while p.lines()[0] == first:
                self.assertLess(time.time(), deadline, "the spinner never moved")
                time.sleep(0.05)

            p.tmux("resize-window", "-t", "t", "-x", "60", "-y", "20")
            p.wait("tamaño: 60x20")
            # The line drawn to the old width is cut to the new one.
            ruler = p.wait(re.compile(r"^ancho: ="))
            self.assertEqual(ruler, ("ancho: " + "=" * 60)[:60])

        p.keys("Escape")
        if WINE:
            p.wait("final: [ola ñand]")
            # Wine's console never held the shell's lines, so the normal
            # screen comes back blank; the program's screen must be gone.
            self.assertRestored("EXIT=0")
            self.assertFalse([l for l in p.lines() if l.startswith(("tecla:", "tamaño:"))], p.screen())
        else:
            p.wait("final: [ola Xñand pegado]")
            self.assertRestored("EXIT=0")

    @unittest.skipUnless(WINE, "a Linux terminal pastes with bracketed paste (test_keys_editing_and_exit)")
    def test_burst_of_keys_is_one_paste(self):
        # One write to the terminal reaches Wine's console as one batch of key
        # events, as a paste in Windows Terminal does: the text is one paste,
        # its tab and CR text, not Tab and Enter. (Real Windows Terminal,
        # conhost's Ctrl+V and ConPTY's AltGr are tested with their records
        # in keys_windows_test.cpp and terminal_windows_test.cpp.)
        p = self.pane
        self.start()
        p.wait("> escribe algo")
        p.type("uno\tdos\rtres")
        p.wait("tecla: paste")
        p.wait("> uno dostres")
        # A key typed afterwards is a key again.
        p.keys("Enter")
        p.wait("tecla: enter")
        p.keys("Escape")
        p.wait("final: [uno dostres]")
        self.assertRestored("EXIT=0")

    @unittest.skipIf(WINE, "Wine's console takes no bracketed paste")
    def test_a_paste_without_its_end_lets_keys_through(self):
        # A paste start and text, and then its end never comes (a broken
        # link): once the input falls silent the text is a paste, and keys
        # are keys again.
        p = self.pane
        self.start()
        p.wait("> escribe algo")
        p.tmux("send-keys", "-t", "t", "-H", *["%02x" % b for b in b"\x1b[200~pegado"])
        p.wait("> pegado", timeout=3)
        p.wait("tecla: paste")
        p.keys("C-c")
        p.wait("tecla: ctrl+c")
        p.type("q")
        p.wait("> pegadoq")
        p.keys("Escape")
        p.wait("final: [pegadoq]")
        self.assertRestored("EXIT=0")

    @unittest.skipIf(WINE, "a Unix signal to Wine is no console event of the program's")
    def test_sigterm_restores_the_terminal(self):
        self.start()
        with open(os.path.join(self.pane.dir, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        self.assertRestored("EXIT=143")

    def test_crash_restores_the_terminal(self):
        self.start("--crash-key")
        self.pane.type("X")
        # abort(): SIGABRT on Linux; the C runtime's exit code 3 on Windows.
        self.assertRestored("EXIT=3" if WINE else "EXIT=134")


if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux missing: skipped")
        sys.exit(0)
    unittest.main(argv=UNITTEST_ARGV, verbosity=2)
