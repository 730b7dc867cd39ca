#!/usr/bin/env python3
"""The full-screen mode stays responsive while a folder listing hangs: a FUSE
mirror (tests/slowfs/slowfs.c) holds every listing of the folders named
"applications" (where the application search reads desktop entries, and
a folder of that name that a walk meets) until it is unmounted. Going back to the form, leaving with Esc, q or Ctrl+C, must not
wait for those listings: the form comes back within half a second, and the
process ends within a second with the terminal restored.

    test_tui_slow.py --binary PATH --slowfs PATH

Linux only (the mirror is FUSE); needs root and /dev/fuse, skipped otherwise.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_util
import slowfs_mirror
import tmux_pane

BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_tui_slow.py", extra=("--slowfs",))
SLOWFS = e2e_util.EXTRA["--slowfs"]
quote = tmux_pane.shell_quote


def ended(screen):
    """Whether the shell has printed the program's exit code."""
    return re.search(r"^EXIT=\d+$", screen, re.M) is not None


def fuse_missing():
    if EMULATOR:
        return "the mirror is a Linux file system; the Windows build does not see it"
    return slowfs_mirror.fuse_missing()


def Mirror(source, *options):
    return slowfs_mirror.Mirror(SLOWFS, source, *options)


class SlowListingTest(unittest.TestCase):
    def setUp(self):
        reason = fuse_missing()
        if reason:
            self.skipTest(reason)
        self.root = tempfile.mkdtemp(prefix="quelvo-tuislow-")
        self.addCleanup(shutil.rmtree, self.root, True)
        src = os.path.join(self.root, "src")
        # The walk finds the "proyecto" folders at once, then hangs in
        # "applications".
        for rel in ("casa/proyecto-a", "casa/applications/dentro", "casa/otra/proyecto-b",
                    "share/applications", "datos/applications"):
            os.makedirs(os.path.join(src, rel))
        with open(os.path.join(src, "share/applications/editor.desktop"), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\n")
        self.mirror = Mirror(src, "--block=applications")
        self.addCleanup(self.mirror.close)

        home = os.path.join(self.root, "home")
        os.makedirs(home)
        self.config = os.path.join(self.root, "config.toml")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("recientes = 0\n")
        env = e2e_util.program_env(self.config, home,
                                   XDG_DATA_HOME=self.mirror.path("datos"),
                                   XDG_DATA_DIRS=self.mirror.path("share"))
        self.pane = tmux_pane.Pane(env, home, timeout=10)
        self.addCleanup(self.pane.close)
        self.stty = os.path.join(self.root, "stty.before")
        self.cdfile = os.path.join(self.root, "cd.txt")

    def start(self, *args):
        p = self.pane
        p.run("stty -g > %s; echo MARKER-BEFORE" % quote(self.stty))
        p.wait_text("MARKER-BEFORE\n$")
        p.run(" ".join(quote(a) for a in [BINARY, "--cd-file", self.cdfile] + list(args)) + "; echo EXIT=$?")

    def wait_searching(self, found):
        """Waits for the results screen with `found` shown and the walk (or
        the application search) still under way, held by the mirror."""
        p = self.pane
        p.wait(lambda s: found in s and "Buscando" in s, "the results so far", 15)
        time.sleep(0.5)
        self.assertFalse(ended(p.screen()))

    def timed(self, key, predicate, what, limit):
        """Sends `key`, waits for `predicate` on the screen and checks that it
        came within `limit` seconds."""
        p = self.pane
        t0 = time.monotonic()
        p.keys(key)
        while not predicate(p.screen()):
            if time.monotonic() - t0 > 10:
                self.fail("no %s 10 s after %s; screen:\n%s" % (what, key, p.screen()))
            time.sleep(0.01)
        took = time.monotonic() - t0
        self.assertLess(took, limit, "%s came %.2f s after %s" % (what, took, key))

    def assertRestored(self):
        p = self.pane
        self.assertRegex(p.screen(), re.compile(r"^EXIT=0$", re.M))
        self.assertIn("MARKER-BEFORE", p.screen())
        self.assertEqual(p.flag("alternate_on"), "0")
        p.run("stty -g | cmp -s - %s && echo SAME-MODE || echo OTHER-MODE" % quote(self.stty))
        p.wait(lambda s: "SAME-MODE" in s or "OTHER-MODE" in s, "the mode check")
        self.assertIn("SAME-MODE", p.screen())
        # Nothing was chosen: the change-directory file was never written.
        self.assertFalse(os.path.exists(self.cdfile))

    def test_back_to_the_form_while_a_listing_hangs(self):
        self.start("-p", self.mirror.path("casa"), "proyecto")
        self.wait_searching("proyecto-a")
        self.timed("Left", lambda s: "► Buscar" in s, "the form", 0.5)
        # The form works on, and a new search starts while the old walk is
        # still held: the new one is not held up by it.
        self.pane.keys("BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace")
        self.pane.type("otra")
        self.pane.keys("Enter")
        self.pane.wait_text("1 carpeta encontrada", 10)
        self.timed("Escape", ended, "the prompt", 1.0)
        self.assertRestored()

    def test_leaving_while_a_listing_hangs(self):
        for key in ("Escape", "C-c", "q"):
            with self.subTest(key=key):
                self.pane.run("clear")
                self.start("-p", self.mirror.path("casa"), "proyecto")
                self.wait_searching("proyecto-a")
                self.timed(key, ended, "the prompt", 1.0)
                self.assertRestored()

    def test_leaving_during_an_application_search_that_hangs(self):
        self.start("--apps")
        self.pane.wait(lambda s: "Buscando" in s, "the application search", 15)
        time.sleep(0.5)
        self.assertFalse(ended(self.pane.screen()))
        self.timed("q", ended, "the prompt", 1.0)
        self.assertRestored()


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV)
