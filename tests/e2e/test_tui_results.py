#!/usr/bin/env python3
"""End-to-end tests of the results screen in a real terminal: a private tmux
server runs a shell, the shell runs quelvo on a fixture tree, keys go in with
send-keys and the screen comes back with capture-pane.

    test_tui_results.py --binary PATH [--emulator wine]

Stand-in programs on PATH take the place of the clipboard helper, so what the
program hands them can be read back.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_util
import tmux_pane
from e2e_util import native


BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_tui_results.py")
WINE = e2e_util.WINE
START = 90 if WINE else 15
SEP = "\\" if WINE else "/"
# The file manager as each system's help lines name it.
OPEN_KEY = "e Explorador" if WINE else "e abrir carpeta"
OPEN_ENTER = "Enter abrir en el Explorador" if WINE else "Enter ver en el gestor de archivos"


shell_quote = tmux_pane.shell_quote
COMMAND = " ".join(shell_quote(a) for a in EMULATOR + [BINARY])


def Pane(env, cwd, **kw):
    return tmux_pane.Pane(env, cwd, wine=WINE, timeout=40 if WINE else 15, **kw)


def selected_name(screen):
    for line in screen.split("\n"):
        if line.startswith(" ► "):
            return line[3:].split("  ")[0].strip()
    return None


class ResultsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quelvo-res-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        # 30 folders named alfa: more than the list shows, so it scrolls.
        for i in range(30):
            os.makedirs(os.path.join(self.home, "datos", "alfa %02d" % i))
        with open(os.path.join(self.home, "datos", "alfa 00", "nota.txt"), "w") as f:
            f.write("hola")
        for rel in ("otros/beta uno", "otros/beta dos"):
            os.makedirs(os.path.join(self.home, rel))
        self.config = os.path.join(self.root, "conf", "config.toml")
        os.makedirs(os.path.dirname(self.config))
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("recientes = 5\n\n[[ubicaciones]]\nnombre = \"Fixture\"\nruta = '%s'\n" % native(self.home))
        # Stand-in clipboard helper: keeps what it is given.
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        self.clip = os.path.join(self.root, "clipboard.txt")
        helper = os.path.join(self.bin, "xclip")
        with open(helper, "w") as f:
            f.write("#!/bin/sh\ncat > %s\n" % shell_quote(self.clip))
        os.chmod(helper, 0o755)
        env = e2e_util.program_env(self.config, self.home)
        env.pop("WAYLAND_DISPLAY", None)
        if not WINE:
            env.update(DISPLAY=":99", PATH=self.bin + os.pathsep + env.get("PATH", ""))
        self.pane = Pane(env, self.home)
        self.addCleanup(self.pane.close)
        self.cd = os.path.join(self.root, "cd.txt")

    def start(self, *args):
        p = self.pane
        p.run("echo MARKER-BEFORE")
        p.wait_text("MARKER-BEFORE\n$")
        p.run(" ".join([COMMAND] + [shell_quote(a) for a in args]) + "; echo EXIT=$?")
        p.wait(lambda s: "quelvo" in s and "MARKER-BEFORE" not in s, "the first frame", START)

    def assertEnded(self):
        p = self.pane
        p.wait_text("EXIT=0", 30)
        # Under Wine the console's own buffer comes back blank in the pane;
        # that the normal screen returns is the terminal layer's own test.
        if not WINE:
            self.assertIn("MARKER-BEFORE", p.screen())
            self.assertEqual(p.flag("alternate_on"), "0")

    def test_search_move_details_copy_and_choose(self):
        p = self.pane
        self.start("--cd-file", native(self.cd), "alfa")
        s = p.wait_re(r"30 carpetas encontradas · [\d,]+ analizadas · 1/30 · [\d,]+ ms")
        self.assertIn("\"alfa\" en " + native(self.home), s)
        self.assertIn("Enter entrar en la carpeta", s)
        self.assertIn(OPEN_KEY, s)
        first = selected_name(s)
        self.assertRegex(first or "", r"^alfa \d\d$")

        # Down past the last visible row (23 rows shown in a 30-row pane) scrolls.
        p.keys(*["Down"] * 24)
        s = p.wait_text("· 25/30 ·")
        self.assertNotIn(" " + first + " ", s.split("\n")[2])
        p.keys("Home")
        s = p.wait_text("· 1/30 ·")
        self.assertEqual(selected_name(s), first)

        # Details of the folder that holds a file.
        p.keys("End")
        p.wait_text("· 30/30 ·")
        for _ in range(30):
            if selected_name(p.screen()) == "alfa 00":
                break
            p.keys("Up")
            time.sleep(0.05)
        self.assertEqual(selected_name(p.screen()), "alfa 00")
        p.type("d")
        p.wait_re(r"alfa 00: 4 bytes en 1 archivo · modificada el \d\d/\d\d/\d{4} \d\d:\d\d")

        # Copying the path goes through the clipboard helper.
        chosen = os.path.join(self.home, "datos", "alfa 00")
        if not WINE:
            p.type("c")
            p.wait_text("Ruta copiada: " + chosen)
            deadline = time.time() + 5
            while not os.path.exists(self.clip) and time.time() < deadline:
                time.sleep(0.1)
            with open(self.clip, encoding="utf-8") as f:
                self.assertEqual(f.read(), chosen)

        # Capitals do nothing; Enter writes the folder and ends.
        p.type("Q")
        time.sleep(0.3)
        self.assertNotIn("EXIT=", p.screen())
        p.keys("Enter")
        self.assertEnded()
        with open(self.cd, "rb") as f:
            self.assertEqual(f.read(), native(chosen).encode("utf-8"))
        # The chosen folder is among the recent ones.
        with open(os.path.join(os.path.dirname(self.config), "recientes.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)[0], native(chosen))

    def test_back_to_the_form_and_a_second_search(self):
        p = self.pane
        # Without a change-directory file a term on the command line is a
        # command-line search: start empty and search from the form.
        self.start()
        p.wait_text("► Buscar")
        p.type("alfa")
        p.keys("Enter")
        p.wait_text("30 carpetas encontradas")
        self.assertIn(OPEN_ENTER, p.screen())
        p.keys("Left")
        s = p.wait_text("► Buscar")
        self.assertNotIn("carpetas encontradas", s)
        # Replace the term and search again: only the new results are shown.
        p.keys(*["BSpace"] * 4)
        p.type("beta")
        p.keys("Enter")
        s = p.wait_re(r"2 carpetas encontradas · [\d,]+ analizadas · 1/2 · [\d,]+ ms")
        self.assertIn("beta uno", s)
        self.assertIn("beta dos", s)
        self.assertNotIn("alfa", s)
        p.keys("Escape")
        self.assertEnded()
        self.assertFalse(os.path.exists(self.cd))

    @unittest.skipIf(WINE, "Wine's console reports no window resize (the console back end's resize is a unit test)")
    def test_a_resize_keeps_the_selection_in_view(self):
        p = self.pane
        self.start("--cd-file", native(self.cd), "alfa")
        p.wait_text("30 carpetas encontradas")
        p.keys("End")
        chosen = selected_name(p.wait_text("· 30/30 ·"))
        # 3 rows of the list left: the selection, at the bottom of the list, is one of them.
        p.tmux("resize-window", "-t", "t", "-x", "40", "-y", "10")
        s = p.wait(lambda s: s.split("\n")[6].startswith(" 30 carpetas encontradas"), "the 10-row frame")
        self.assertTrue(s.split("\n")[4].startswith(" ► "), s)
        self.assertEqual(selected_name(s), chosen)
        # Back to 23 rows: the whole list fits again, the selection on its last row.
        p.tmux("resize-window", "-t", "t", "-x", "100", "-y", "30")
        s = p.wait_text("· 30/30 ·")
        lines = s.split("\n")
        self.assertTrue(lines[24].startswith(" ► "), s)
        self.assertEqual(selected_name(s), chosen)
        self.assertTrue(all(re.match(r"^   alfa \d\d ", l) for l in lines[2:24]), s)
        p.keys("Escape")
        self.assertEnded()

    def test_empty_result_and_ctrl_c(self):
        p = self.pane
        self.start("--cd-file", native(self.cd), "nadaparecido")
        p.wait_text("No se encontró ninguna carpeta con ese nombre.")
        p.wait_text("Pulsa ← para cambiar la búsqueda: prueba otra ubicación")
        p.keys("Enter", "d", "c")
        time.sleep(0.3)
        self.assertNotIn("EXIT=", p.screen())
        p.keys("C-c")
        self.assertEnded()
        self.assertFalse(os.path.exists(self.cd))


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV, verbosity=2)
