#!/usr/bin/env python3
"""qcd.cmd and install.cmd (with its worker quelvo-setup.exe) in Wine's cmd.exe.

    test_cmd_wine.py --binary quelvo.exe --standin STANDIN.exe --setup quelvo-setup.exe --emulator wine

The wrappers run with a stand-in for quelvo.exe (standin/cd_standin.c) that
writes a given folder to the --cd-file, exits with a given code or keeps
running for a while; the real quelvo.exe serves the error path. Runs only in
the test prefix named by WINEPREFIX (scripts/test makes a throwaway one),
whose registry the installer tests change and put back. Each Wine start costs
about a second, so each test is one batch file run once where it can be.

What Wine cannot show stays untested here: PowerShell itself (Wine's
powershell does nothing), so whether a profile line loads under a given
execution policy, the UTF-8 output encoding of `qv` in PowerShell, and the
downloaded-file mark (Wine keeps no alternate data streams).
"""

import os
import pwd
import shutil
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


import e2e_util  # noqa: E402
from e2e_util import native, read, write  # noqa: E402

BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_cmd_wine.py", extra=("--standin", "--setup"))
STANDIN = e2e_util.EXTRA["--standin"]
SETUP = e2e_util.EXTRA["--setup"]
WINE = e2e_util.WINE

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHELL = os.path.join(REPO, "install", "shell")
PREFIX = os.environ.get("WINEPREFIX", "")
ENV = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
SHELL_FOLDERS = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
ENVIRONMENT = r"HKEY_CURRENT_USER\Environment"
MARK = "# quelvo: qcd y qv"
PROFILE_LINE = ('if (Test-Path -LiteralPath "$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1") '
                '{ . "$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1" }  ' + MARK)
NO_POWERSHELL = "PowerShell cannot run here (Wine's powershell does nothing)"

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


def run_batch(path, lines):
    """Writes a batch file and runs it in Wine's cmd; returns its output."""
    write(path, "\r\n".join(["@echo off"] + lines) + "\r\n")
    proc = e2e_util.run_cmd_file(path, ENV, 180)
    return proc.stdout.decode("utf-8", "replace") + proc.stderr.decode("utf-8", "replace")


def reg_file(key, values):
    """A .reg file (UTF-16, as regedit writes them) that sets values of KEY:
    name -> str (REG_SZ), ("expand", str) (REG_EXPAND_SZ, NUL-terminated),
    int (REG_DWORD) or None (deletes the value)."""
    lines = ["Windows Registry Editor Version 5.00", "", "[%s]" % key]
    for name, value in values.items():
        if value is None:
            lines.append('"%s"=-' % name)
        elif isinstance(value, int):
            lines.append('"%s"=dword:%08x' % (name, value))
        elif isinstance(value, tuple):
            data = (value[1] + "\0").encode("utf-16-le")
            lines.append('"%s"=hex(2):%s' % (name, ",".join("%02x" % b for b in data)))
        else:
            lines.append('"%s"="%s"' % (name, value.replace("\\", "\\\\").replace('"', '\\"')))
    return b"\xff\xfe" + ("\r\n".join(lines) + "\r\n\r\n").encode("utf-16-le")


def exported_value(path, name):
    """The raw bytes and type of value NAME in a file written by `reg
    export`, or None when the value is absent."""
    if not os.path.exists(path):
        return None
    text = read(path).decode("utf-16").replace("\\\r\n  ", "")
    for line in text.split("\r\n"):
        head = '"%s"=' % name
        if not line.startswith(head):
            continue
        rest = line[len(head):]
        if rest.startswith("hex(2):"):
            return "expand", bytes(int(h, 16) for h in rest[7:].split(",") if h)
        if rest.startswith('"'):
            return "sz", rest[1:-1].replace('\\"', '"').replace("\\\\", "\\").encode("utf-16-le") + b"\0\0"
        return "other", rest.encode()
    return None


@unittest.skipUnless(WINE, "cmd.exe runs only under Wine here")
class QcdCmd(unittest.TestCase):
    """Each case: the stand-in's orders, then qcd from a start folder, then
    the exit status and the folder cmd is in afterwards."""

    def setUp(self):
        self.box = e2e_util.TempTree("quelvo-cmd-")
        self.addCleanup(self.box.close)
        self.wrap = self.box.path("wrap")
        os.makedirs(self.wrap)
        shutil.copy(os.path.join(SHELL, "qcd.cmd"), self.wrap)
        shutil.copy(STANDIN, os.path.join(self.wrap, "quelvo.exe"))
        os.makedirs(self.box.path("temp"))
        self.start = self.box.path("start")
        os.makedirs(self.start)

    def run_cases(self, cases, call="qcd.cmd tesis", caller=()):
        """cases: (order, folder or None). Each runs through CALL, which keeps
        the folder that qcd changed into; a case that expects no folder also
        runs through cmd /c, which keeps the exit status exact (Wine's CALL
        turns a batch file's nonzero status into 1). CALLER: lines that set
        up the calling batch file first. Returns [(status, folder after
        CALL)]."""
        lines = list(caller) + ['set "TEMP=%s"' % native(self.box.path("temp"))]
        script, args = call.split(" ", 1)
        for i, (order, folder) in enumerate(cases):
            plan = self.box.path("plan%d" % i)
            write(plan, order + "\n")
            if folder is not None:
                if not folder.startswith("\\\\"):
                    os.makedirs(folder, exist_ok=True)
                write(plan + ".path", (folder if folder.startswith("\\\\") else native(folder)).encode())
            status = '>>"%s" echo %%ERRORLEVEL%%' % native(self.box.path("status"))
            lines += ['set "QLV_STANDIN=%s"' % native(plan), 'cd /d "%s"' % native(self.start)]
            if folder is None:
                lines += ['cmd /c ""%s\\%s" %s"' % (native(self.wrap), script, args), status]
            lines += ['call "%s\\%s" %s' % (native(self.wrap), script, args)]
            if folder is not None:
                lines += [status]
            lines += ['"%s\\quelvo.exe" --pwd "%s"' % (native(self.wrap), native(self.box.path("pwd")))]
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
                    self.assertEqual((code, cwd), (0, native(folder)))
                else:
                    self.assertEqual((code, cwd), (int(order.split()[1]), native(self.start)))
        self.assertNoTempFiles()

    def test_caller_with_delayed_expansion(self):
        # Real cmd expands ! (and then ^) in the folder's name once more when
        # the cd runs in a caller's context with delayed expansion on; qcd
        # escapes them with ^. Wine's cmd ignores ^ before ! there, so it can
        # show only that names without ! keep their ^ and everything else.
        names = [n for n in ASCII_HOSTILE if not (WINE and "!" in n)]
        cases = [("write", self.box.path("tree", n)) for n in names]
        results = self.run_cases(cases, caller=["setlocal EnableDelayedExpansion"])
        for (order, folder), result in zip(cases, results):
            self.assertEqual(result, (0, native(folder)))
        self.assertNoTempFiles()

    def test_network_folder(self):
        # Real cmd's cd refuses \\server\share paths and qcd uses pushd for
        # them, which maps a drive letter. Wine reaches \\server\share
        # through dosdevices\unc and takes cd and pushd alike, keeping the
        # UNC path as the current folder: this shows that qcd enters such a
        # folder, not that cd would have failed.
        if not PREFIX:
            self.skipTest("WINEPREFIX must name the test prefix")
        server = "quelvo-srv-%d" % os.getpid()
        unc = os.path.join(PREFIX, "dosdevices", "unc", server)
        os.makedirs(unc, exist_ok=True)
        self.addCleanup(shutil.rmtree, unc, True)
        os.makedirs(self.box.path("share", "con espacios & mas"))
        os.symlink(self.box.path("share"), os.path.join(unc, "share"))
        folder = "\\\\%s\\share\\con espacios & mas" % server
        results = self.run_cases([("write", folder)])
        self.assertEqual(results, [(0, folder)])
        self.assertNoTempFiles()

    def test_passes_arguments_and_a_fresh_file_name(self):
        self.run_cases([("exit 0", None)], call='qcd.cmd tesis "dos palabras" -p C:\\x')
        args = read(self.box.path("plan0.args")).decode().split("\0")[:-1]
        self.assertEqual(args[0], "--cd-file")
        self.assertTrue(args[1].startswith(native(self.box.path("temp")) + "\\quelvo-cd-"), args[1])
        self.assertEqual(args[2:], ["tesis", "dos palabras", "-p", "C:\\x"])

    @unittest.skipIf(WINE, "Wine's for /f reads a file without byte-order mark in the ANSI "
                               "code page whatever chcp says, so non-ASCII folders fail there")
    def test_non_ascii_folders(self):
        cases = [("write", self.box.path("tree", n)) for n in ("acentos ñandú Canción", "日本語 русский")]
        for (order, folder), result in zip(cases, self.run_cases(cases)):
            self.assertEqual(result, (0, native(folder)))

    @unittest.skipIf(WINE, "Wine's cmd expands %...% inside a variable's value again, so "
                               "folders with percent signs fail there")
    def test_percent_signs(self):
        cases = [("write", self.box.path("tree", n)) for n in ("50% off", "por%ciento%PATH%")]
        for (order, folder), result in zip(cases, self.run_cases(cases)):
            self.assertEqual(result, (0, native(folder)))

    def test_program_error_keeps_the_folder_and_leaves_no_file(self):
        # The real program: under Wine's pipes it cannot start its interactive
        # mode, fails with a usage or start-up error and writes nothing.
        shutil.copy(BINARY, os.path.join(self.wrap, "quelvo.exe"))
        lines = ['set "TEMP=%s"' % native(self.box.path("temp")),
                 'cd /d "%s"' % native(self.start),
                 'cmd /c ""%s\\qcd.cmd" tesis"' % native(self.wrap),
                 '>>"%s" echo %%ERRORLEVEL%%' % native(self.box.path("status")),
                 'call "%s\\qcd.cmd" tesis' % native(self.wrap),
                 'cd > "%s"' % native(self.box.path("pwd"))]
        out = run_batch(self.box.path("driver.cmd"), lines)
        self.assertEqual(read(self.box.path("status")).strip(), b"2", out)
        self.assertEqual(read(self.box.path("pwd")).strip().decode(), native(self.start))
        self.assertIn("error: ", out)
        self.assertNoTempFiles()


# Registry keys the execution-policy cases write; each test removes them.
WPS_USER = r"HKEY_CURRENT_USER\SOFTWARE\Microsoft\PowerShell\1\ShellIds\Microsoft.PowerShell"
WPS_MACHINE = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\PowerShell\1\ShellIds\Microsoft.PowerShell"
WPS_GPO = r"HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Microsoft\Windows\PowerShell"
CORE_GPO = r"HKEY_CURRENT_USER\SOFTWARE\Policies\Microsoft\PowerShellCore"
CORE_INSTALL = (r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\PowerShellCore\InstalledVersions"
                r"\{00000000-0000-0000-0000-0000000e2e7e}")
POLICY_KEYS = [WPS_USER, WPS_MACHINE, WPS_GPO, CORE_GPO, CORE_INSTALL]


@unittest.skipUnless(WINE, "install.cmd runs only under Wine here")
class InstallCmd(unittest.TestCase):
    """The Windows installer in the test prefix: the user's PATH, the files,
    the PowerShell profiles in a Documents folder moved into the sandbox, the
    execution policies in the registry. The prefix's registry is put back
    after each test."""

    def setUp(self):
        if not PREFIX or not os.path.isdir(os.path.join(PREFIX, "drive_c")):
            self.skipTest("WINEPREFIX must name an initialised test prefix")
        self.box = e2e_util.TempTree("quelvo-cmd-")
        self.addCleanup(self.box.close)
        # A release package: the installer, its worker, the program (the
        # stand-in) and the shell files.
        self.pkg = self.box.path("pkg")
        shutil.copytree(os.path.join(REPO, "install"), self.pkg)
        shutil.copy(STANDIN, os.path.join(self.pkg, "quelvo.exe"))
        shutil.copy(SETUP, os.path.join(self.pkg, "quelvo-setup.exe"))
        self.install_cmd = native(os.path.join(self.pkg, "install.cmd"))
        # Documents, moved: a name outside every code page.
        self.docs = self.box.path("Documentos Łódź 工具")
        user = pwd.getpwuid(os.getuid()).pw_name
        self.dest = os.path.join(PREFIX, "drive_c/users", user, "AppData/Local/Programs/quelvo")
        self.windest = "C:\\users\\%s\\AppData\\Local\\Programs\\quelvo" % user
        self.profile51 = os.path.join(self.docs, "WindowsPowerShell", "profile.ps1")
        self.profile7 = os.path.join(self.docs, "PowerShell", "profile.ps1")
        # Save what the tests change, clear the policies, move Documents.
        saved = [self.box.path("saved-env.reg"), self.box.path("saved-folders.reg")]
        run_batch(self.box.path("save.cmd"), [
            'reg export "%s" "%s" /y >nul 2>nul' % (ENVIRONMENT, native(saved[0])),
            'reg export "%s" "%s" /y >nul 2>nul' % (SHELL_FOLDERS, native(saved[1]))])
        self.addCleanup(self.restore, saved)
        self.plan = self.box.path("plan")
        write(self.plan, "exit 0\n")
        self.registry(SHELL_FOLDERS, {"Personal": ("expand", native(self.docs))})

    def restore(self, saved):
        lines = ['reg delete "%s" /f >nul 2>nul' % k for k in POLICY_KEYS]
        lines.append('reg delete "%s" /v Path /f >nul 2>nul' % ENVIRONMENT)
        lines += ['reg import "%s" >nul 2>nul' % native(f) for f in saved if os.path.exists(f)]
        lines.append('if exist "%s\\" rd /s /q "%s"' % (native(self.dest), native(self.dest)))
        run_batch(self.box.path("restore.cmd"), lines)

    def registry(self, key, values):
        """Sets values of KEY exactly as given, through a .reg file."""
        path = self.box.path("set-%d.reg" % time.monotonic_ns())
        write(path, reg_file(key, values))
        out = run_batch(self.box.path("set.cmd"), ['reg import "%s"' % native(path)])
        self.assertNotIn("rror", out)

    def steps(self, name, *commands):
        """Runs each command in one batch file, each followed by its exit
        status and an export of HKCU\\Environment; returns the output and,
        per command, (status, Path value as exported)."""
        lines = ['set "QLV_STANDIN=%s"' % native(self.plan)]
        for i, command in enumerate(commands):
            lines += [command,
                      'echo [%d] status %%ERRORLEVEL%%' % i,
                      'reg export "%s" "%s" /y >nul 2>nul' % (ENVIRONMENT, native(self.box.path("%s%d.reg" % (name, i))))]
        out = run_batch(self.box.path(name + ".cmd"), lines)
        results = []
        for i in range(len(commands)):
            status = out.split("[%d] status " % i, 1)[1].split()[0] if "[%d] status " % i in out else "?"
            results.append((status, exported_value(self.box.path("%s%d.reg" % (name, i)), "Path")))
        return out, results

    def install(self, *args):
        return 'cmd /c ""%s" %s"' % (self.install_cmd, " ".join(args))

    def allow_scripts(self):
        self.registry(WPS_USER, {"ExecutionPolicy": "RemoteSigned"})

    def test_install_twice_then_uninstall_twice(self):
        self.allow_scripts()
        original = "C:\\tools & co;%USERPROFILE%\\bin;C:\\x\\"
        self.registry(ENVIRONMENT, {"Path": ("expand", original)})
        # A profile without a final line break; in the other one the line of
        # an older version; and the batch-file qv of an older version.
        write(self.profile51, b"Set-Alias ll Get-ChildItem")
        old_line = 'if (Test-Path "$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1") { . "x" }  ' + MARK
        write(self.profile7, old_line + "\r\n")
        write(os.path.join(self.dest, "qv.cmd"), "@quelvo.exe %*\r\n")

        out, results = self.steps("cycle", self.install(), self.install(), self.install("/uninstall"),
                                  self.install(), self.install("/uninstall"))
        (s1, p1), (s2, p2), (s3, p3), (s4, p4), (s5, p5) = results
        self.assertEqual((s1, s2, s3, s4, s5), ("0",) * 5, out)
        installed = (original + ";" + self.windest + "\0").encode("utf-16-le")
        before = (original + "\0").encode("utf-16-le")
        self.assertEqual([p1, p2, p3, p4, p5], [("expand", installed), ("expand", installed),
                                                ("expand", before), ("expand", installed),
                                                ("expand", before)], out)
        self.assertIn("añadido al PATH del usuario", out)
        self.assertIn("quelvo desinstalado.", out)
        # After the last uninstall: the profile keeps its text, now with a
        # final line break, and gains no blank line per cycle; the one that
        # held only quelvo's line is gone; so is the installation folder.
        self.assertEqual(read(self.profile51), b"Set-Alias ll Get-ChildItem\r\n")
        self.assertFalse(os.path.exists(self.profile7))
        self.assertFalse(os.path.exists(self.dest))

    def test_installed_files_and_qv(self):
        self.allow_scripts()
        write(self.plan, "exit 4\n")
        out, [(status, _), (qv, _)] = self.steps(
            "files", self.install(),
            # R^&D reaches qv as R&D: a program, unlike a batch file, does not
            # parse its arguments again.
            '"%s\\qv.exe" a "b c" R^&D' % self.windest)
        self.assertEqual((status, qv), ("0", "4"), out)
        self.assertEqual(read(self.plan + ".args"), b"a\0b c\0R&D\0")
        self.assertEqual(read(os.path.join(self.dest, "quelvo.exe")), read(STANDIN))
        exe, qv_exe = (os.stat(os.path.join(self.dest, n)) for n in ("quelvo.exe", "qv.exe"))
        self.assertEqual((exe.st_ino, exe.st_nlink), (qv_exe.st_ino, 2), "qv.exe is no hard link")
        for name in ("qcd.cmd", "quelvo.ps1"):
            self.assertEqual(read(os.path.join(self.dest, name)), read(os.path.join(SHELL, name)))
        self.assertEqual(sorted(os.listdir(self.dest)), ["qcd.cmd", "quelvo.exe", "quelvo.ps1", "qv.exe"])
        for profile in (self.profile51, self.profile7):
            self.assertEqual(read(profile), (PROFILE_LINE + "\r\n").encode())

    def test_path_round_trip(self):
        # Each value: installed, then uninstalled; the value afterwards must
        # be the same bytes, whatever the console's code page or cmd's
        # expansion would make of them.
        cases = [
            ("expand", "C:\\Łódź\\bin;D:\\工具;%USERPROFILE%\\bin;%SystemRoot%\\x;C:\\a!b^c!;"
                       "C:\\50%;C:\\x*?;C:\\^^;\"C:\\entre;comillas\""),
            ("expand", "C:\\termina en punto y coma;"),
            ("sz", "C:\\solo texto;D:\\Łódź"),
        ]
        for kind, original in cases:
            with self.subTest(original=original):
                value = ("expand", original) if kind == "expand" else original
                self.registry(ENVIRONMENT, {"Path": value})
                out, [(s1, p1), (s2, p2)] = self.steps("trip", self.install(), self.install("/uninstall"))
                self.assertEqual((s1, s2), ("0", "0"), out)
                with_dest = original + self.windest + ";" if original.endswith(";") \
                    else original + ";" + self.windest
                self.assertEqual(p1, (kind, (with_dest + "\0").encode("utf-16-le")), out)
                self.assertEqual(p2, (kind, (original + "\0").encode("utf-16-le")), out)

        # The folder already there, written with a variable: left as it is,
        # and taken away on uninstall, each entry with one separator.
        self.registry(ENVIRONMENT, {"Path": ("expand", "C:\\a;%LOCALAPPDATA%\\Programs\\quelvo\\;C:\\b")})
        out, [(s1, p1), (s2, p2)] = self.steps("there", self.install(), self.install("/uninstall"))
        self.assertEqual(p1, ("expand", "C:\\a;%LOCALAPPDATA%\\Programs\\quelvo\\;C:\\b\0".encode("utf-16-le")))
        self.assertEqual(p2, ("expand", "C:\\a;C:\\b\0".encode("utf-16-le")), out)

        # The same folder in other capitals and with slashes is the folder too.
        spelt = "%localappdata%/PROGRAMS/Quelvo//"
        self.registry(ENVIRONMENT, {"Path": ("expand", "C:\\a;" + spelt)})
        out, [(s1, p1), (s2, p2)] = self.steps("spelt", self.install(), self.install("/uninstall"))
        self.assertEqual(p1, ("expand", ("C:\\a;" + spelt + "\0").encode("utf-16-le")), out)
        self.assertEqual(p2, ("expand", "C:\\a\0".encode("utf-16-le")), out)

        # No PATH of the user's own: made by the install, gone after uninstall.
        self.registry(ENVIRONMENT, {"Path": None})
        out, [(s1, p1), (s2, p2)] = self.steps("none", self.install(), self.install("/uninstall"))
        self.assertEqual(p1, ("expand", (self.windest + "\0").encode("utf-16-le")), out)
        self.assertIsNone(p2, out)

    def test_execution_policies(self):
        # Each case: registry values and configuration files, then whether
        # the 5.1 and the 7 profile get the line, and what the user is told.
        # The installer also runs from a repository here: install\install.cmd
        # with the program and the worker in build\windows.
        repo = self.box.path("repo")
        shutil.copytree(os.path.join(REPO, "install"), os.path.join(repo, "install"))
        os.makedirs(os.path.join(repo, "build", "windows"))
        shutil.copy(STANDIN, os.path.join(repo, "build", "windows", "quelvo.exe"))
        shutil.copy(SETUP, os.path.join(repo, "build", "windows", "quelvo-setup.exe"))
        self.install_cmd = native(os.path.join(repo, "install", "install.cmd"))
        pshome = self.box.path("PowerShell 7")
        user_config = os.path.join(self.docs, "PowerShell", "powershell.config.json")
        set_command = "Set-ExecutionPolicy -Scope CurrentUser RemoteSigned"
        cases = [
            ("nothing set: 5.1 is Restricted on client Windows, 7 RemoteSigned",
             {}, {}, (False, True), ["Windows PowerShell no deja ejecutar scripts", "Restricted", set_command]),
            ("current user RemoteSigned",
             {WPS_USER: {"ExecutionPolicy": "RemoteSigned"}}, {}, (True, True), []),
            ("machine AllSigned, current user Undefined",
             {WPS_USER: {"ExecutionPolicy": "Undefined"}, WPS_MACHINE: {"ExecutionPolicy": "AllSigned"}},
             {}, (False, True), ["AllSigned", set_command]),
            ("group policy off wins over the current user",
             {WPS_USER: {"ExecutionPolicy": "Unrestricted"}, WPS_GPO: {"EnableScripts": 0}},
             {}, (False, True), ["una directiva de grupo", "Windows PowerShell"]),
            ("7: the user's powershell.config.json",
             {WPS_USER: {"ExecutionPolicy": "Bypass"}},
             {user_config: '{"Microsoft.PowerShell:ExecutionPolicy": "Restricted"}'},
             (True, False), ["PowerShell 7 no deja ejecutar scripts", set_command]),
            ("7: the installation's powershell.config.json",
             {WPS_USER: {"ExecutionPolicy": "RemoteSigned"},
              CORE_INSTALL: {"InstallLocation": native(pshome) + "\\"}},
             {os.path.join(pshome, "powershell.config.json"):
              '\ufeff{ // comentario\n "Microsoft.PowerShell:ExecutionPolicy": "AllSigned" }'},
             (True, False), ["PowerShell 7 no deja ejecutar scripts", "AllSigned"]),
            ("7: its group policy wins over the user's file",
             {WPS_USER: {"ExecutionPolicy": "RemoteSigned"},
              CORE_GPO: {"EnableScripts": 1, "ExecutionPolicy": "RemoteSigned"}},
             {user_config: '{"Microsoft.PowerShell:ExecutionPolicy": "Restricted"}'}, (True, True), []),
            ("7: told to follow Windows PowerShell's group policy",
             {WPS_GPO: {"EnableScripts": 1, "ExecutionPolicy": "AllSigned"},
              CORE_GPO: {"UseWindowsPowerShellPolicySetting": 1, "EnableScripts": 1,
                         "ExecutionPolicy": "Unrestricted"}},
             {}, (False, False), ["una directiva de grupo", "PowerShell 7"]),
        ]
        # Each case starts from an earlier installation's lines, which a
        # policy that refuses scripts takes away again.
        for name, keys, files, (want51, want7), told in cases:
            with self.subTest(name):
                self.restore([])
                for profile in (self.profile51, self.profile7):
                    write(profile, "# mío\r\n" + PROFILE_LINE + "\r\n")
                for key, values in keys.items():
                    self.registry(key, values)
                for path, text in files.items():
                    write(path, text)
                out, [(status, _)] = self.steps("policy", self.install())
                for path in files:
                    os.remove(path)
                self.assertEqual(status, "0", out)
                for profile, want in ((self.profile51, want51), (self.profile7, want7)):
                    text = read(profile).decode()
                    self.assertEqual(text, "# mío\r\n" + (PROFILE_LINE + "\r\n" if want else ""), out)
                for phrase in told:
                    self.assertIn(phrase, out)
                if not told:
                    self.assertNotIn("aviso", out)
                if set_command in told:
                    self.assertIn("vuelve a ejecutar install.cmd", out)

    def test_program_in_use_is_set_aside(self):
        # Windows neither replaces nor deletes a running program but lets it
        # be renamed. Wine 8 does the same for a running .exe, which this
        # runs: the installed stand-in, started as qv.exe, the hard link
        # that shares quelvo.exe's file.
        self.allow_scripts()
        out, [(status, _)] = self.steps("first", self.install())
        self.assertEqual(status, "0", out)
        write(self.plan, "sleep 30\n")
        running = subprocess.Popen(EMULATOR + [os.path.join(self.dest, "qv.exe")], env=dict(
            ENV, QLV_STANDIN=native(self.plan)), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(running.wait)
        self.addCleanup(running.kill)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.plan + ".args"):
            self.assertLess(time.monotonic(), deadline, "the stand-in never started")
            time.sleep(0.05)
        newer = read(STANDIN) + b"\0version nueva"
        write(os.path.join(self.pkg, "quelvo.exe"), newer)

        out, [(upgrade, _)] = self.steps("busy", self.install())
        self.assertEqual(upgrade, "0", out)
        self.assertEqual(read(os.path.join(self.dest, "quelvo.exe")), newer)
        self.assertEqual(read(os.path.join(self.dest, "qv.exe")), newer)
        self.assertIn('la versión anterior estaba en uso: queda como "%s\\quelvo.exe.old"' % self.windest, out)
        # The old file, set aside under both names, still runs and cannot
        # go: uninstall says so and fails.
        out, [(remove, _)] = self.steps("busy-remove", self.install("/uninstall"))
        self.assertEqual(remove, "1", out)
        self.assertIn('no se pudo borrar', out)
        self.assertIn('quelvo.exe.old', out)
        self.assertTrue(os.path.exists(os.path.join(self.dest, "quelvo.exe.old")))

        running.kill()
        running.wait()
        time.sleep(1)
        out, [(again, _)] = self.steps("later", self.install("/uninstall"))
        self.assertEqual(again, "0", out)
        self.assertFalse(os.path.exists(self.dest), out)

    def test_unknown_option(self):
        out, [(status, _)] = self.steps("bad", self.install("/nada"))
        self.assertIn('opción desconocida: "/nada"', out)
        self.assertEqual(status, "2")
        self.assertFalse(os.path.exists(self.dest))

    @unittest.skip("Wine keeps no alternate data streams (file:Zone.Identifier is a file of its "
                   "own there), so a downloaded-file mark cannot be made; the installer copies "
                   "only each file's main stream")
    def test_downloaded_file_mark_is_not_copied(self):
        pass

    @unittest.skip(NO_POWERSHELL + ": that the profile line loads qcd and qv, and that qv reads "
                   "quelvo's UTF-8 output through pipes and variables, is untested")
    def test_powershell_functions(self):
        pass


if __name__ == "__main__":
    if WINE:
        e2e_util.warm_up_wine()
    unittest.main(argv=UNITTEST_ARGV, verbosity=1)
