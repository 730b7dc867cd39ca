#!/usr/bin/env python3
"""End-to-end tests of `quelvo --apps` in the Windows build under Wine, on a
real registry and real Start-menu shortcuts: uninstall entries (machine-wide,
32-bit and per-user), App Paths keys and .lnk files written byte by byte; and
of an editor that only the App Paths keys name, started by `quelvo --config`
(the stand-in of standin/cd_standin.c records its arguments).

    test_apps_wine.py --binary PATH --standin STANDIN.exe --emulator wine

Runs only under Wine, and only in the prefix named by WINEPREFIX (a test
prefix: scripts/test makes a throwaway one), never in a user's own prefix.
Every Wine start costs most of a second, so the fixtures are registered in
one batch and each test is a single run of the binary.
"""

import json
import os
import pty
import pwd
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


import e2e_util  # noqa: E402
import tmux_pane  # noqa: E402
from e2e_util import native  # noqa: E402

BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_apps_wine.py", extra=("--standin",))
STANDIN = e2e_util.EXTRA["--standin"]
WINE = e2e_util.WINE
PREFIX = os.environ.get("WINEPREFIX", "")

UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL32 = r"Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall"
APP_PATHS = r"Software\Microsoft\Windows\CurrentVersion\App Paths"
APP_PATHS32 = r"Software\WOW6432Node\Microsoft\Windows\CurrentVersion\App Paths"
RULE = "-" * 64
# A shortcut of the project's fuzz corpus: 64 items of no known type in its
# item ID list and a LinkInfo past the end of the file. Handed to the shell,
# that list took time doubling with each item, so --apps never ended.
HANG_LNK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "idlist-hang.lnk")


# --- Shell Link files: only the fields the reader looks at carry meaning;
# the CLSID, an empty item ID list and some StringData make them look real.

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
ID_LIST, LINK_INFO, WORKING_DIR, ARGUMENTS, UNICODE = 0x01, 0x02, 0x10, 0x20, 0x80


def link_info(unicode_base="", unicode_suffix="", ansi_base=b"", header_size=36):
    """A LinkInfo with a local base path: 36-byte header with the UTF-16
    offsets, or the older 28-byte one with the single-byte strings only."""
    out = bytearray(header_size)
    struct.pack_into("<III", out, 4, header_size, 0x01, len(out))  # header size, flags, VolumeID
    out += struct.pack("<IIII", 16, 3, 0, 16)  # VolumeID: size, fixed drive, serial, label offset
    struct.pack_into("<I", out, 16, len(out))
    out += ansi_base + b"\0"
    struct.pack_into("<I", out, 24, len(out))
    out += b"\0"  # empty single-byte suffix
    if header_size >= 36:
        if len(out) % 2:
            out += b"\0"
        struct.pack_into("<I", out, 28, len(out))
        out += unicode_base.encode("utf-16-le") + b"\0\0"
        struct.pack_into("<I", out, 32, len(out))
        out += unicode_suffix.encode("utf-16-le") + b"\0\0"
    struct.pack_into("<I", out, 0, len(out))
    return bytes(out)


def string_data(*strings):
    """Unicode StringData, one count-prefixed string per flag set."""
    return b"".join(struct.pack("<H", len(s)) + s.encode("utf-16-le") for s in strings)


def env_block(target):
    """An EnvironmentVariableDataBlock (788 bytes) with both target forms."""
    out = bytearray(788)
    struct.pack_into("<II", out, 0, 788, 0xA0000001)
    ansi = target.encode("latin-1")
    out[8:8 + len(ansi)] = ansi
    wide = target.encode("utf-16-le")
    out[268:268 + len(wide)] = wide
    return bytes(out)


def other_block(size=96, signature=0xA0000003):
    return struct.pack("<II", size, signature) + bytes(size - 8)


def shell_link(flags, info=b"", strings=b"", extra=b""):
    header = bytearray(76)
    struct.pack_into("<I16sI", header, 0, 76, LINK_CLSID, flags)
    out = bytes(header)
    if flags & ID_LIST:
        out += struct.pack("<H", 2) + b"\0\0"  # just the terminal item
    return out + info + strings + extra + b"\0\0\0\0"


# --- The fixtures. Every name carries "qlv" so that one term finds them all
# among the programs the prefix already has.

FILES = [
    "Program Files/QlvZeta/zeta.exe",
    "Program Files/QlvZeta/unins000.exe",
    "Program Files (x86)/QlvZeta/zeta.exe",
    "Program Files (x86)/QlvAlfa/alfa.exe",
    "QlvBeta/beta.ico",
    "QlvBeta/bin/qlvbeta.exe",
    "Program Files/QlvGamma/leeme.txt",
    "Program Files/QlvDelta/qlvdelta.exe",
    "Program Files/QlvEpsilon/epsilon.exe",
    "Program Files/QlvEta/eta.exe",
    "Qlvómega/omega.exe",
    "QlvŠigma/sigma.exe",
    "Program Files/QlvOculto/oculto.exe",
]
# Top-level folders of drive_c removed at the end.
TOP_FOLDERS = sorted({"/".join(f.split("/")[:2]) if f.startswith("Program Files")
                      else f.split("/")[0] for f in FILES})

# (root, key, [(value name or None for the default, type, data)]), in batch
# syntax: \" is a quote inside the data, %% a literal percent sign.
REGISTRY = [
    ("HKLM", UNINSTALL + r"\QlvTest.Zeta", [
        ("DisplayName", "REG_SZ", "Qlv Zeta"),
        ("DisplayIcon", "REG_SZ", r'\"C:\Program Files\QlvZeta\zeta.exe\",0'),
        ("InstallLocation", "REG_SZ", "C:\\Program Files\\QlvZeta\\\\"),  # stored with one trailing \
        ("UninstallString", "REG_SZ", r'\"C:\Program Files\QlvZeta\unins000.exe\"'),
        ("Publisher", "REG_SZ", "  Zeta Corp "),
        ("DisplayVersion", "REG_SZ", "2.1.0"),
    ]),
    ("HKLM", UNINSTALL + r"\QlvTest.Oculto", [
        ("DisplayName", "REG_SZ", "Qlv Oculto"),
        ("DisplayIcon", "REG_SZ", r"C:\Program Files\QlvOculto\oculto.exe"),
        ("InstallLocation", "REG_SZ", r"C:\Program Files\QlvOculto"),
        ("SystemComponent", "REG_DWORD", "1"),
    ]),
    ("HKLM", UNINSTALL + r"\QlvTest.Gamma", [
        ("DisplayName", "REG_SZ", "Qlv Gamma"),
        ("InstallLocation", "REG_SZ", r"C:\Program Files\QlvGamma"),
        ("SystemComponent", "REG_SZ", "1"),  # a string does not hide the entry
    ]),
    ("HKLM", UNINSTALL32 + r"\QlvTest.Alfa", [
        ("DisplayName", "REG_SZ", "Qlv Alfa"),
        ("DisplayIcon", "REG_EXPAND_SZ", r"%%ProgramFiles%%\QlvAlfa\alfa.exe,0"),
        ("Publisher", "REG_SZ", "Alfa SA"),
        ("DisplayVersion", "REG_SZ", "1.0"),
    ]),
    ("HKCU", UNINSTALL + r"\QlvTest.Beta", [
        ("DisplayName", "REG_SZ", "Herramienta Beta"),
        ("InstallLocation", "REG_SZ", r"C:\QlvBeta"),
        ("DisplayIcon", "REG_SZ", r"C:\QlvBeta\beta.ico"),
    ]),
    # The same program as QlvTest.Zeta under another capitalisation: listed once.
    ("HKCU", UNINSTALL + r"\QlvTest.ZetaCopia", [
        ("DisplayName", "REG_SZ", "QLV ZETA"),
        ("InstallLocation", "REG_SZ", r"C:\Program Files\QlvZeta"),
    ]),
    ("HKLM", APP_PATHS + r"\qlvdelta.exe", [
        (None, "REG_SZ", r"C:\Program Files\QlvDelta\qlvdelta.exe"),
    ]),
    ("HKLM", APP_PATHS32 + r"\qlvzeta.exe", [
        (None, "REG_SZ", r'\"C:\Program Files\QlvZeta\zeta.exe\"'),
    ]),
    ("HKCU", APP_PATHS + r"\qlvbeta.exe", [
        (None, "REG_SZ", r"C:\QlvBeta\bin\qlvbeta.exe"),
        ("Path", "REG_SZ", r"C:\QlvBeta"),
    ]),
]
ALFA_KEY = "HKLM\\" + UNINSTALL32 + r"\QlvTest.Alfa"


def shortcuts():
    """(Programs folder: "common" or "user", relative path, bytes)."""
    unicode = ID_LIST | LINK_INFO | UNICODE | WORKING_DIR | ARGUMENTS
    return [
        # Points at the executable an uninstall entry already claims.
        ("common", "Qlv Zeta.lnk", shell_link(
            unicode, link_info(r"C:\Program Files\QlvZeta\zeta.exe"),
            string_data(r"C:\Program Files\QlvZeta", "--nuevo"))),
        # Base path and suffix joined; subfolder, space before an upper-case extension.
        ("common", "QlvEpsilon/Qlv Epsilon .LNK", shell_link(
            ID_LIST | LINK_INFO | UNICODE, link_info("C:\\Program Files\\QlvEpsilon\\", "epsilon.exe"))),
        # An uninstaller is never an application.
        ("common", "Desinstalar Qlv.lnk", shell_link(
            ID_LIST | LINK_INFO | UNICODE, link_info(r"C:\Program Files\QlvZeta\unins000.exe"))),
        # The same display name as the entry, in another folder: listed too.
        ("user", "Qlv Zeta.lnk", shell_link(
            LINK_INFO, link_info(ansi_base=rb"C:\Program Files (x86)\QlvZeta\zeta.exe", header_size=28))),
        # An older LinkInfo: single-byte path, 0xF3 is "ó".
        ("user", "Ómega Qlv.lnk", shell_link(
            LINK_INFO, link_info(ansi_base=b"C:\\Qlv\xf3mega\\omega.exe", header_size=28))),
        # The same in the system's code page (1252 in the test prefix), which
        # the program's UTF-8 manifest does not change: 0x8A is "Š".
        ("user", "Sigma Qlv.lnk", shell_link(
            LINK_INFO, link_info(ansi_base=b"C:\\Qlv\x8aigma\\sigma.exe", header_size=28))),
        # No LinkInfo: the environment block, past another block, expanded.
        ("user", "QlvJuegos/Qlv Eta.lnk", shell_link(
            UNICODE | ARGUMENTS, b"", string_data("-x"),
            other_block() + env_block(r"%ProgramFiles%\QlvEta\eta.exe"))),
        # Anything in the Windows folder is left out.
        ("user", "Qlv Notas.lnk", shell_link(
            ID_LIST | LINK_INFO | UNICODE, link_info(r"C:\windows\notepad.exe"))),
        # A malformed shortcut costs nothing but itself, in both folders.
        ("common", "Qlv Roto.lnk", hang_lnk()),
        ("user", "QlvJuegos/Qlv Roto.lnk", hang_lnk()),
    ]


def hang_lnk():
    with open(HANG_LNK, "rb") as f:
        return f.read()


# What the term "qlv" lists, in order. Herramienta Beta matches through the
# file name of its executable, found in App Paths within its folder.
EXPECTED = [
    {"name": "Herramienta Beta", "dir": r"C:\QlvBeta\bin", "exe": r"C:\QlvBeta\bin\qlvbeta.exe"},
    # A 32-bit program's %ProgramFiles% is the (x86) folder.
    {"name": "Qlv Alfa", "dir": r"C:\Program Files (x86)\QlvAlfa",
     "exe": r"C:\Program Files (x86)\QlvAlfa\alfa.exe", "publisher": "Alfa SA", "version": "1.0"},
    {"name": "Qlv Epsilon", "dir": r"C:\Program Files\QlvEpsilon",
     "exe": r"C:\Program Files\QlvEpsilon\epsilon.exe"},
    {"name": "Qlv Eta", "dir": r"C:\Program Files\QlvEta", "exe": r"C:\Program Files\QlvEta\eta.exe"},
    {"name": "Qlv Gamma", "dir": r"C:\Program Files\QlvGamma"},
    # Same name: by folder, byte by byte ("files (x86)" before "files/").
    {"name": "Qlv Zeta", "dir": r"C:\Program Files (x86)\QlvZeta",
     "exe": r"C:\Program Files (x86)\QlvZeta\zeta.exe"},
    {"name": "Qlv Zeta", "dir": r"C:\Program Files\QlvZeta", "exe": r"C:\Program Files\QlvZeta\zeta.exe",
     "publisher": "Zeta Corp", "version": "2.1.0"},
    {"name": "qlvdelta", "dir": r"C:\Program Files\QlvDelta", "exe": r"C:\Program Files\QlvDelta\qlvdelta.exe"},
    {"name": "Sigma Qlv", "dir": r"C:\QlvŠigma", "exe": r"C:\QlvŠigma\sigma.exe"},
    # An accented initial sorts after every plain letter.
    {"name": "Ómega Qlv", "dir": r"C:\Qlvómega", "exe": r"C:\Qlvómega\omega.exe"},
]
ABSENT = ["Oculto", "QLV ZETA", "Desinstalar", "Notas", "notepad", "unins000", "Roto"]


def sort_key(app):
    return (app["name"].lower().encode(), app["dir"].replace("\\", "/").lower().encode())


def batch(lines):
    return "\r\n".join(["@echo off"] + lines + ["exit /b 0", ""])


def run_batch(folder, env, name, lines):
    """Runs the lines as a batch file in Wine's cmd.exe: (code, output)."""
    path = os.path.join(folder, name + ".bat")
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(batch(lines))
    proc = e2e_util.run_cmd_file(path, env, 120)
    return proc.returncode, proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def reg_add_lines():
    lines = []
    for root, key, values in REGISTRY:
        for name, kind, data in values:
            which = "/ve" if name is None else '/v "%s"' % name
            lines.append('reg add "%s\\%s" %s /t %s /d "%s" /f >nul' % (root, key, which, kind, data))
            lines.append("if errorlevel 1 exit /b 1")
    # The raw value, to show that the expansion is the program's own.
    lines.append('reg query "%s" /v DisplayIcon' % ALFA_KEY)
    return lines


def reg_delete_lines():
    return ['reg delete "%s\\%s" /f >nul 2>&1' % (root, key) for root, key, _ in REGISTRY]


def programs_folders(drive_c):
    """The all-users and the per-user Start-menu Programs folders."""
    common = os.path.join(drive_c, "ProgramData/Microsoft/Windows/Start Menu/Programs")
    names = [pwd.getpwuid(os.getuid()).pw_name, os.environ.get("USER", "")]
    for name in filter(None, names):
        user = os.path.join(drive_c, "users", name, "AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
        if os.path.isdir(user):
            return common, user
    raise AssertionError("no per-user Start-menu Programs folder under " + os.path.join(drive_c, "users"))


@unittest.skipUnless(WINE, "the Windows registry and Start menu: Windows build under Wine only")
class InstalledApps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive_c = os.path.join(PREFIX, "drive_c")
        cls.env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
        cls.tmp = tempfile.mkdtemp(prefix="quelvo-apps-e2e-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        # No configuration of the machine's own on this road.
        cls.env["QLV_CONFIG"] = native(os.path.join(cls.tmp, "config.toml"))

        common, user = programs_folders(cls.drive_c)
        cls.addClassCleanup(cls.remove_fixtures, common, user)
        for rel in FILES:
            path = os.path.join(cls.drive_c, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"MZ" + bytes(62))
        for where, rel, data in shortcuts():
            path = os.path.join(common if where == "common" else user, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

        code, out = cls.run_batch("setup", reg_add_lines())
        if code != 0:
            raise AssertionError("registering the fixtures failed (%d):\n%s" % (code, out))
        cls.setup_output = out

    @classmethod
    def remove_fixtures(cls, common, user):
        cls.run_batch("cleanup", reg_delete_lines())
        for top in TOP_FOLDERS:
            shutil.rmtree(os.path.join(cls.drive_c, top), ignore_errors=True)
        for where, rel, _ in shortcuts():
            folder = common if where == "common" else user
            first = rel.split("/")[0]
            path = os.path.join(folder, first)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            elif os.path.exists(path):
                os.remove(path)

    @classmethod
    def run_batch(cls, name, lines):
        return run_batch(cls.tmp, cls.env, name, lines)

    def run_apps(self, *args):
        # A listing takes about a second under Wine; one that hangs is ended
        # (with whatever Wine still runs for it) and fails.
        try:
            return e2e_util.run_program(["--apps"] + list(args), self.env, 30)
        except subprocess.TimeoutExpired:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
            raise AssertionError("--apps %s did not end within 30 s" % " ".join(args))

    def test_fixture_holds_an_unexpanded_value(self):
        self.assertRegex(self.setup_output, r"REG_EXPAND_SZ\s+%ProgramFiles%\\QlvAlfa\\alfa\.exe,0\n")

    def test_text_listing_of_a_term(self):
        code, out, err = self.run_apps("qlv")
        self.assertEqual((code, err), (0, ""))
        lines = ["  [%d] %s  %s%s" % (i, a["name"], a["dir"], "  (%s)" % a["version"] if "version" in a else "")
                 for i, a in enumerate(EXPECTED, 1)]
        expected = ('Buscando apps "qlv" entre los programas instalados\n\n' + "\n".join(lines) + "\n\n" +
                    RULE + "\nResultados : %d apps encontradas\n" % len(EXPECTED))
        self.assertEqual(re.sub(r"Tiempo     : [\d,]+ ms\n$", "", out), expected)
        self.assertNotIn("\x1b", out)

    def test_json_listing_of_everything(self):
        code, out, err = self.run_apps("--json")
        self.assertEqual((code, err), (0, ""))
        apps = [json.loads(l) for l in out.splitlines()]
        # Keys in their fixed order, the empty ones left out.
        ours = [a for a in apps if re.search("qlv", a["name"] + a.get("exe", ""), re.I)]
        self.assertEqual(ours, EXPECTED)
        self.assertEqual([list(a) for a in ours], [list(a) for a in EXPECTED])
        # The programs of the prefix itself are in the same order, each once.
        self.assertEqual(apps, sorted(apps, key=sort_key))
        identities = [(a["name"].lower(), a["dir"].lower()) for a in apps]
        self.assertEqual(len(identities), len(set(identities)))
        for a in apps:
            self.assertRegex(a["dir"], r"^[A-Za-z]:\\", a)
            self.assertNotRegex(a["dir"].lower(), r"^[a-z]:\\windows(\\|$)", a)
        for word in ABSENT:
            self.assertNotIn(word, out)

    def test_a_malformed_shortcut_costs_only_itself(self):
        # It ends (run_apps allows 30 s for a run of about a second) with
        # everything else listed.
        self.assertEqual(len(hang_lnk()), 5332)
        code, out, err = self.run_apps("--json", "qlv")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([json.loads(l) for l in out.splitlines()], EXPECTED)

    def test_full_screen_search_of_apps(self):
        """The full-screen mode's application search uses the same reader:
        with the malformed shortcut in the Start menu, it lists the apps."""
        env = dict(self.env)
        env.pop("TMUX", None)
        pane = tmux_pane.Pane(env, self.tmp, wine=True, timeout=60)
        self.addCleanup(pane.close)
        pane.run(" ".join(tmux_pane.shell_quote(a) for a in EMULATOR + [BINARY]) + "; echo EXIT=$?")
        pane.wait_text("► Buscar", 90)
        pane.type("qlv")
        pane.wait(lambda s: "qlv" in next((l for l in s.split("\n") if "Buscar" in l), ""), "the typed term", 90)
        # The kind is the third field; from Carpetas, Left wraps to Apps.
        pane.keys("Tab", "Tab")
        pane.wait_text("► Tipo")
        pane.keys("Left")
        pane.wait_text("no se aplica a las apps")
        pane.keys("Enter")
        screen = pane.wait_text("%d apps encontradas" % len(EXPECTED))
        for app in EXPECTED:
            self.assertIn(app["name"], screen)
        self.assertNotIn("Roto", screen)
        pane.keys("Escape")
        pane.wait_text("EXIT=0", 30)

    def test_no_match_exits_1(self):
        code, out, err = self.run_apps("qlv-ninguna")
        self.assertEqual((code, err), (1, ""))
        self.assertRegex(out, '^Buscando apps "qlv-ninguna" entre los programas instalados\n\n' + RULE +
                         r"\nResultados : sin coincidencias\nTiempo     : [\d,]+ ms\n$")


WINE_DRIVES = r"HKLM\Software\Wine\Drives"


def restart_wine(env):
    """Wine's drive types are read when its server starts."""
    subprocess.run(["wineserver", "-k"], env=env, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    e2e_util.warm_up_wine()


@unittest.skipUnless(WINE, "drive types: Windows build under Wine only")
class NetworkDrive(unittest.TestCase):
    """A path on a network drive is never looked at: a share that does not
    answer would hold the whole list. Wine makes a drive letter a network
    drive by its registry; the same program reached through C: is the
    control."""

    @classmethod
    def setUpClass(cls):
        cls.drive_c = os.path.join(PREFIX, "drive_c")
        cls.env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
        cls.tmp = tempfile.mkdtemp(prefix="quelvo-netdrive-e2e-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        cls.env["QLV_CONFIG"] = native(os.path.join(cls.tmp, "config.toml"))
        dosdevices = os.path.join(PREFIX, "dosdevices")
        cls.letter = next((l for l in "yxwv" if not os.path.lexists(os.path.join(dosdevices, l + ":"))), None)
        if cls.letter is None:
            raise unittest.SkipTest("no free drive letter among Y: to V: in the test prefix")
        share = os.path.join(cls.tmp, "share")
        os.makedirs(os.path.join(share, "QlvRed"))
        with open(os.path.join(share, "QlvRed", "red.exe"), "wb") as f:
            f.write(b"MZ" + bytes(62))
        device = os.path.join(dosdevices, cls.letter + ":")
        local = os.path.join(cls.drive_c, "QlvRedLocal")
        _, user = programs_folders(cls.drive_c)
        links = [os.path.join(user, name) for name in ("Qlv Red.lnk", "Qlv Red Local.lnk")]
        cls.addClassCleanup(restart_wine, cls.env)
        cls.addClassCleanup(run_batch, cls.tmp, cls.env, "cleanup",
                            ['reg delete "%s" /v %s: /f >nul 2>&1' % (WINE_DRIVES, cls.letter)])
        for path in [device, local] + links:
            cls.addClassCleanup(lambda p=path: os.path.lexists(p) and os.remove(p))
        os.symlink(share, device)
        os.symlink(os.path.join(share, "QlvRed"), local)
        for path, drive in zip(links, (cls.letter.upper(), "C")):
            folder = r"%s:\Qlv%s" % (drive, "Red" if drive != "C" else "RedLocal")
            with open(path, "wb") as f:
                f.write(shell_link(LINK_INFO | UNICODE, link_info(folder + r"\red.exe")))
        code, out = run_batch(cls.tmp, cls.env, "setup",
                              ['reg add "%s" /v %s: /t REG_SZ /d network /f >nul' % (WINE_DRIVES, cls.letter),
                               "if errorlevel 1 exit /b 1"])
        if code != 0:
            raise AssertionError("marking the network drive failed (%d):\n%s" % (code, out))
        restart_wine(cls.env)

    def test_a_program_on_a_network_drive_is_not_listed(self):
        # The file is there for Wine on both drives.
        code, out = run_batch(self.tmp, self.env, "check",
                              [r"if exist %s:\QlvRed\red.exe echo EN-LA-RED" % self.letter,
                               r"if exist C:\QlvRedLocal\red.exe echo EN-C"])
        self.assertEqual((code, out.split()), (0, ["EN-LA-RED", "EN-C"]))
        code, out, err = e2e_util.run_program(["--apps", "--json", "qlv red"], self.env, 30)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([json.loads(l) for l in out.splitlines()],
                         [{"name": "Qlv Red Local", "dir": r"C:\QlvRedLocal", "exe": r"C:\QlvRedLocal\red.exe"}])


# Editors that only the App Paths keys name (as installers register them),
# in folders that are not on the PATH: (root, key name, value type, data, the
# stand-in's path below drive_c).
EDITORS = [
    ("HKCU", "qlvedu.exe", "REG_SZ", r"C:\QlvEditores\Usuario\editor-u.exe", "QlvEditores/Usuario/editor-u.exe"),
    # Quoted, with a variable: REG_EXPAND_SZ, expanded by the program.
    ("HKLM", "qlvedm.exe", "REG_EXPAND_SZ", r'\"%%SystemDrive%%\QlvEditores\Equipo\editor m.exe\"',
     "QlvEditores/Equipo/editor m.exe"),
]


@unittest.skipUnless(WINE, "App Paths: Windows build under Wine only")
class EditorFromAppPaths(unittest.TestCase):
    """`quelvo --config` on a terminal opens the configuration file with the
    configured editor; a bare name not on the PATH is looked up in App Paths,
    machine-wide or per-user (the order of the two is a unit test's)."""

    @classmethod
    def setUpClass(cls):
        cls.drive_c = os.path.join(PREFIX, "drive_c")
        cls.tmp = tempfile.mkdtemp(prefix="quelvo-apppaths-e2e-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        cls.addClassCleanup(shutil.rmtree, os.path.join(cls.drive_c, "QlvEditores"), ignore_errors=True)
        for _, _, _, _, rel in EDITORS:
            path = os.path.join(cls.drive_c, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copy(STANDIN, path)
        keys = [(root, APP_PATHS + "\\" + name) for root, name, _, _, _ in EDITORS]
        env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
        cls.addClassCleanup(run_batch, cls.tmp, env, "cleanup",
                            ['reg delete "%s\\%s" /f >nul 2>&1' % k for k in keys])
        lines = []
        for (root, key), (_, _, kind, data, _) in zip(keys, EDITORS):
            lines.append('reg add "%s\\%s" /ve /t %s /d "%s" /f >nul' % (root, key, kind, data))
            lines.append("if errorlevel 1 exit /b 1")
        code, out = run_batch(cls.tmp, env, "setup", lines)
        if code != 0:
            raise AssertionError("registering the editors failed (%d):\n%s" % (code, out))

    def open_config_with(self, editor):
        """Runs `quelvo --config` on a terminal with `editor` configured;
        returns the stand-in's arguments (None when it did not run) and
        quelvo's standard error."""
        folder = tempfile.mkdtemp(dir=self.tmp)
        config = os.path.join(folder, "config.toml")
        with open(config, "w", encoding="utf-8") as f:
            f.write('editor = "%s"\n' % editor)
        plan = os.path.join(folder, "plan")
        with open(plan, "w") as f:
            f.write("exit 0\n")
        env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all", QLV_CONFIG=native(config),
                   QLV_STANDIN=native(plan))
        # A terminal for standard input and output: Wine gives the program a
        # console, and --config opens the file only on one.
        master, slave = pty.openpty()
        proc = subprocess.Popen(EMULATOR + [BINARY, "--config"], stdin=slave, stdout=slave,
                                stderr=subprocess.PIPE, env=env)
        os.close(slave)
        deadline = time.time() + 60
        while time.time() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            try:
                if ready and not os.read(master, 65536):
                    break
            except OSError:
                break
        code = proc.wait(timeout=60)
        os.close(master)
        err = proc.stderr.read().decode("utf-8")
        proc.stderr.close()
        self.assertEqual(code, 0, err)
        if err:
            return None, err  # nothing was started
        # quelvo does not wait for the editor.
        args = plan + ".args"
        while not os.path.exists(args) and time.time() < deadline:
            time.sleep(0.1)
        if not os.path.exists(args):
            return None, err
        time.sleep(0.2)
        with open(args, "rb") as f:
            return f.read(), err

    def test_per_user_and_machine_wide(self):
        for editor in ("qlvedu", "qlvedm", "QLVEDM.EXE"):
            with self.subTest(editor=editor):
                got, err = self.open_config_with(editor)
                self.assertEqual((got, err), (b"config.toml\0", ""))

    def test_an_unregistered_name_is_not_found(self):
        got, err = self.open_config_with("qlvnada")
        self.assertIsNone(got)
        self.assertEqual(err, 'error: no se pudo abrir el archivo: "qlvnada": programa no encontrado\n')


def refuse_without_test_prefix():
    """Registry keys and files are written into the prefix: only into one
    that was named explicitly, never the default ~/.wine."""
    if not PREFIX or not os.path.isdir(os.path.join(PREFIX, "drive_c")):
        sys.exit("test_apps_wine.py: WINEPREFIX must name an initialised test prefix (wineboot -i); "
                 "refusing to write into any other")


if __name__ == "__main__":
    if WINE:
        refuse_without_test_prefix()
        e2e_util.warm_up_wine()
    unittest.main(argv=UNITTEST_ARGV, verbosity=1)
