#!/usr/bin/env python3
"""The manual page and the Debian package, from the program linked as the
Linux release links it (only the C library shared).

    test_package.py --release PATH [--dynamic PATH] [unittest options]

--release is that program; --dynamic is the same program linked against the
shared C++ runtime and utf8proc, which the package must refuse.
"""

import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

import e2e_util  # noqa: E402
from e2e_util import read  # noqa: E402

RELEASE, _, UNITTEST_ARGV = e2e_util.options("test_package.py", "--release", optional=("--dynamic",))
# Given only by a build that links the program against the shared C++
# runtime too; one that links every program as the release does
# (QLV_STATIC_RUNTIME) has no such program.
DYNAMIC = e2e_util.EXTRA.get("--dynamic")

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
INSTALL = os.path.join(REPO, "install")
MANUAL = os.path.join(INSTALL, "man", "quelvo.1")
DEB = os.path.join(REPO, "scripts", "deb")

# Where the completions go: bash-completion's folder, zsh's vendor folder on
# fpath, fish's vendor_completions.d.
COMPLETIONS = {"quelvo.bash": "share/bash-completion/completions/quelvo",
               "_quelvo": "share/zsh/vendor-completions/_quelvo",
               "quelvo.fish": "share/fish/vendor_completions.d/quelvo.fish"}


def run(args, **kw):
    kw.setdefault("env", clean_env())
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)


def clean_env(**extra):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8", "HOME": tempfile.gettempdir()}
    env.update(extra)
    return env


def files_under(root):
    out = set()
    for dirpath, _, files in os.walk(root):
        for f in files:
            out.add(os.path.relpath(os.path.join(dirpath, f), root))
    return out


def render_manual(path):
    """The page as man shows it, as plain text 100 columns wide."""
    proc = run(["man", "-l", path], env=clean_env(MANWIDTH="100"))
    assert proc.returncode == 0, proc.stderr
    return proc.stdout


def build_deb(out, files=None):
    args = ["bash", DEB, RELEASE, out] + ([files] if files else [])
    proc = run(args)
    if proc.returncode != 0:
        raise AssertionError("scripts/deb failed:\n" + proc.stderr)
    return proc.stdout.strip()


class Manual(unittest.TestCase):
    def test_man_and_lexgrog_accept_the_page(self):
        # What lintian runs on a manual page: any groff complaint is an error.
        proc = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", MANUAL])
        self.assertEqual((proc.returncode, proc.stderr), (0, ""))
        # lexgrog finds the name line that whatis and apropos index.
        proc = run(["lexgrog", MANUAL])
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        self.assertEqual(proc.stdout.strip(),
                         MANUAL + ': "quelvo - búsqueda ultrarrápida de carpetas por nombre"')

    def test_every_option_of_the_help_is_in_the_manual_and_no_other(self):
        help_text = run([RELEASE, "--help"]).stdout
        in_help = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text))
        self.assertIn("--projects", in_help)

        page = render_manual(MANUAL)
        m = re.search(r"^OPCIONES\n(.*?)^\S", page, re.M | re.S)
        self.assertIsNotNone(m, page)
        # The entries' own lines: the tags at the section's first indent.
        tags = [line for line in m.group(1).splitlines() if re.match(r" {7}-", line)]
        in_manual = set()
        for tag in tags:
            in_manual.update(re.findall(r"--[a-z][a-z-]*", tag))
        self.assertEqual(in_manual, in_help)
        # The hidden option that qcd uses is described for writers of
        # wrappers, outside the list of options.
        self.assertNotIn("--cd-file", in_help)
        self.assertIn("quelvo --cd-file archivo", " ".join(page.split()))


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quelvo-deb-")
        cls.deb = build_deb(os.path.join(cls.tmp, "out"))
        cls.version = run([RELEASE, "--version"]).stdout.split()[1]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_name_and_control_fields(self):
        self.assertEqual(os.path.basename(self.deb), "quelvo_%s_amd64.deb" % self.version)
        self.assertEqual([self.field(f) for f in ("Package", "Version", "Architecture", "Section")],
                         ["quelvo", self.version, "amd64", "utils"])
        # Computed from the program's libraries: the C library alone.
        self.assertRegex(self.field("Depends"), r"^libc6 \(>= 2\.\d+\)$")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        self.assertIn("qcd", self.field("Description"))

    def test_files_owners_modes_and_checksums(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        entries = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            entries[path.lstrip(".").rstrip("/") or "/"] = (mode, owner)
        files = {p for p, (mode, _) in entries.items() if mode.startswith("-")}
        # Installed-Size counts as dpkg does: KiB per file, rounded up, and
        # one per folder.
        size = 0
        for line in listing:
            mode, _, bytes_, _, _, path = line.split(None, 5)
            if path != "./":
                size += -(-int(bytes_) // 1024) if mode.startswith("-") else 1
        self.assertEqual(int(self.field("Installed-Size")), size)
        self.assertEqual(files, {"/usr/bin/quelvo", "/usr/share/quelvo/quelvo.sh",
                                 "/usr/share/quelvo/quelvo.fish", "/usr/share/man/man1/quelvo.1.gz",
                                 "/usr/share/doc/quelvo/copyright", "/usr/share/doc/quelvo/changelog.gz"}
                         | {"/usr/" + where for where in COMPLETIONS.values()})
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                if mode.startswith("d") or path == "/usr/bin/quelvo":
                    self.assertEqual(mode[1:], "rwxr-xr-x")
                else:
                    self.assertEqual(mode, "-rw-r--r--")

        root = os.path.join(self.tmp, "x")
        run(["dpkg-deb", "-x", self.deb, root])
        run(["dpkg-deb", "-e", self.deb, os.path.join(root, "DEBIAN")])
        sums = {}
        for line in read(os.path.join(root, "DEBIAN/md5sums")).decode().splitlines():
            digest, path = line.split("  ", 1)
            sums["/" + path] = digest
        self.assertEqual(set(sums), files)
        for path, digest in sums.items():
            self.assertEqual(hashlib.md5(read(root + path)).hexdigest(), digest, path)

        # The sources, unchanged; the manual page and the changelog gzipped.
        for src, dst in [("shell/quelvo.sh", "usr/share/quelvo/quelvo.sh"),
                         ("shell/quelvo.fish", "usr/share/quelvo/quelvo.fish"),
                         ("deb/copyright", "usr/share/doc/quelvo/copyright")] + \
                [("completions/" + name, "usr/" + where) for name, where in COMPLETIONS.items()]:
            self.assertEqual(read(os.path.join(root, dst)), read(os.path.join(INSTALL, src)), dst)
        manual = os.path.join(root, "usr/share/man/man1/quelvo.1.gz")
        self.assertEqual(gzip.decompress(read(manual)), read(MANUAL))
        self.assertIn("ESTADO DE SALIDA", render_manual(manual))
        changelog = gzip.decompress(read(os.path.join(root, "usr/share/doc/quelvo/changelog.gz"))).decode()
        self.assertTrue(changelog.startswith("quelvo (%s) unstable; urgency=medium\n" % self.version),
                        changelog)
        # Stripped: no symbol table left.
        self.assertNotIn(".symtab", run(["readelf", "-S", os.path.join(root, "usr/bin/quelvo")]).stdout)

    def test_lintian_finds_no_error_or_warning(self):
        proc = run(["lintian", "--fail-on", "error,warning", self.deb], env=clean_env(HOME=self.tmp))
        tags = [l for l in proc.stdout.splitlines() if re.match(r"[EW]: ", l)]
        self.assertEqual((proc.returncode, tags), (0, []), proc.stdout + proc.stderr)

    @unittest.skipUnless(os.geteuid() == 0, "dpkg --root installs root-owned files: needs root")
    def test_installs_into_a_throwaway_root_runs_and_goes_away(self):
        root = os.path.join(self.tmp, "root")
        admin = os.path.join(root, "var/lib/dpkg")
        for d in ("info", "updates"):
            os.makedirs(os.path.join(admin, d))
        open(os.path.join(admin, "status"), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--log=" + os.path.join(self.tmp, "dpkg.log")]
        # The C library the program needs is the host's, outside the root.
        proc = run(dpkg + ["--force-depends", "-i", self.deb])
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        proc = run(dpkg + ["--verify", "quelvo"])
        self.assertEqual((proc.returncode, proc.stdout), (0, ""), proc.stderr)

        program = os.path.join(root, "usr/bin/quelvo")
        self.assertEqual(run([program, "--version"]).stdout, "quelvo %s\n" % self.version)
        tree = os.path.join(self.tmp, "árbol")
        os.makedirs(os.path.join(tree, "música/Canción"))
        proc = run([program, "cancion", "-p", tree, "--json"])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([json.loads(l)["path"] for l in proc.stdout.splitlines()],
                         [os.path.join(tree, "música/Canción")])

        # The shell files find the packaged program beside them, and the
        # packaged completions for qv and qcd (bash without bash-completion;
        # fish answers what Tab would offer).
        for shell, source, completes in (
                ("bash", ". %s/usr/share/quelvo/quelvo.sh" % root, "complete -p qcd qv"),
                ("zsh", ". %s/usr/share/quelvo/quelvo.sh" % root, ""),
                ("fish", "source %s/usr/share/quelvo/quelvo.fish" % root, "complete -C 'qcd --pro'")):
            if not shutil.which(shell):
                continue
            with self.subTest(shell=shell):
                proc = run([shell, "-c", "%s; qv --version; command -v quelvo; %s" % (source, completes)],
                           env=clean_env(HOME=self.tmp))
                self.assertTrue(proc.stdout.startswith("quelvo %s\n%s\n" % (self.version, program)),
                                proc.stdout + proc.stderr)
                offered = proc.stdout.split("\n", 2)[2]
                if shell == "bash":
                    self.assertEqual(offered, "complete -F _quelvo qcd\ncomplete -F _quelvo qv\n")
                elif shell == "fish":
                    self.assertTrue(offered.startswith("--projects\t"), offered)

        proc = run(dpkg + ["-r", "quelvo"])
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        # Removed, folders and all: only dpkg's own records stay.
        self.assertEqual(os.listdir(root), ["var"])

    def test_completions_and_the_installer_use_the_same_places(self):
        # The completions go where each shell looks, in the package and
        # through install.sh alike; everything else too.
        files = os.path.join(self.tmp, "files")
        shutil.copytree(INSTALL, files)
        root = os.path.join(self.tmp, "xc")
        run(["dpkg-deb", "-x", self.deb, root])

        shutil.copy(RELEASE, os.path.join(files, "quelvo"))
        prefix, home = os.path.join(self.tmp, "prefix"), os.path.join(self.tmp, "home")
        os.makedirs(home)
        proc = run(["sh", os.path.join(files, "install.sh"), "--prefix", prefix], env=clean_env(HOME=home))
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        installed = {p for p in files_under(prefix)
                     if p not in ("share/quelvo/carpetas-creadas", "share/quelvo/rc-creados")}
        packaged = {re.sub(r"\.gz$", "", p) for p in files_under(os.path.join(root, "usr"))
                    if not p.startswith("share/doc/")}
        self.assertEqual(installed, packaged)

    @unittest.skipUnless(DYNAMIC, "no program linked against the shared C++ runtime was given")
    def test_refuses_a_program_that_needs_more_than_the_c_library(self):
        proc = run(["bash", DEB, DYNAMIC, os.path.join(self.tmp, "dynamic")])
        self.assertEqual(proc.returncode, 1)
        self.assertIn("needs more than the C library", proc.stderr)
        self.assertRegex(proc.stderr, r"libstdc\+\+6|libutf8proc")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "dynamic")))


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV)
