#!/usr/bin/env python3
"""The folders chosen before, at once, and a location typed by hand, in the
full-screen mode in a real terminal (tmux on a private server):

- a remembered folder that the search reports leads the list, marked
  "reciente", before the walk gets to it (on Linux the slow FUSE mirror,
  tests/slowfs, holds every listing back to show that), and is listed once
  when the walk reaches it; remembered folders the search would not report
  (hidden, excluded, not matching) are not shown; with recientes = 0 none is;
- "Otra carpeta…": a path typed in the location's row, resolved as -p is,
  or the error -p would give.

    test_tui_recent.py --binary PATH [--slowfs PATH] [--emulator wine]

The mirror test runs on Linux only, as root with /dev/fuse: under Wine a
look-up opens each folder on the way, which the mirror holds back as it
holds a listing, so there is no late walk to be ahead of.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import e2e_util
import slowfs_mirror
import tmux_pane
from e2e_util import native

BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_tui_recent.py", optional=("--slowfs",))
SLOWFS = e2e_util.EXTRA.get("--slowfs")
WINE = e2e_util.WINE
START = 90 if WINE else 15
SEP = "\\" if WINE else "/"
DONE = re.compile(r"^ (\d+) carpetas? encontradas? · .* ms\s*$", re.M)

shell_quote = tmux_pane.shell_quote
COMMAND = " ".join(shell_quote(a) for a in EMULATOR + [BINARY])


def rows(screen):
    """The result rows of the screen, name and the rest, in screen order."""
    out = []
    for line in screen.split("\n"):
        if line.startswith(("   ", " ► ")) and not line.startswith("    ") and "  " in line[3:]:
            out.append(line[3:].rstrip())
    return out


class Base(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quelvo-recent-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.config = os.path.join(self.root, "conf", "config.toml")
        os.makedirs(os.path.dirname(self.config))

    def configure(self, text, recent=()):
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(text)
        with open(os.path.join(os.path.dirname(self.config), "recientes.json"), "w", encoding="utf-8") as f:
            json.dump([native(p) for p in recent], f)

    def open_pane(self, **extra):
        env = e2e_util.program_env(self.config, self.home, **extra)
        self.pane = tmux_pane.Pane(env, self.home, wine=WINE, timeout=40 if WINE else 15)
        self.addCleanup(self.pane.close)

    def start(self, *args):
        p = self.pane
        p.run("clear; echo MARKER-BEFORE")
        p.wait_text("MARKER-BEFORE\n$")
        p.run(" ".join([COMMAND] + [shell_quote(a) for a in args]) + "; echo EXIT=$?")
        p.wait(lambda s: "quelvo" in s and "MARKER-BEFORE" not in s, "the first frame", START)

    def finished(self):
        """The screen once the search has ended, and the count it shows."""
        screen = self.pane.wait(lambda s: DONE.search(s), "the end of the search", 60)
        return screen, int(DONE.search(screen).group(1))

    def quit(self):
        self.pane.keys("q")
        self.pane.wait_text("EXIT=0", 30)


class RememberedFolders(Base):
    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.root, "tree")
        for rel in ("a/tesis uno", "b/c/tesis recordada", ".oculta/tesis oculta", "node_modules/tesis excluida",
                    "d/otra"):
            os.makedirs(os.path.join(self.tree, rel))

    def remember(self, tree, recientes=5):
        at = lambda rel: os.path.join(tree, rel)
        self.configure("recientes = %d\nexcluir = [\"node_modules\"]\n" % recientes,
                       [at("b/c/tesis recordada"), at(".oculta/tesis oculta"), at("node_modules/tesis excluida"),
                        at("d/otra"), at("a/tesis borrada")])

    def test_first_marked_once_and_only_what_the_search_reports(self):
        self.remember(self.tree)
        self.open_pane()
        self.start("--cd-file", native(os.path.join(self.root, "cd.txt")), "tesis", "-p", native(self.tree))
        screen, found = self.finished()
        listed = rows(screen)
        self.assertEqual(found, 2)
        self.assertEqual(len(listed), 2)
        self.assertTrue(listed[0].startswith("tesis recordada"), listed)
        self.assertRegex(listed[0], r"^tesis recordada\s+reciente  ")
        self.assertRegex(listed[1], r"^tesis uno\s+\S")
        self.assertNotIn("reciente", listed[1])
        for absent in ("tesis oculta", "tesis excluida", "otra"):
            self.assertNotIn(absent, screen)
        self.quit()

    def test_none_when_the_recent_folders_are_off(self):
        self.remember(self.tree, recientes=0)
        self.open_pane()
        self.start("--cd-file", native(os.path.join(self.root, "cd.txt")), "tesis", "-p", native(self.tree))
        screen, found = self.finished()
        self.assertEqual(found, 2)
        self.assertNotIn("reciente", screen)
        self.quit()


@unittest.skipIf(WINE, "under Wine a look-up opens each folder on the way, which the mirror holds back too")
class RememberedBeforeTheWalk(Base):
    def setUp(self):
        reason = slowfs_mirror.fuse_missing() if SLOWFS else "no --slowfs given"
        if reason:
            self.skipTest(reason)
        super().setUp()
        src = os.path.join(self.root, "src")
        for rel in ("a/tesis uno", "b/c/tesis recordada", "d/otra"):
            os.makedirs(os.path.join(src, rel))
        # Every listing waits: the walk reports "tesis recordada" after three
        # of them, one after the other (the root, b, c).
        self.mirror = slowfs_mirror.Mirror(SLOWFS, src, "--delay-ms=700")
        self.addCleanup(self.mirror.close)

    def test_the_remembered_folder_is_the_first_row_before_the_first_batch(self):
        tree = self.mirror.path()
        self.configure("recientes = 5\n", [os.path.join(tree, "b/c/tesis recordada")])
        self.open_pane()
        self.start("--cd-file", os.path.join(self.root, "cd.txt"), "tesis", "-p", tree)
        p = self.pane
        screen = p.wait(lambda s: "tesis recordada" in s, "the remembered folder", 10)
        # The walk has listed the root at most: nothing of its own is shown yet.
        self.assertIn("Buscando", screen)
        self.assertNotIn("tesis uno", screen)
        self.assertEqual(len(rows(screen)), 1)
        self.assertRegex(rows(screen)[0], r"^tesis recordada\s+reciente  ")
        self.assertIn("1 carpeta encontrada", screen)
        # Then the walk reaches it, and it stays one row.
        screen, found = self.finished()
        self.assertEqual(found, 2)
        listed = rows(screen)
        self.assertEqual([r.split("  ")[0] for r in listed], ["tesis recordada", "tesis uno"])
        self.quit()


class TypedLocation(Base):
    def setUp(self):
        super().setUp()
        for rel in ("casa/tesis en casa", "docs/tesis relativa", "lejos/tesis absoluta"):
            os.makedirs(os.path.join(self.home, rel))
        with open(os.path.join(self.home, "nota.txt"), "w") as f:
            f.write("x")
        self.configure("recientes = 0\n")
        self.open_pane()
        # "~" is the home folder: HOME on Linux; under Wine USERPROFILE, which
        # Wine sets itself.
        if WINE:
            out = subprocess.run(EMULATOR + ["cmd", "/c", "echo %USERPROFILE%"], capture_output=True,
                                 env=self.pane.env, timeout=120).stdout.decode("utf-8", "replace")
            self.profile = out.strip().splitlines()[-1].strip()
        else:
            self.profile = os.path.join(self.home, "casa")
            self.pane.run("export HOME=%s" % shell_quote(self.profile))

    def location(self, typed):
        """Types `typed` in the location's row in place of what is there."""
        p = self.pane
        p.keys(*(["BSpace"] * 60))
        p.wait(lambda s: "escribe la ruta" in s, "the empty path")
        p.type(typed)
        p.wait(lambda s: typed in next((l for l in s.split("\n") if "Ubicación" in l), ""), "the typed path")
        p.keys("Enter")

    def test_paths_as_the_command_line_takes_them_and_its_errors(self):
        p = self.pane
        self.start()
        p.wait_text("► Buscar")
        p.type("tesis")
        p.keys("Tab")
        p.wait_text("► Ubicación")
        p.keys("Left")
        p.wait_text("Otra carpeta…")

        # Refused: the message -p gives, the focus left on the location.
        missing = native(os.path.join(self.home, "falta"))
        self.location("falta")
        p.wait_text("la ruta no existe: " + missing)
        self.assertIn("► Ubicación", p.screen())
        self.location("nota.txt")
        p.wait_text("la ruta no es una carpeta: " + native(os.path.join(self.home, "nota.txt")))

        # Accepted: a relative path, the home folder, an absolute path.
        for typed, where, name in (("docs", native(os.path.join(self.home, "docs")), "tesis relativa"),
                                   ("~", self.profile, None if WINE else "tesis en casa"),
                                   (native(os.path.join(self.home, "lejos")), native(os.path.join(self.home, "lejos")),
                                    "tesis absoluta")):
            self.location(typed)
            p.wait_text(" en " + where, 30)
            screen, found = self.finished()
            if name:
                self.assertIn(name, screen)
                self.assertEqual(found, 1)
            p.keys("Left")
            p.wait_text("► Buscar")
            p.keys("Tab")
            p.wait_text("► Ubicación")
        p.keys("Escape")
        p.wait_text("EXIT=0", 30)


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV)
