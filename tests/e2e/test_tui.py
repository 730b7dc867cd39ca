#!/usr/bin/env python3
"""End-to-end tests of the full-screen mode in a real terminal: a private tmux
server runs a shell, the shell runs quelvo, keys go in with send-keys and the
screen comes back with capture-pane.

    test_tui.py --binary PATH [--emulator wine]

With an emulator the Windows build runs under Wine inside the pane and draws
through the console API; Wine reports no window resizes, so resizing is tested
on Linux only.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_util
import tmux_pane
from e2e_util import native


BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_tui.py")
WINE = e2e_util.WINE
# Wine needs seconds to start a program; a frame after a key comes at once.
START = 90 if WINE else 15
HINT = "Ejecuta 'quelvo --help' para ver las opciones disponibles."
NO_TERMINAL = "error: el modo interactivo requiere una terminal"


shell_quote = tmux_pane.shell_quote
COMMAND = " ".join(shell_quote(a) for a in EMULATOR + [BINARY])


class Pane(tmux_pane.Pane):
    def __init__(self, env, cwd, **kw):
        super().__init__(env, cwd, wine=WINE, timeout=10, **kw)

    def code(self, name, timeout):
        """The number of the first line that reads NAME=number."""
        text = self.wait(lambda s: any(l.startswith(name + "=") and l[len(name) + 1:].strip().isdigit()
                                       for l in s.split("\n")), name, timeout)
        return next(l[len(name) + 1:].strip() for l in text.split("\n")
                    if l.startswith(name + "=") and l[len(name) + 1:].strip().isdigit())

    def row(self, prefix):
        """The first screen line that holds `prefix`."""
        for line in self.lines():
            if prefix in line:
                return line
        return ""


class TuiTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quelvo-tui-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        for rel in ("música/Canción de cuna", "docs/tesis2024", "docs/otra"):
            os.makedirs(os.path.join(self.home, rel))
        self.config = os.path.join(self.root, "conf", "config.toml")
        os.makedirs(os.path.dirname(self.config))
        # A configured location comes first in the list, whatever the machine
        # offers; recent folders off, so nothing is recorded.
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("recientes = 0\n\n[[ubicaciones]]\nnombre = \"Fixture\"\nruta = '%s'\n" % native(self.home))
        env = e2e_util.program_env(self.config, self.home)
        self.pane = Pane(env, self.home)
        self.addCleanup(self.pane.close)
        self.stty = os.path.join(self.root, "stty.before")

    def start(self, *args):
        """Runs quelvo in the pane after a marker line and the terminal's
        settings were saved; waits for the form or the results."""
        p = self.pane
        p.run("stty -g > %s; echo MARKER-BEFORE" % shell_quote(self.stty))
        p.wait_text("MARKER-BEFORE\n$")
        p.run(" ".join([COMMAND] + [shell_quote(a) for a in args]) + "; echo EXIT=$?")
        p.wait(lambda s: "quelvo" in s and "MARKER-BEFORE" not in s, "the first frame", START)

    def assertRestored(self, code="0"):
        """The program ended with `code`, the normal screen with the shell's
        lines is back, the terminal is in its old mode and the prompt works."""
        p = self.pane
        p.wait_text("EXIT=" + code, 30)
        # Wine's console owns the whole terminal and leaves it cleared: the
        # shell's earlier lines come back on Linux only.
        if not WINE:
            self.assertIn("MARKER-BEFORE", p.screen())
            self.assertEqual(p.flag("alternate_on"), "0")
            self.assertEqual(p.flag("cursor_flag"), "1")
        p.run("stty -g | cmp -s - %s && echo SAME-MODE || echo OTHER-MODE" % shell_quote(self.stty))
        p.wait(lambda s: "SAME-MODE" in s or "OTHER-MODE" in s, "the mode check")
        self.assertIn("SAME-MODE", p.screen())
        p.run("echo ok$((40+2))")
        p.wait_text("ok42")

    def test_form_keys_validation_search_and_way_out(self):
        p = self.pane
        self.start()
        p.wait_text("► Buscar")
        if not WINE:
            self.assertEqual(p.flag("alternate_on"), "1")
        self.assertIn("Fixture", p.row("Ubicación"))
        self.assertIn("Carpetas", p.row("Tipo"))

        # Typing with accents. Under Wine the first key of a fresh prefix can
        # take many seconds on a loaded machine: Wine's console host starts
        # its desktop process to translate it.
        p.type("Canción")
        p.wait(lambda s: "Canción" in next((l for l in s.split("\n") if "Buscar" in l), ""), "the typed term",
               START)

        # Tab moves; the arrows cycle the kind and wrap.
        p.keys("Tab")
        p.wait_text("► Ubicación")
        p.keys("Tab")
        p.wait_text("► Tipo")
        p.keys("Right")
        p.wait(lambda s: "Proyectos" in s, "Proyectos")
        p.keys("Left", "Left")
        p.wait_text("no se aplica a las apps")
        self.assertIn("Apps", p.row("Tipo"))
        # With Apps the form has two fields: Tab goes back to the term, Up to the kind.
        p.keys("Tab")
        p.wait_text("► Buscar")
        p.keys("Up")
        p.wait_text("► Tipo")
        p.keys("Right")
        p.wait(lambda s: "no se aplica" not in s and "Carpetas" in s, "Carpetas again")
        # Shift+Tab from the kind goes to the location.
        p.keys("BTab")
        p.wait_text("► Ubicación")

        # A letter on a selector jumps to the term; an empty term is refused.
        p.type("x")
        p.wait(lambda s: "Canciónx" in s, "the letter typed in the term")
        p.keys(*(["BSpace"] * 8))
        p.wait(lambda s: "Canción" not in s, "the term erased")
        p.keys("Enter")
        p.wait_text("Escribe el nombre (o parte del nombre)")

        # A search: the results screen shows what was found.
        p.type("cion")
        p.wait(lambda s: "Escribe el nombre" not in s, "the error cleared by typing")
        p.keys("Enter")
        p.wait_text("Canción de cuna")
        self.assertNotIn("► Buscar", p.screen())

        # Left goes back to the form with the term kept; Esc ends the program.
        p.keys("Left")
        p.wait_text("► Buscar")
        self.assertIn("cion", p.row("Buscar"))
        p.keys("Escape")
        self.assertRestored()

    def test_the_form_in_the_systems_words(self):
        # Linux names its own things (the home folder, mount points, dot
        # folders); Windows keeps its words. The configured location is not
        # the home folder here, so the home folder is listed under its name.
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("recientes = 0\n\n[[ubicaciones]]\nnombre = \"Fixture\"\nruta = '%s'\n"
                    % native(os.path.join(self.home, "docs")))
        p = self.pane
        self.start()
        p.wait_text("► Buscar")
        hidden = "carpetas ocultas y de sistema" if WINE else "carpetas ocultas (empiezan por punto)"
        self.assertIn(hidden, p.row("Ocultas"))

        # Every location once round the selector, from Fixture back to it.
        p.keys("Tab")
        p.wait_text("► Ubicación")
        labels = []
        row = p.row("Ubicación")
        while len(labels) < 40:
            labels.append(row[row.index("◄") + 1:row.index("►", row.index("◄"))].strip())
            p.keys("Right")
            before = row
            p.wait(lambda s: next(l for l in s.split("\n") if "Ubicación" in l) != before, "the next location")
            row = p.row("Ubicación")
            if "◄ Fixture " in row:
                break
        self.assertEqual(labels[0], "Fixture")
        if WINE:
            self.assertIn("Perfil de usuario", labels)
            self.assertIn("Unidad C:", labels)
        else:
            self.assertEqual(labels[1], "Carpeta personal")
            # The machine's disks, if any, by their mount points.
            for label in labels[2:]:
                self.assertNotIn("Unidad", label)
                self.assertNotIn("Perfil", label)
        p.keys("Escape")
        self.assertRestored()

    def test_search_from_the_command_line_and_quit_keys(self):
        p = self.pane
        cd = os.path.join(self.root, "cd.txt")
        for key in ("q", "C-c", "Escape"):
            with self.subTest(key=key):
                # A change-directory file forces the full-screen mode, which
                # starts the term's search at once.
                self.start("--cd-file", native(cd), "tesis", "-p", native(self.home))
                p.wait_text("tesis2024")
                p.keys(key)
                self.assertRestored()
                self.assertFalse(os.path.exists(cd))
                p.run("clear")
                p.wait(lambda s: "EXIT=" not in s, "a clear screen")

    def test_redirected_input_or_output(self):
        p = self.pane
        out, err = os.path.join(self.root, "out.txt"), os.path.join(self.root, "err.txt")
        cd = native(os.path.join(self.root, "cd.txt"))
        for redirect in ("< /dev/null", "> %s" % shell_quote(out)):
            with self.subTest(redirect=redirect):
                p.run("%s --cd-file %s tesis %s 2> %s; echo CODE=$?" % (COMMAND, shell_quote(cd), redirect,
                                                                         shell_quote(err)))
                self.assertEqual(p.code("CODE", START), "2")
                with open(err, encoding="utf-8") as f:
                    self.assertEqual(f.read().replace("\r\n", "\n"), NO_TERMINAL + "\n" + HINT + "\n")
                self.assertFalse(os.path.exists(os.path.join(self.root, "cd.txt")))
                p.run("clear")
                p.wait(lambda s: "CODE=" not in s, "a clear screen", 30)
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), "")

    @unittest.skipIf(WINE, "Wine reports no window resizes (no WINDOW_BUFFER_SIZE_EVENT)")
    def test_resize_lays_the_form_out_again(self):
        p = self.pane
        self.start()
        p.wait_text("► Buscar")
        p.tmux("resize-window", "-t", "t", "-x", "40", "-y", "20")
        # The input's width follows the window: 40 - 20 columns of placeholder.
        p.wait(lambda s: " ► Buscar     nombre o parte del n" in [l.rstrip() for l in s.split("\n")],
               "the input laid out for 40 columns")
        self.assertIn(" ↑↓ moverse   ←→ cambiar opción   Enter", [l.rstrip() for l in p.lines()])
        p.tmux("resize-window", "-t", "t", "-x", "100", "-y", "30")
        p.wait_text(" ↑↓ moverse   ←→ cambiar opción   Enter buscar   Esc salir")
        p.wait_text("nombre o parte del nombre (ej. proyecto, tesis*)")
        p.keys("Escape")
        self.assertRestored()

    @unittest.skipIf(WINE, "Wine's console takes no bracketed paste; the console's pastes are tested in "
                           "keys_windows_test.cpp")
    def test_a_paste_is_text(self):
        p = self.pane
        self.start()
        p.wait_text("► Buscar")
        # Pasted texts that read like keys, and one with a TAB inside, land in
        # the term and do nothing else: no quitting, no focus move, no search.
        for i, text in enumerate(("esc", "q", "tab", "enter", "a\tb")):
            p.tmux("set-buffer", "-b", "p%d" % i, "--", text)
            p.tmux("paste-buffer", "-p", "-d", "-b", "p%d" % i, "-t", "t")
            time.sleep(0.05)
        p.wait(lambda s: "escqtabentera b" in s, "the pasted texts in the term")
        self.assertIn("► Buscar", p.screen())
        self.assertNotIn("EXIT=", p.screen())
        self.assertNotIn("Escribe el nombre", p.screen())
        p.keys("Escape")
        self.assertRestored()

    def test_invalid_start_up_values_draw_nothing(self):
        p = self.pane
        cd = os.path.join(self.root, "cd.txt")
        missing = native(os.path.join(self.root, "no-existe"))
        cases = [
            (["-m", "anteayer"], "error: periodo no válido"),
            # A change-directory file takes the full-screen road whatever the
            # query's error; a bad period or root still stops it first, the
            # root before the period, and also when the term is no good.
            (["--cd-file", native(cd), "-m", "anteayer"], "error: periodo no válido"),
            (["--cd-file", native(cd), "[abc", "-m", "anteayer"], "error: periodo no válido"),
            (["--cd-file", native(cd), "-p", missing, "-m", "anteayer"], "error: la ruta no existe: "),
        ]
        for i, (args, error) in enumerate(cases):
            with self.subTest(args=args):
                e = os.path.join(self.root, "e%d.txt" % i)
                p.run("%s %s 2> %s; echo CODE%d=$?" % (COMMAND, " ".join(shell_quote(a) for a in args),
                                                       shell_quote(e), i))
                self.assertEqual(p.code("CODE%d" % i, START), "2")
                with open(e, encoding="utf-8") as f:
                    text = f.read().replace("\r\n", "\n")
                self.assertTrue(text.startswith(error), text)
                self.assertTrue(text.endswith(HINT + "\n"), text)
                self.assertFalse(os.path.exists(cd))


if __name__ == "__main__":
    if not shutil.which("tmux"):
        sys.exit("tmux is needed for the full-screen tests")
    unittest.main(argv=UNITTEST_ARGV, verbosity=2)
