#!/usr/bin/env python3
"""qcd.cmd, qv.cmd and install.cmd in Wine's cmd.exe.

    test_cmd_wine.py --binary quelvo.exe --standin STANDIN.exe --emulator wine

The wrappers run with a stand-in for quelvo.exe (standin/cd_standin.c) that
writes a given folder to the --cd-file or exits with a given code; the real
quelvo.exe serves the error path and the installer. Runs only in the test
prefix named by WINEPREFIX (scripts/test makes a throwaway one). Each Wine
start costs about a second, so each test is one batch file run once.
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def _take_standin():
    if "--standin" not in sys.argv:
        sys.exit("usage: test_cmd_wine.py --binary EXE --standin EXE --emulator wine")
    i = sys.argv.index("--standin")
    path = os.path.abspath(sys.argv[i + 1])
    del sys.argv[i:i + 2]
    return path


STANDIN = _take_standin()
import test_cli as cli  # noqa: E402  (--binary/--emulator and the Wine warm-up)

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHELL = os.path.join(REPO, "install", "shell")
PREFIX = os.environ.get("WINEPREFIX", "")
ENV = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
MARK = "# quelvo: qcd y qv"

# Names that break careless batch quoting; Windows forbids only "<>|*?:/\.
ASCII_HOSTILE = [
    "con espacios",
    "comilla `ls` $HOME 'x'",
    "y & o; a,b=c",
    "circ^flejo ^&",
    "excl!amacion!!",
    "[corchetes] {llaves} (parentesis)",
    "-guion",
]


def win(path):
    return "Z:" + path.replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def run_batch(path, lines):
    """Writes a batch file and runs it in Wine's cmd; returns its output."""
    write(path, "\r\n".join(["@echo off"] + lines) + "\r\n")
    proc = subprocess.run(cli.EMULATOR + ["cmd", "/c", win(path)], env=ENV, timeout=120,
                          stdin=subprocess.DEVNULL, capture_output=True)
    return proc.stdout.decode("utf-8", "replace") + proc.stderr.decode("utf-8", "replace")


class Box:
    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="quelvo-cmd-"))

    def path(self, *rel):
        return os.path.join(self.root, *rel)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


@unittest.skipUnless(cli.WINE, "cmd.exe runs only under Wine here")
class QcdCmd(unittest.TestCase):
    """Each case: the stand-in's orders, then qcd from a start folder, then
    the exit status and the folder cmd is in afterwards."""

    def setUp(self):
        self.box = Box()
        self.addCleanup(self.box.close)
        self.wrap = self.box.path("wrap")
        os.makedirs(self.wrap)
        for name in ("qcd.cmd", "qv.cmd"):
            shutil.copy(os.path.join(SHELL, name), self.wrap)
        shutil.copy(STANDIN, os.path.join(self.wrap, "quelvo.exe"))
        os.makedirs(self.box.path("temp"))
        self.start = self.box.path("start")
        os.makedirs(self.start)

    def run_cases(self, cases, call="qcd.cmd tesis"):
        """cases: (order, folder or None). Each runs through CALL, which keeps
        the folder that qcd changed into; a case that expects no folder also
        runs through cmd /c, which keeps the exit status exact (Wine's CALL
        turns a batch file's nonzero status into 1). Returns [(status,
        folder after CALL)]."""
        lines = ['set "TEMP=%s"' % win(self.box.path("temp"))]
        script, args = call.split(" ", 1)
        for i, (order, folder) in enumerate(cases):
            plan = self.box.path("plan%d" % i)
            write(plan, order + "\n")
            if folder is not None:
                os.makedirs(folder, exist_ok=True)
                write(plan + ".path", win(folder).encode())
            status = '>>"%s" echo %%ERRORLEVEL%%' % win(self.box.path("status"))
            lines += ['set "QLV_STANDIN=%s"' % win(plan), 'cd /d "%s"' % win(self.start)]
            if folder is None:
                lines += ['cmd /c ""%s\\%s" %s"' % (win(self.wrap), script, args), status]
            lines += ['call "%s\\%s" %s' % (win(self.wrap), script, args)]
            if folder is not None:
                lines += [status]
            lines += ['"%s\\quelvo.exe" --pwd "%s"' % (win(self.wrap), win(self.box.path("pwd")))]
        out = run_batch(self.box.path("driver.cmd"), lines)
        codes = read(self.box.path("status")).split()
        folders = read(self.box.path("pwd")).decode().split("\n")[:-1]
        self.assertEqual(len(folders), len(cases), out)
        return [(int(c), f) for c, f in zip(codes, folders)]

    def assertNoTempFiles(self):
        self.assertEqual(os.listdir(self.box.path("temp")), [])

    def test_changes_into_folders_or_stays_and_passes_the_status(self):
        cases = [("write", self.box.path("tree", n)) for n in ASCII_HOSTILE]
        cases += [("exit 0", None), ("exit 1", None), ("exit 2", None)]
        results = self.run_cases(cases)
        for (order, folder), (code, cwd) in zip(cases, results):
            with self.subTest(order=order, folder=folder):
                if folder:
                    self.assertEqual((code, cwd), (0, win(folder)))
                else:
                    self.assertEqual((code, cwd), (int(order.split()[1]), win(self.start)))
        self.assertNoTempFiles()

    def test_passes_arguments_and_a_fresh_file_name(self):
        self.run_cases([("exit 0", None)], call='qcd.cmd tesis "dos palabras" -p C:\\x')
        args = read(self.box.path("plan0.args")).decode().split("\0")[:-1]
        self.assertEqual(args[0], "--cd-file")
        self.assertTrue(args[1].startswith(win(self.box.path("temp")) + "\\quelvo-cd-"), args[1])
        self.assertEqual(args[2:], ["tesis", "dos palabras", "-p", "C:\\x"])

    def test_qv_is_the_program(self):
        results = self.run_cases([("exit 4", None)], call='qv.cmd a "b c"')
        self.assertEqual(results, [(4, win(self.start))])
        self.assertEqual(read(self.box.path("plan0.args")), b"a\0b c\0")

    @unittest.skipIf(cli.WINE, "Wine's for /f reads a file without byte-order mark in the ANSI "
                               "code page whatever chcp says, so non-ASCII folders fail there")
    def test_non_ascii_folders(self):
        cases = [("write", self.box.path("tree", n)) for n in ("acentos ñandú Canción", "日本語 русский")]
        for (order, folder), result in zip(cases, self.run_cases(cases)):
            self.assertEqual(result, (0, win(folder)))

    @unittest.skipIf(cli.WINE, "Wine's cmd expands %...% inside a variable's value again, so "
                               "folders with percent signs fail there")
    def test_percent_signs(self):
        cases = [("write", self.box.path("tree", n)) for n in ("50% off", "por%ciento%PATH%")]
        for (order, folder), result in zip(cases, self.run_cases(cases)):
            self.assertEqual(result, (0, win(folder)))

    def test_program_error_keeps_the_folder_and_leaves_no_file(self):
        # The real program: under Wine's pipes it cannot start its interactive
        # mode, fails with a usage or start-up error and writes nothing.
        shutil.copy(cli.BINARY, os.path.join(self.wrap, "quelvo.exe"))
        lines = ['set "TEMP=%s"' % win(self.box.path("temp")),
                 'cd /d "%s"' % win(self.start),
                 'cmd /c ""%s\\qcd.cmd" tesis"' % win(self.wrap),
                 '>>"%s" echo %%ERRORLEVEL%%' % win(self.box.path("status")),
                 'call "%s\\qcd.cmd" tesis' % win(self.wrap),
                 'cd > "%s"' % win(self.box.path("pwd"))]
        out = run_batch(self.box.path("driver.cmd"), lines)
        self.assertEqual(read(self.box.path("status")).strip(), b"2", out)
        self.assertEqual(read(self.box.path("pwd")).strip().decode(), win(self.start))
        self.assertIn("error: ", out)
        self.assertNoTempFiles()


@unittest.skipUnless(cli.WINE, "install.cmd runs only under Wine here")
class InstallCmd(unittest.TestCase):
    """The Windows installer in the test prefix: the user's PATH, the files,
    the PowerShell profiles in a Documents folder moved into the sandbox."""

    def setUp(self):
        if not PREFIX or not os.path.isdir(os.path.join(PREFIX, "drive_c")):
            self.skipTest("WINEPREFIX must name an initialised test prefix")
        self.box = Box()
        self.addCleanup(self.box.close)
        self.pkg = self.box.path("pkg")
        shutil.copytree(os.path.join(REPO, "install"), self.pkg)
        shutil.copy(cli.BINARY, os.path.join(self.pkg, "quelvo.exe"))
        self.docs = self.box.path("docs")
        user = pwd.getpwuid(os.getuid()).pw_name
        self.dest = os.path.join(PREFIX, "drive_c/users", user, "AppData/Local/Programs/quelvo")
        self.profile51 = os.path.join(self.docs, "WindowsPowerShell", "profile.ps1")
        self.profile7 = os.path.join(self.docs, "PowerShell", "profile.ps1")
        # A profile without a final line break beside one that does not exist.
        write(self.profile51, b"Set-Alias ll Get-ChildItem")

    def step(self, name, *lines):
        """Runs lines in cmd with the sandbox's Documents folder and PATH; the
        PATH value and the output come back."""
        reg = self.box.path(name + ".reg")
        out = run_batch(self.box.path(name + ".cmd"), list(lines) + [
            'reg query HKCU\\Environment /v Path > "%s" 2>nul' % win(reg)])
        return out, read(reg).decode("utf-8", "replace") if os.path.exists(reg) else ""

    def test_install_twice_then_uninstall(self):
        before = run_batch(self.box.path("save.cmd"), [
            'reg query "%s" /v Personal' % SHELL_FOLDERS,
            'reg query HKCU\\Environment /v Path 2>nul'])
        self.addCleanup(self.restore, before)
        out, path = self.step("first",
                              'reg add "%s" /v Personal /t REG_EXPAND_SZ /d "%s" /f >nul'
                              % (SHELL_FOLDERS, win(self.docs)),
                              'reg add HKCU\\Environment /v Path /t REG_EXPAND_SZ '
                              '/d "C:\\tools & co;%%USERPROFILE%%\\bin;C:\\x\\\\" /f >nul',
                              'call "%s\\install.cmd"' % win(self.pkg))
        user = pwd.getpwuid(os.getuid()).pw_name
        windest = "C:\\users\\%s\\AppData\\Local\\Programs\\quelvo" % user
        self.assertIn("REG_EXPAND_SZ    C:\\tools & co;%USERPROFILE%\\bin;C:\\x\\;" + windest + "\r\n",
                      path, out)
        self.assertEqual(read(os.path.join(self.dest, "quelvo.exe")), read(cli.BINARY))
        for name in ("qcd.cmd", "qv.cmd", "quelvo.ps1"):
            self.assertEqual(read(os.path.join(self.dest, name)), read(os.path.join(SHELL, name)))
        p51, p7 = read(self.profile51).decode(), read(self.profile7).decode()
        self.assertTrue(p51.startswith("Set-Alias ll Get-ChildItem\r\nif (Test-Path "), p51)
        for text in (p51, p7):
            self.assertEqual(text.count(MARK), 1, text)
            self.assertIn('. "$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1"', text)

        out, again = self.step("second", 'call "%s\\install.cmd"' % win(self.pkg))
        self.assertEqual(again, path, out)
        self.assertEqual((read(self.profile51).decode(), read(self.profile7).decode()), (p51, p7))

        out, path = self.step("third", 'cmd /c ""%s\\install.cmd" /uninstall"' % win(self.pkg),
                              'echo status %ERRORLEVEL%')
        self.assertIn("status 0", out)
        self.assertFalse(os.path.exists(self.dest))
        # Wine's cmd expands %USERPROFILE% inside the value once more.
        bin_entry = "C:\\users\\%s\\bin" % user if cli.WINE else "%USERPROFILE%\\bin"
        self.assertIn("REG_EXPAND_SZ    C:\\tools & co;%s;C:\\x\\\r\n" % bin_entry, path, out)
        if cli.WINE:
            # Wine's FIND has no /v: the profiles are left as they were, with a warning.
            self.assertIn("no se pudo quitar la linea de quelvo", out)
            self.assertEqual((read(self.profile51).decode(), read(self.profile7).decode()), (p51, p7))
        else:
            self.assertFalse(os.path.exists(self.profile7))
            self.assertEqual(read(self.profile51), b"Set-Alias ll Get-ChildItem\r\n")

    def test_unknown_option(self):
        out = run_batch(self.box.path("bad.cmd"), ['cmd /c ""%s\\install.cmd" /nada"' % win(self.pkg),
                                                  'echo status %ERRORLEVEL%'])
        self.assertIn("opcion desconocida", out)
        self.assertIn("status 2", out)
        self.assertFalse(os.path.exists(self.dest))

    def restore(self, saved):
        """Puts the prefix's Documents folder and PATH back as they were."""
        lines = []
        for line in saved.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3:
                # %% for the batch file; a closing backslash doubled, or reg
                # would take it as escaping the closing quote.
                parts[2] = parts[2].replace("%", "%%") + ("\\" if parts[2].endswith("\\") else "")
            if len(parts) == 3 and parts[0] == "Personal":
                lines.append('reg add "%s" /v Personal /t %s /d "%s" /f >nul' % (SHELL_FOLDERS, parts[1], parts[2]))
            if len(parts) == 3 and parts[0] == "Path":
                lines.append('reg add HKCU\\Environment /v Path /t %s /d "%s" /f >nul' % (parts[1], parts[2]))
        if not any("/v Path" in l for l in lines):
            lines.append("reg delete HKCU\\Environment /v Path /f >nul 2>nul")
        run_batch(self.box.path("restore.cmd"), lines)


if __name__ == "__main__":
    if cli.WINE:
        cli.warm_up_wine()
    unittest.main(argv=cli.UNITTEST_ARGV, verbosity=1)
