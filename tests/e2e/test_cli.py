#!/usr/bin/env python3
"""End-to-end tests of the quelvo binary: exit codes, help, usage errors, the
text and JSON reports, sizes, -o, preferences and Ctrl+C, on fixture trees in
temporary folders.

    test_cli.py --binary PATH [--emulator wine]

With an emulator (the Windows build under Wine) paths are handed over as
Z:\\... and only a subset runs: every Wine start costs most of a second.
"""

import json
import os
import pty
import re
import resource
import select
import signal
import subprocess
import time
import unittest

import e2e_util
from e2e_util import native, read, run_program


# Read before the test classes: their skip decorators depend on WINE.
BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_cli.py")
WINE = e2e_util.WINE

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

HINT = "Ejecuta 'quelvo --help' para ver las opciones disponibles.\n"
# How the report names what -o opened: Explorer on Windows, the file manager
# on Linux.
OPENED = "Explorador : " if WINE else "Abierta    : "
HIDDEN_KINDS = "ocultas/sistema" if WINE else "ocultas"


def linux_only(reason):
    return unittest.skipIf(WINE, reason)


def join(*parts):
    return native(os.path.join(*parts))


class CliTest(unittest.TestCase):
    def setUp(self):
        self.tree = e2e_util.TempTree()
        self.addCleanup(self.tree.close)
        # A home and a configuration of the test's own, so the machine's
        # preferences never leak into a run.
        self.home = self.tree.path("home")
        os.makedirs(self.home)
        self.config = self.tree.path("home/config.toml")
        self.env = e2e_util.program_env(self.config, self.home)

    def run_cli(self, *args, env=None, timeout=60, preexec_fn=None):
        return run_program(args, env or self.env, timeout, preexec_fn)

    def assertUsageError(self, args, message):
        code, out, err = self.run_cli(*args)
        self.assertEqual(code, 2, args)
        self.assertEqual(out, "", args)
        self.assertEqual(err, "error: " + message + "\n" + HINT, args)

    def result_lines(self, out):
        return [l for l in out.splitlines() if re.match(r"  \[\d+\] ", l)]

    def json_lines(self, out):
        return [json.loads(l) for l in out.splitlines()]


class HelpVersionAndErrors(CliTest):
    def test_help_and_version(self):
        code, out, err = self.run_cli()
        self.assertEqual((code, err), (0, ""))
        system = "Windows" if WINE else "Linux"
        self.assertTrue(out.startswith("quelvo — búsqueda ultrarrápida de carpetas para %s\n\nUso:\n" % system))
        self.assertTrue(out.endswith("\n130 = interrumpido con Ctrl+C.\n"))
        self.assertNotIn("\x1b", out)
        if WINE:
            self.assertIn("Carpeta raíz (por defecto %USERPROFILE%)", out)
            self.assertIn("Abre la primera coincidencia en el Explorador de Windows.\n", out)
        else:
            # Linux's own things, none of Windows'.
            self.assertIn("Carpeta raíz (por defecto ~, la carpeta personal).", out)
            self.assertIn("Abre la primera coincidencia en el gestor de\n", out)
            self.assertIn("  quelvo -m ayer -p ~/Documentos\n", out)
            for windows in ("%", "Explorador", "D:", "C:\\"):
                self.assertNotIn(windows, out)
        self.assertEqual(self.run_cli("-h"), (0, out, ""))

        self.assertEqual(self.run_cli("--version"), (0, "quelvo 1.4.0\n", ""))
        self.assertEqual(self.run_cli("-v", "--config"), (0, "quelvo 1.4.0\n", ""))

    def test_version_is_the_build_version(self):
        # The CMake project's version is the only one written down; the
        # program and its Windows version block carry that one.
        with open(os.path.join(SOURCE_ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
            project = re.search(r"project\(quelvo VERSION ([0-9.]+)", f.read()).group(1)
        self.assertEqual(self.run_cli("--version"), (0, "quelvo %s\n" % project, ""))
        if WINE:
            data = read(BINARY)
            for key in ("FileVersion", "ProductVersion"):
                m = re.search((key + "\0").encode("utf-16-le") + b"(?:\0\0)*((?:[^\0]\0)+)\0\0", data)
                self.assertIsNotNone(m, key)
                self.assertEqual(m.group(1).decode("utf-16-le"), project, key)

    def test_empty_words_belong_to_the_term(self):
        self.tree.mkdir("r/Tesis")
        code, out, err = self.run_cli("-p", self.tree.path("r"), "", "Tesis")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith('Buscando " Tesis" en '), out)
        self.assertUsageError(["", ""], "el término de búsqueda está vacío")
        self.assertUsageError(["-n", "x", "", "bar"], "argumentos inesperados:  bar")

    def test_unknown_option(self):
        self.assertUsageError(["--tamaño"], "opción desconocida: -tamaño")

    @linux_only("the messages name Linux paths; one usage error is checked under Wine elsewhere")
    def test_every_usage_error(self):
        missing = self.tree.path("no-existe")
        cases = [
            (["-x"], "opción desconocida: -x"),
            (["-p"], "falta el valor de la opción -p"),
            (["foo", "--exclude"], "falta el valor de la opción -exclude"),
            (["-n", "foo", "bar"], "argumentos inesperados: bar"),
            (["--apps", "--projects", "-v"], "--apps y --projects no se pueden usar juntas"),
            (["--apps", "-m", "hoy"], "--modified no se aplica a las apps"),
            (["--apps", "-s"], "--size no se aplica a las apps"),
            (["--apps", "-a"], "--all no se aplica a las apps"),
            (["--apps", "--exclude", "x"], "--exclude no se aplica a las apps"),
            (["--apps", "-p", "/"], "--path no se aplica a las apps: se buscan entre los programas instalados"),
            (["foo", "-p", missing], "la ruta no existe: " + missing),
            # A path is quoted with the results' escaping, not raw.
            (["x", "-p", "/tmp/\x1b[31mX"], "la ruta no existe: /tmp/\\x1b[31mX"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertUsageError(args, message)

        for args in (["---x"], ["--size=quizá"], ["foo", "-m", "nunca"], ["[", "-p", self.tree.root]):
            with self.subTest(args=args):
                code, out, err = self.run_cli(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertTrue(err.startswith("error: "), err)
                self.assertTrue(err.endswith(HINT), err)
        code, out, err = self.run_cli("---x")
        self.assertTrue(err.startswith("error: argumentos inválidos: "), err)

    def test_nothing_to_search_without_console(self):
        code, out, err = self.run_cli("-a")
        help_text = self.run_cli()[1]
        self.assertEqual((code, out, err), (2, "", help_text))

    def test_cd_file_takes_the_interactive_road(self):
        code, out, err = self.run_cli("--cd-file", self.tree.path("cd.txt"), "foo")
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("error: "), err)
        self.assertFalse(os.path.exists(self.tree.path("cd.txt")))


class FolderReport(CliTest):
    def setUp(self):
        super().setUp()
        self.tree.mkdir("docs/tesis2024", "viejo/tesis", "otros/nada", "música/Canción de cuna")

    def test_text_report_without_colour(self):
        code, out, err = self.run_cli("tesis*", "-p", native(self.tree.root))
        self.assertEqual((code, err), (0, ""))
        self.assertNotIn("\x1b", out)
        root = native(self.tree.root)
        self.assertTrue(out.startswith('Buscando "tesis*" en ' + root + " (%s: excluidas)\n\n" % HIDDEN_KINDS), out)
        self.assertEqual(sorted(l.split("] ", 1)[1] for l in self.result_lines(out)),
                         sorted([join(self.tree.root, "docs", "tesis2024"), join(self.tree.root, "viejo", "tesis")]))
        self.assertEqual(sorted(l[:6] for l in self.result_lines(out)), ["  [1] ", "  [2] "])
        self.assertIn("\n\n" + "-" * 64 + "\nResultados : 2 carpetas encontradas\n", out)
        self.assertRegex(out, r"\nAnalizadas : \d+ carpetas\nTiempo     : [\d,]+ ms\n$")

    def test_no_result_exits_1(self):
        code, out, err = self.run_cli("zzz", "-p", native(self.tree.root))
        self.assertEqual((code, err), (1, ""))
        self.assertIn(" (%s: excluidas)\n\n" % HIDDEN_KINDS + "-" * 64 + "\nResultados : sin coincidencias\n", out)
        self.assertEqual(self.result_lines(out), [])

    def test_json_lines_accents_and_escapes(self):
        self.tree.mkdir("a&b/cancion-vieja")
        code, out, err = self.run_cli("cancion", "--json", "-p", native(self.tree.root))
        self.assertEqual((code, err), (0, ""))
        self.assertIn("\\u0026", out)
        self.assertNotIn("&", out)
        found = sorted(self.json_lines(out), key=lambda r: r["path"])
        self.assertEqual(found, sorted([
            {"path": join(self.tree.root, "a&b", "cancion-vieja"), "name": "cancion-vieja"},
            {"path": join(self.tree.root, "música", "Canción de cuna"), "name": "Canción de cuna"},
        ], key=lambda r: r["path"]))
        # Keys in their fixed order.
        self.assertTrue(all(l.startswith('{"path":') for l in out.splitlines()))

    def test_projects_json_has_the_label(self):
        self.tree.write("code/api/go.mod", "module api\n")
        code, out, err = self.run_cli("--projects", "--json", "-p", native(self.tree.path("code")))
        self.assertEqual((code, err), (0, ""))
        [line] = self.json_lines(out)
        self.assertEqual(list(line), ["path", "name", "project"])
        self.assertEqual(line["name"], "api")

    def test_json_without_result(self):
        self.assertEqual(self.run_cli("zzz", "--json", "-p", native(self.tree.root)), (1, "", ""))

    def test_sizes_sorted_with_totals(self):
        self.tree.write("datos/data-small/a.bin", b"x" * 1000)
        self.tree.write("datos/data-big/a.bin", b"x" * 3000)
        self.tree.write("datos/data-big/b.bin", b"x" * 1000)
        self.tree.write("datos/data-mid/a.bin", b"x" * 2000)
        # Pruned: a match inside a match is never reported with -s.
        self.tree.write("datos/data-mid/data-inner/c.bin", b"x" * 500)
        code, out, err = self.run_cli("data", "-s", "--json", "-p", native(self.tree.path("datos")))
        self.assertEqual((code, err), (0, ""))
        rows = self.json_lines(out)
        self.assertEqual([(r["name"], r["bytes"], r["files"]) for r in rows],
                         [("data-big", 4000, 2), ("data-mid", 2500, 2), ("data-small", 1000, 1)])
        self.assertEqual(list(rows[0]), ["path", "name", "bytes", "files"])

        if not WINE:
            code, out, err = self.run_cli("data", "-s", "-p", native(self.tree.path("datos")))
            self.assertEqual((code, err), (0, ""))
            names = [os.path.basename(l) for l in out.splitlines() if l.startswith("  ") and "data-" in l]
            self.assertEqual(names, ["data-big", "data-mid", "data-small"])
            # The size right-aligned in 10 columns, then the path.
            m = re.search(r"\n  (.{10})  " + re.escape(self.tree.path("datos/data-big")) + "\n", out)
            self.assertIsNotNone(m, out)
            self.assertTrue(m.group(1).strip() and not m.group(1).endswith(" "), m.group(1))
            self.assertIn(" en total (5 archivos)\n", out)
            self.assertRegex(out, r"\nTamaño     : \S+ \S+ en total")

    def test_exclude_adds_to_the_configured_names(self):
        self.tree.mkdir("ex/node_modules/pkg-x", "ex/venv/pkg-y", "ex/src/pkg-z")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write('excluir = ["node_modules"]\n')
        code, out, err = self.run_cli("pkg", "--json", "--exclude", " venv , ", "-p", self.tree.path("ex"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([r["name"] for r in self.json_lines(out)], ["pkg-z"])


class Preferences(CliTest):
    def setUp(self):
        super().setUp()
        self.tree.mkdir("pref/tesis-final", "other/tesis-vieja", "pref/.tesis-oculta")

    def write_config(self, text):
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(text)

    def names(self, out):
        return sorted(r["name"] for r in self.json_lines(out))

    def test_configured_root_and_path_override(self):
        self.write_config("ubicacion = '%s'\n" % native(self.tree.path("pref")))
        code, out, err = self.run_cli("tesis", "--json")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(self.names(out), ["tesis-final"])
        if not WINE:
            code, out, err = self.run_cli("tesis", "--json", "-p", self.tree.path("other"))
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(self.names(out), ["tesis-vieja"])

    def test_hidden_preference_cannot_be_switched_off(self):
        self.write_config("ocultas = true\n")
        code, out, err = self.run_cli("tesis", "--json", "--all=false", "-p", self.tree.path("pref"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(self.names(out), [".tesis-oculta", "tesis-final"])

    @linux_only("the warnings name Linux paths")
    def test_warnings_do_not_stop_a_run(self):
        self.write_config("ubicacion = [\n")
        code, out, err = self.run_cli("tesis", "--json", "-p", self.tree.path("pref"))
        self.assertEqual(code, 0)
        self.assertTrue(err.startswith("aviso: se ignora la configuración: " + self.config), err)
        self.assertEqual(err.count("\n"), 1)
        self.assertEqual(self.names(out), ["tesis-final"])

        missing = self.tree.path("no-existe")
        self.write_config("ubicacion = '%s'\n" % missing)
        code, out, err = self.run_cli("tesis", "--json", "-p", self.tree.path("other"))
        self.assertEqual(code, 0)
        self.assertEqual(err, "aviso: se ignora la ubicación de la configuración: la ruta no existe: %s\n" % missing)
        self.assertEqual(self.names(out), ["tesis-vieja"])

        # Also on the application road.
        self.write_config("clave_rara = 1\n")
        env = dict(self.env, XDG_DATA_HOME=self.tree.path("share"), XDG_DATA_DIRS=self.tree.path("none"))
        code, out, err = self.run_cli("--apps", "zzz", env=env)
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("aviso: se ignora la configuración: "), err)
        self.assertIn("sin coincidencias", out)

    def test_deep_nesting_is_only_a_warning(self):
        # 30,000 levels of keys fit in the size cap, and the TOML reader
        # recurses once per level. On Linux the run gets a stack of 1 MB, the
        # size of a Windows thread's (ulimit -s 1024); the Windows build sets
        # its own main thread's stack, which Wine honours whatever the limit.
        self.write_config("ocultas = true\n" + "a." * 30000 + "a = 1\n")

        def small_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (1 << 20, resource.getrlimit(resource.RLIMIT_STACK)[1]))

        code, out, err = self.run_cli("tesis", "--json", "-p", native(self.tree.path("pref")),
                                      preexec_fn=None if WINE else small_stack)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "aviso: se ignora la configuración: %s: línea 2: más de 64 niveles anidados\n"
                         % native(self.config))
        self.assertEqual(self.names(out), ["tesis-final"])  # the preferences were ignored whole

    @linux_only("FIFOs and /dev/zero are the Linux side; Windows reads only regular files the same way")
    def test_special_files_as_configuration_are_only_a_warning(self):
        fifo = self.tree.path("home/fifo.toml")
        os.mkfifo(fifo)
        for path in (fifo, "/dev/zero"):
            with self.subTest(path=path):
                code, out, err = self.run_cli("tesis", "--json", "-p", self.tree.path("pref"),
                                              env=dict(self.env, QLV_CONFIG=path), timeout=20)
                self.assertEqual(code, 0)
                self.assertEqual(err, "aviso: se ignora la configuración: %s: no es un archivo normal\n" % path)
                self.assertEqual(self.names(out), ["tesis-final"])

    def test_config_created_once(self):
        target = self.tree.path("nueva/config.toml")
        env = dict(self.env, QLV_CONFIG=native(target))
        code, out, err = self.run_cli("--config", env=env)
        self.assertEqual((code, out, err), (0, "Configuración creada con la plantilla: %s\n" % native(target), ""))
        self.assertTrue(os.path.isfile(target))
        if not WINE:
            with open(target, "a", encoding="utf-8") as f:
                f.write("# mío\n")
            before = read(target)
            self.assertEqual(self.run_cli("--config", env=env), (0, "Configuración: %s\n" % target, ""))
            self.assertEqual(read(target), before)

    def test_every_example_of_the_template_switched_on(self):
        # What a new user does: create the file, remove the "# " of every
        # example line, search. Not one warning: the file loads and the
        # folder it names is found (on Linux ~/Documentos, under the test's
        # home; under Wine the profile's Documents).
        target = self.tree.path("nueva/config.toml")
        env = dict(self.env, QLV_CONFIG=native(target))
        self.assertEqual(self.run_cli("--config", env=env)[0], 0)
        lines = read(target).decode("utf-8").split("\n")
        on = [l[2:] if re.match(r"# ([a-z]+ = |\[\[)", l) else l for l in lines]
        # ubicacion, excluir, ocultas, editor, terminal, recientes and two
        # locations of three lines each.
        self.assertEqual(sum(a != b for a, b in zip(lines, on)), 12, "\n".join(on))
        with open(target, "w", encoding="utf-8") as f:
            f.write("\n".join(on))
        if not WINE:
            os.makedirs(os.path.join(self.home, "Documentos", "Tesis"))
        code, out, err = self.run_cli("tesis", "--json", env=env)
        self.assertEqual(err, "")
        if not WINE:
            self.assertEqual((code, [r["path"] for r in self.json_lines(out)]),
                             (0, [os.path.join(self.home, "Documentos", "Tesis")]))


@unittest.skipIf(WINE, "xdg-open, desktop entries, ptys and SIGINT are the Linux side")
class LinuxDesktop(CliTest):
    def setUp(self):
        super().setUp()
        # A stand-in xdg-open, first on PATH, that records its arguments.
        self.bin = self.tree.path("bin")
        self.opened = self.tree.path("opened.txt")
        self.tree.write("bin/xdg-open", '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % self.opened)
        os.chmod(self.tree.path("bin/xdg-open"), 0o755)
        self.env["PATH"] = self.bin + os.pathsep + self.env.get("PATH", "")

    def opened_args(self, expect):
        # The opener is started, not waited for.
        deadline = time.time() + 5
        while time.time() < deadline:
            if os.path.exists(self.opened):
                lines = read(self.opened).decode("utf-8").splitlines()
                if len(lines) >= expect:
                    return lines
            time.sleep(0.02)
        return read(self.opened).decode("utf-8").splitlines() if os.path.exists(self.opened) else []

    def test_open_first_result(self):
        self.tree.mkdir("r/a/tesis-1", "r/b/tesis-2", "r/c/tesis-3")
        code, out, err = self.run_cli("tesis", "-o", "-p", self.tree.path("r"))
        self.assertEqual((code, err), (0, ""))
        first = self.result_lines(out)[0].split("] ", 1)[1]
        self.assertEqual(self.opened_args(1), [first])
        self.assertIn("\n%s%s\n" % (OPENED, first), out)

        os.remove(self.opened)
        code, out, err = self.run_cli("zzz", "-o", "-p", self.tree.path("r"))
        self.assertEqual((code, err), (1, ""))
        time.sleep(0.2)
        self.assertFalse(os.path.exists(self.opened))
        self.assertNotIn(OPENED, out)

    def test_apps_listing_and_open(self):
        exe = self.tree.write("opt/zeta/zeta", "#!/bin/sh\n")
        os.chmod(exe, 0o755)
        self.tree.write("share/applications/zeta.desktop",
                        "[Desktop Entry]\nType=Application\nName=Zeta Editor\nExec=%s %%F\n" % exe)
        other = self.tree.write("opt/otra/otra", "#!/bin/sh\n")
        os.chmod(other, 0o755)
        self.tree.write("share/applications/other.desktop",
                        "[Desktop Entry]\nType=Application\nName=Otra Cosa\nExec=%s\n" % other)
        self.env.update(XDG_DATA_HOME=self.tree.path("share"), XDG_DATA_DIRS=self.tree.path("none"))

        code, out, err = self.run_cli("--apps", "zeta", "-o")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("  [1] Zeta Editor  %s\n" % self.tree.path("opt/zeta"), out)
        self.assertNotIn("Otra", out)
        self.assertNotIn("Analizadas", out)
        self.assertIn(OPENED + "%s\n" % self.tree.path("opt/zeta"), out)
        self.assertEqual(len(self.opened_args(1)), 1)

        code, out, err = self.run_cli("--apps", "--json")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([a["name"] for a in self.json_lines(out)], ["Otra Cosa", "Zeta Editor"])

    def test_apps_skip_a_fifo_named_like_a_desktop_entry(self):
        exe = self.tree.write("opt/zeta/zeta", "#!/bin/sh\n")
        os.chmod(exe, 0o755)
        self.tree.write("share/applications/zeta.desktop",
                        "[Desktop Entry]\nType=Application\nName=Zeta Editor\nExec=%s\n" % exe)
        os.mkfifo(self.tree.path("share/applications/x.desktop"))
        self.env.update(XDG_DATA_HOME=self.tree.path("share"), XDG_DATA_DIRS=self.tree.path("none"))
        code, out, err = self.run_cli("--apps", "--json", timeout=20)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([a["name"] for a in self.json_lines(out)], ["Zeta Editor"])

    def test_closed_output_ends_the_search_with_its_results_code(self):
        # More results than the pipe holds: the run is still writing when the
        # reader goes, as with `| head -1`.
        for i in range(3000):
            os.makedirs(self.tree.path("many/carpeta-%04d" % i))
        for args, want in ((["carpeta"], 0), (["carpeta", "--json"], 0)):
            with self.subTest(args=args):
                proc = subprocess.Popen([BINARY] + args + ["-p", self.tree.path("many")], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
                # Read up to the first result (the text report starts with
                # its header), so the run has found something when it goes.
                line = proc.stdout.readline()
                while line and b"carpeta-" not in line:
                    line = proc.stdout.readline()
                self.assertIn(b"carpeta-", line)
                proc.stdout.close()
                err = proc.stderr.read()
                proc.stderr.close()
                self.assertEqual(proc.wait(timeout=60), want, err)
                self.assertEqual(err, b"")

    def run_pty(self, *args, env=None, limit=30):
        """Runs with standard input and output on a terminal; returns code and
        output. A run still going after `limit` seconds (a full-screen mode
        waiting for keys) is killed, and its code is None."""
        master, slave = pty.openpty()
        proc = subprocess.Popen([BINARY] + list(args), stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                env=env or self.env)
        os.close(slave)
        chunks = []
        deadline = time.time() + limit
        ended = False  # the terminal closed: the program is ending
        while not ended:
            ready, _, _ = select.select([master], [], [], max(0, deadline - time.time()))
            if not ready:
                break
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            ended = not data
            chunks.append(data)
        code = proc.wait(timeout=30) if ended else proc.poll()
        if code is None:
            proc.kill()
            proc.wait(timeout=30)
        os.close(master)
        err = proc.stderr.read().decode("utf-8")
        proc.stderr.close()
        return code, b"".join(chunks).decode("utf-8", "replace").replace("\r\n", "\n"), err

    def test_colour_on_a_terminal_unless_no_color(self):
        self.tree.mkdir("r/tesis")
        code, out, err = self.run_pty("tesis", "-p", self.tree.path("r"))
        self.assertEqual((code, err), (0, ""))
        self.assertIn("\x1b[1m\x1b[36mBuscando\x1b[0m", out)
        self.assertIn("─" * 64, out)

        # NO_COLOR switches colour off even when empty.
        code, out, err = self.run_pty("tesis", "-p", self.tree.path("r"), env=dict(self.env, NO_COLOR=""))
        self.assertEqual((code, err), (0, ""))
        self.assertNotIn("\x1b", out)
        self.assertIn("-" * 64, out)

        # JSON on a terminal: no colour either.
        code, out, err = self.run_pty("tesis", "--json", "-p", self.tree.path("r"))
        self.assertEqual(code, 0)
        self.assertNotIn("\x1b", out)

    def test_nothing_to_search_in_a_terminal_is_the_interactive_mode(self):
        for args in ([], ["-a"]):
            with self.subTest(args=args):
                code, out, err = self.run_pty(*args, limit=3)
                self.assertNotIn("Uso:", out + err)
                if code is not None:  # a build without the full-screen mode says so
                    self.assertEqual(code, 2)
                    self.assertTrue(err.startswith("error: "), err)

    def test_config_on_a_terminal_opens_the_file(self):
        code, out, err = self.run_pty("--config")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "Configuración creada con la plantilla: %s\n" % self.config)
        self.assertEqual(self.opened_args(1), [self.config])

    def test_interrupt_exits_130_with_partial_report(self):
        # Enough results to fill the pipe: the run blocks writing until the
        # interrupt has arrived, whatever the speed of the walk.
        for i in range(3000):
            os.makedirs(self.tree.path("many/carpeta-%04d" % i))
        proc = subprocess.Popen([BINARY, "carpeta", "-p", self.tree.path("many")], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        # The first bytes of the report come after the interrupt handler is in
        # place: an interrupt sent earlier, on a loaded machine, would end the
        # process the default way.
        first = os.read(proc.stdout.fileno(), 1)
        self.assertEqual(len(first), 1, "the report should begin")
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "the run should wait on the full pipe")
        proc.send_signal(signal.SIGINT)
        time.sleep(0.1)
        # A second Ctrl+C during the wrap-up does not end the process.
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=60)
        out = (first + out).decode("utf-8")
        self.assertEqual(proc.returncode, 130, err)
        self.assertIn("\nEstado     : búsqueda interrumpida (resultados parciales)\n", out)
        self.assertGreater(len(self.result_lines(out)), 0)


class OutputThatCannotBeWritten(CliTest):
    """A report that cannot be written is an error, never a success: a full
    device or file system ends the run with the reason and code 2; a reader
    that went away (`| head -1`) stays a quiet end. And names that could
    drive a terminal reach it escaped, in JSON as in text."""

    NO_SPACE = "error: no se pudo escribir la salida: no queda espacio en el disco\n"

    def run_into(self, stdout, *args, timeout=120):
        """(code, stderr) of a run whose standard output is the file `stdout`."""
        proc = subprocess.run(EMULATOR + [BINARY] + list(args), stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, env=self.env, timeout=timeout)
        return proc.returncode, proc.stderr.decode("utf-8")

    def many(self, n=3000):
        for i in range(n):
            os.makedirs(self.tree.path("many/carpeta-%04d" % i))
        return native(self.tree.path("many"))

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full on this machine")
    def test_a_full_device_fails_every_road(self):
        # Under Wine, /dev/full's ENOSPC arrives as ERROR_DISK_FULL.
        root = self.many(50)
        roads = [["carpeta", "-p", root], ["carpeta", "--json", "-p", root], ["carpeta", "-s", "--json", "-p", root],
                 ["zzz", "-p", root], ["--apps"], ["--help"], ["--version"]]
        for args in roads:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                self.assertEqual(self.run_into(full, *args), (2, self.NO_SPACE))

    def test_a_full_file_system_cuts_the_report_and_says_so(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        mnt = self.tree.path("mnt")
        os.makedirs(mnt)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", mnt], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("tmpfs could not be mounted: " + mounted.stderr.decode("utf-8", "replace").strip())
        self.addCleanup(subprocess.run, ["umount", "-l", mnt], capture_output=True)
        root = self.many()
        out = os.path.join(mnt, "out.json")
        with open(out, "wb") as f:
            self.assertEqual(self.run_into(f, "carpeta", "--json", "-p", root), (2, self.NO_SPACE))
        text = read(out)
        self.assertGreater(len(text), 0)
        self.assertLessEqual(len(text), 16384)
        # What fit is the report's beginning, whole lines but maybe the last.
        lines = text.split(b"\n")
        for line in lines[:-1]:
            self.assertTrue(json.loads(line)["name"].startswith("carpeta-"))

    def test_a_closed_pipe_is_a_quiet_end(self):
        # The reader goes after the first result, while the run still writes.
        proc = subprocess.Popen(EMULATOR + [BINARY, "carpeta", "--json", "-p", self.many()],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.env)
        self.assertIn(b"carpeta-", proc.stdout.readline())
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        self.assertEqual((proc.wait(timeout=120), err), (0, b""))

        # A reader gone before the first write.
        for args in (["--version"], ["--help"]):
            with self.subTest(args=args):
                r, w = os.pipe()
                os.close(r)
                with os.fdopen(w, "wb") as closed:
                    self.assertEqual(self.run_into(closed, *args), (0, ""))

    def test_terminal_controls_are_escaped_in_json_and_text(self):
        cases = [  # the name, as JSON writes it, as the text report shows it
            ("x-\x1b[2J", r'"x-\u001b[2J"', r"x-\x1b[2J"),  # ESC: clears the screen
            ("x-\x9b31m", r'"x-\u009b31m"', r"x-\u009b31m"),  # C1 CSI, a whole escape in one character
            ("x-\u202egpj.exe", r'"x-\u202egpj.exe"', r"x-\u202egpj.exe"),  # right-to-left override
            ("x-\u2066iso\u2069", r'"x-\u2066iso\u2069"', r"x-\u2066iso\u2069"),  # isolates
            ("x-\u200bzw", r'"x-\u200bzw"', r"x-\u200bzw"),  # zero width space
            ("x-tag\U000e0041", r'"x-tag\udb40\udc41"', r"x-tag\U000e0041"),  # an invisible tag character
        ]
        raw = "\x1b\x9b\u202e\u2066\u2069\u200b\U000e0041"
        for name, _, _ in cases:
            self.tree.mkdir("ctl/" + name)
        root = native(self.tree.path("ctl"))

        code, out, err = self.run_cli("x-", "--json", "-p", root)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([c for c in raw if c in out], [])
        for _, written, _ in cases:
            self.assertIn('"name":' + written + "}", out)
        # Readers decode the very same names.
        self.assertEqual(sorted(r["name"] for r in self.json_lines(out)), sorted(c[0] for c in cases))

        code, out, err = self.run_cli("x-", "-p", root)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([c for c in raw if c in out], [])
        for _, _, shown in cases:
            self.assertIn(shown + "\n", out)


class LowerCaseMatching(CliTest):
    """Names are lower-cased, never case-folded: the dotless ı of ıspanak is a
    letter of its own, while İ lowers to i."""

    def setUp(self):
        super().setUp()
        self.tree.mkdir("\u0131spanak", "\u0130SPANAK")  # ıspanak, İSPANAK

    def names(self, *args):
        code, out, err = self.run_cli(*args, "--json", "-p", native(self.tree.root))
        self.assertEqual(err, "")
        return code, [r["name"] for r in self.json_lines(out)]

    def test_dotless_i_is_not_i(self):
        self.assertEqual(self.names("\u0131spanak"), (0, ["\u0131spanak"]))
        self.assertEqual(self.names("ispanak"), (0, ["\u0130SPANAK"]))
        self.assertEqual(self.names("[^a-z]spanak"), (0, ["\u0131spanak"]))


if __name__ == "__main__":
    if WINE:
        e2e_util.warm_up_wine()
    unittest.main(argv=UNITTEST_ARGV, verbosity=1)
