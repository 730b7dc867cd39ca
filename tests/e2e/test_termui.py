#!/usr/bin/env python3
"""The terminal UI runtime end to end: a small demo program in a real terminal
(a private tmux server), keys in, screen out, and the terminal put back
afterwards (no raw mode, the normal screen, a working prompt): after a normal
end, a crash on any thread, a signal, and a stop from outside.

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
# Under AddressSanitizer its report of a fault ends the process, with code 1.
with open(DEMO, "rb") as f:
    SANITIZED = b"__asan_init" in f.read()


class Pane:
    """A shell in a pane of a tmux server of the test's own."""

    count = 0

    def __init__(self, width=80, height=24, shell="bash --norc --noprofile"):
        Pane.count += 1
        self.width = width
        self.server = "qlvtermui%d-%d" % (os.getpid(), Pane.count)
        self.dir = tempfile.mkdtemp(prefix="qlv-termui-")
        env = dict(os.environ, PS1="$ ", LC_ALL="C.UTF-8", TERM="xterm-256color")
        env.pop("TMUX", None)
        subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null", "new-session", "-d", "-s", "t",
                        "-x", str(width), "-y", str(height), "-c", self.dir,
                        shell], check=True, env=env)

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

    def flag(self, name):
        return self.tmux("display", "-p", "-t", "t", "#{%s}" % name).strip()

    def alternate_on(self):
        return self.flag("alternate_on") == "1"

    def cursor_shown(self):
        return self.flag("cursor_flag") == "1"

    def modes(self):
        """The terminal's modes as `stty -g` prints them, read from outside."""
        return subprocess.run(["stty", "-g", "-F", self.flag("pane_tty")], check=True,
                              capture_output=True, text=True).stdout

    def raw(self):
        """Whether the terminal is in the program's raw mode (no line
        editing, no echo, no signals from keys)."""
        modes = subprocess.run(["stty", "-a", "-F", self.flag("pane_tty")], check=True,
                               capture_output=True, text=True).stdout.split()
        return all(m in modes for m in ("-icanon", "-echo", "-isig"))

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
        if not WINE:
            self.addCleanup(self.end_leftover, pid)
        # The terminal's settings before and after, for comparison; the exit
        # line comes last, so the settings after are written once it shows.
        line = ("stty -g > before; %s --pid-file %s %s; code=$?; stty -g > after; echo EXIT=$code"
                % (command(), shlex.quote(pid), " ".join(args)))
        # A command line that ends right at the margin stays joined to the row
        # below it when a resize makes tmux reflow the screen, and what the
        # program writes at its end lands on the command's last row: keep the
        # line off the margin, whatever the length of the paths in it.
        prompt = p.wait(re.compile(r"[$#]$"))
        if (len(prompt) + 1 + len(line)) % p.width == 0:
            line += " "
        p.type(line)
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

    def use_sh(self):
        """The pane runs sh instead: unlike bash, it leaves the terminal's
        modes as a program that ended left them, whatever ended it."""
        self.pane.close()
        self.pane = Pane(shell="sh")
        self.addCleanup(self.pane.close)

    def pid(self, path):
        with open(path) as f:
            return int(f.read())

    def end_leftover(self, pid_file):
        """Ends a demo that outlived its test (one that failed): a stopped
        or blind one would stay behind the closed terminal."""
        try:
            pid = self.pid(pid_file)
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"termui_demo" in f.read():
                    os.kill(pid, signal.SIGKILL)
        except (OSError, ValueError):
            pass

    @unittest.skipIf(WINE, "a Unix signal to Wine is no console event of the program's")
    def test_sigterm_restores_the_terminal(self):
        self.use_sh()
        pid = self.start()
        os.kill(self.pid(pid), signal.SIGTERM)
        self.assertRestored("EXIT=143")
        self.assertTrue(self.pane.cursor_shown())

    def test_crash_on_any_thread_restores_the_terminal(self):
        # An abort on the event loop, and the stack overflowing on the event
        # loop, in a background command and on a thread with a walk worker's
        # 1 MiB stack: the handler that puts the terminal back runs on a
        # stack of its own.
        if WINE:
            # The C runtime's code for abort(). A stack overflow is left out:
            # Wine then starts its debugger, which never lets the process end
            # in a terminal, and on the main thread it calls no exception
            # filter at all, so the stack guarantee and the filter that puts
            # the console back after one stay untested here.
            codes = {"X": 3}
        else:
            codes = {"X": 134, "S": 139, "C": 139, "W": 139}
            if SANITIZED:
                codes.update(S=1, C=1, W=1)  # the sanitizer reports the overflow
        for key, code in codes.items():
            with self.subTest(key=key):
                self.use_sh()
                self.start("--crash-key")
                if not WINE:
                    self.assertFalse(self.pane.cursor_shown())
                self.pane.type(key)
                self.assertRestored("EXIT=%d" % code)
                if not WINE:  # Wine's console leaves tmux's cursor hidden after any exit
                    self.assertTrue(self.pane.cursor_shown(), "the cursor is shown again")

    @unittest.skipIf(WINE, "a Unix signal to Wine is no console event of the program's")
    def test_signals_ignored_at_the_start_stay_ignored(self):
        # Under nohup or trap '' the program neither ends nor lets the
        # terminal go on these signals: it goes on as if they never came.
        self.use_sh()
        p = self.pane
        p.type("trap '' HUP QUIT SEGV")
        p.keys("Enter")
        pid = self.pid(self.start())
        # AddressSanitizer takes SIGSEGV for itself at the start, ignored or not.
        for sig in (signal.SIGHUP, signal.SIGQUIT) + (() if SANITIZED else (signal.SIGSEGV,)):
            os.kill(pid, sig)
        time.sleep(0.3)
        self.assertTrue(p.alternate_on())
        self.assertTrue(p.raw(), "still in raw mode")
        p.type("x")
        p.wait("> x")
        p.wait("tecla: x")
        p.keys("Escape")
        p.wait("final: [x]")
        self.assertRestored("EXIT=0")

    @unittest.skipIf(WINE, "a Unix signal to Wine is no console event of the program's")
    def test_a_stop_from_outside_hands_the_terminal_back(self):
        # Stopped by kill -TSTP, the program leaves the shell its terminal as
        # it was; continued by fg, it takes it again and draws a whole frame.
        self.use_sh()
        p = self.pane
        pid = os.path.join(p.dir, "pid")
        self.addCleanup(self.end_leftover, pid)
        # The program alone on its line: sh would go on with the rest of a
        # list once the program stops.
        p.type("stty -g > before")
        p.keys("Enter")
        p.type(command("--pid-file", pid))
        p.keys("Enter")
        p.wait("tecla: -")
        p.type("a")
        p.wait("> a")
        with open(os.path.join(p.dir, "before")) as f:
            before = f.read()

        os.kill(self.pid(pid), signal.SIGTSTP)
        p.wait(re.compile(r"Stopped"))
        self.assertFalse(p.alternate_on())
        self.assertTrue(p.cursor_shown())
        self.assertEqual(p.modes(), before, "the shell's modes while stopped")

        p.type("fg; code=$?; stty -g > after; echo EXIT=$code")
        p.keys("Enter")
        deadline = time.time() + TIMEOUT
        while not (p.alternate_on() and p.raw()):
            self.assertLess(time.time(), deadline, "never took the terminal again")
            time.sleep(0.05)
        # The whole frame, drawn without a key: the screen was the shell's.
        p.wait("tecla: a")
        p.wait("> a")
        self.assertFalse(p.cursor_shown())
        p.type("b")
        p.wait("> ab")
        p.keys("Escape")
        p.wait("final: [ab]")
        self.assertRestored("EXIT=0")


if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux missing: skipped")
        sys.exit(0)
    unittest.main(argv=UNITTEST_ARGV, verbosity=2)
