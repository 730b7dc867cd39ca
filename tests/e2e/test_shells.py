#!/usr/bin/env python3
"""The Linux installer and the shell functions `qcd` and `qv` in real bash,
zsh and fish sessions, in tmux on a private server, with a temporary HOME.

    test_shells.py

The installed program is a stand-in (tests/e2e/standin/quelvo) that writes a
given path to the --cd-file, exits with a given code or waits for Ctrl+C, so
the wrappers are tested apart from the interactive mode.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
INSTALL = os.path.join(REPO, "install")
STANDIN = os.path.join(HERE, "standin", "quelvo")
MARK = "# quelvo: qcd y qv"

# Folder names that break careless quoting in one shell or another.
HOSTILE = [
    "con espacios  dobles",
    "acentos ñandú Canción",
    "dólar $HOME ${x}",
    "comilla `ls` $(ls)",
    "comillas 'simples' \"dobles\"",
    "por%ciento%PATH%",
    "excl!amación!!",
    "y & o; | <>",
    "circ^flejo",
    "[corchetes] {llaves} (paréntesis) *?",
    "-guion",
    "日本語 русский العربية",
    "barra\\inversa",
    "salto final\n",
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def snapshot(root):
    """Every file and folder under root with its bytes (None for folders)."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[os.path.relpath(os.path.join(dirpath, d), root)] = None
        for f in files:
            p = os.path.join(dirpath, f)
            out[os.path.relpath(p, root)] = (read(p), os.stat(p).st_mtime_ns)
    return out


class Sandbox:
    """A temporary HOME, a release-like package folder holding the installer,
    the shell files and the stand-in, and a private TMPDIR."""

    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="quelvo-shells-"))
        self.home = self.path("home")
        self.pkg = self.path("pkg")
        self.tmp = self.path("tmp")
        self.tree = self.path("tree")
        for d in (self.home, self.tmp, self.tree):
            os.makedirs(d)
        shutil.copytree(INSTALL, self.pkg)
        shutil.copy(STANDIN, os.path.join(self.pkg, "quelvo"))
        self.plan = self.path("standin")

    def path(self, rel):
        return os.path.join(self.root, rel)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def env(self):
        return {"HOME": self.home, "PATH": "/usr/local/bin:/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                "TERM": "xterm-256color", "TMPDIR": self.tmp, "QLV_STANDIN": self.plan}

    def install(self, *args):
        proc = subprocess.run(["sh", os.path.join(self.pkg, "install.sh")] + list(args),
                              env=self.env(), capture_output=True, timeout=60)
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def standin(self, action, path=None):
        write(self.plan, action + "\n")
        if path is not None:
            write(self.plan + ".path", path)
        for ext in (".args", ".mode"):
            if os.path.exists(self.plan + ext):
                os.remove(self.plan + ext)


class Installer(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.close)

    def test_install_twice_then_uninstall_restores_start_files(self):
        home = self.box.home
        # One start file without a final line break, one with, fish's absent.
        write(os.path.join(home, ".bashrc"), "alias ll='ls -l'\n# sin salto final")
        write(os.path.join(home, ".zshrc"), "setopt autocd\n")
        before = snapshot(home)

        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        prefix = os.path.join(home, ".local")
        self.assertEqual(read(os.path.join(prefix, "bin/quelvo")), read(STANDIN))
        self.assertTrue(os.stat(os.path.join(prefix, "bin/quelvo")).st_mode & stat.S_IXUSR)
        for name in ("quelvo.sh", "quelvo.fish"):
            self.assertEqual(read(os.path.join(prefix, "share/quelvo", name)),
                             read(os.path.join(INSTALL, "shell", name)))
        for rc in (".bashrc", ".zshrc", ".config/fish/conf.d/quelvo.fish"):
            text = read(os.path.join(home, rc)).decode()
            self.assertEqual(text.count(MARK), 1, rc)
            self.assertIn(rc, out)
        self.assertTrue(read(os.path.join(home, ".bashrc")).startswith(
            b"alias ll='ls -l'\n# sin salto final\n"))

        installed = snapshot(home)
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(snapshot(home), installed, "a second install changed files")

        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        after = snapshot(home)
        for rc in (".bashrc", ".zshrc"):
            self.assertEqual(after[rc][0], before[rc][0], rc)
        self.assertEqual(sorted(after), sorted(before))

    def test_start_files_it_created_are_removed_again(self):
        code, out, _ = self.box.install("--prefix", self.box.path("pre fijo 'x'"))
        self.assertEqual(code, 0, out)
        self.assertIn(MARK, read(os.path.join(self.box.home, ".bashrc")).decode())
        code, out, _ = self.box.install("--prefix", self.box.path("pre fijo 'x'"), "--uninstall")
        self.assertEqual(code, 0, out)
        self.assertEqual(snapshot(self.box.home), {})
        self.assertFalse(os.path.exists(self.box.path("pre fijo 'x'")))

    def test_takes_the_program_from_the_repository_build(self):
        repo = self.box.path("repo")
        shutil.copytree(INSTALL, os.path.join(repo, "install"))
        os.makedirs(os.path.join(repo, "build/linux"))
        shutil.copy(STANDIN, os.path.join(repo, "build/linux/quelvo"))
        proc = subprocess.run(["sh", os.path.join(repo, "install/install.sh"), "--prefix",
                               self.box.path("p")], env=self.box.env(), capture_output=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(read(self.box.path("p/bin/quelvo")), read(STANDIN))

    def test_errors(self):
        os.remove(os.path.join(self.box.pkg, "quelvo"))
        for args, message in [(["--no-such"], "opción desconocida: --no-such"),
                              (["--prefix"], "falta la carpeta de --prefix"),
                              ([], "no se encuentra el programa quelvo")]:
            code, out, err = self.box.install(*args)
            self.assertEqual(code, 2, args)
            self.assertIn(message, err)
        self.assertEqual(os.listdir(self.box.home), [])


class Session:
    """An interactive shell in a tmux pane; commands are typed and their
    results come back through files, never through the screen."""

    def __init__(self, box, shell):
        self.box = box
        self.server = "quelvo-shells-%d" % os.getpid()
        self.target = "%s-%d" % (shell, time.monotonic_ns())
        self.out = box.path("out")
        env = box.env()
        cmd = ["env", "-i"] + ["%s=%s" % kv for kv in env.items()] + [shell, "-i"]
        subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null", "new-session", "-d",
                        "-s", self.target, "-x", "120", "-y", "30"] + cmd, check=True)

    def tmux(self, *args):
        subprocess.run(["tmux", "-L", self.server] + list(args), check=True)

    def type(self, line):
        self.tmux("send-keys", "-t", self.target, "-l", line)
        self.tmux("send-keys", "-t", self.target, "Enter")

    def run(self, line, status="$?", timeout=20):
        """Types LINE and returns its exit status and the shell's folder."""
        if os.path.exists(self.out):
            os.remove(self.out)
        self.type("%s; printf '%%s\\n%%s' %s \"$PWD\" > %s.t; mv %s.t %s"
                  % (line, status, self.out, self.out, self.out))
        return self.wait_result(timeout)

    def wait_result(self, timeout=20):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.out):
            if time.monotonic() > deadline:
                screen = subprocess.run(["tmux", "-L", self.server, "capture-pane", "-p", "-t",
                                         self.target], capture_output=True).stdout.decode()
                raise AssertionError("no answer from the shell; screen:\n" + screen)
            time.sleep(0.02)
        code, cwd = read(self.out).split(b"\n", 1)
        return int(code), cwd

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-session", "-t", self.target],
                       capture_output=True)


class ShellWrappers:
    """The same cases for each shell; STATUS is how the shell names the last
    command's exit status."""

    SHELL = STATUS = None

    @classmethod
    def setUpClass(cls):
        if not shutil.which(cls.SHELL):
            raise unittest.SkipTest(cls.SHELL + " is not installed")
        cls.box = Sandbox()
        code, out, err = cls.box.install()
        assert code == 0, out + err
        cls.session = Session(cls.box, cls.SHELL)
        cls.start = cls.box.tree.encode()
        # The first answer also waits out the shell's start.
        cls.box.standin("exit 0")
        cls.session.run("cd %s" % cls.box.tree, cls.STATUS, timeout=30)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        subprocess.run(["tmux", "-L", cls.session.server, "kill-server"], capture_output=True)
        cls.box.close()

    def qcd(self, args="tesis"):
        """Runs qcd from the tree's root and returns (status, folder)."""
        return self.session.run("cd %s; qcd %s" % (self.box.tree, args), self.STATUS)

    def assertNoTempFiles(self):
        self.assertEqual([f for f in os.listdir(self.box.tmp) if f.startswith("quelvo")], [])

    def test_changes_into_hostile_folders(self):
        for name in HOSTILE:
            with self.subTest(name=name):
                folder = os.path.join(self.box.tree, name).encode()
                os.makedirs(folder, exist_ok=True)
                self.box.standin("write", folder)
                self.assertEqual(self.qcd(), (0, folder))
                self.assertNoTempFiles()

    def test_passes_arguments_and_a_private_file(self):
        self.box.standin("exit 0")
        self.assertEqual(self.qcd("tesis 'dos palabras' -p /x"), (0, self.start))
        args = read(self.box.plan + ".args").split(b"\0")[:-1]
        self.assertEqual(args[0], b"--cd-file")
        self.assertTrue(args[1].startswith(self.box.tmp.encode() + b"/"), args[1])
        self.assertEqual(args[2:], [b"tesis", b"dos palabras", b"-p", b"/x"])
        self.assertEqual(read(self.box.plan + ".mode"), b"600\n")
        self.assertNoTempFiles()

    def test_nothing_chosen_keeps_the_folder_and_the_status(self):
        for code in (0, 1, 2):
            with self.subTest(code=code):
                self.box.standin("exit %d" % code)
                self.assertEqual(self.qcd(), (code, self.start))
                self.assertNoTempFiles()

    def test_ctrl_c_removes_the_file_and_keeps_the_folder(self):
        self.box.standin("wait")
        self.session.run("cd %s" % self.box.tree, self.STATUS)
        os.remove(self.session.out)
        self.session.type("qcd tesis; printf '%%s\\n%%s' %s \"$PWD\" > %s.t; mv %s.t %s"
                          % (self.STATUS, self.session.out, self.session.out, self.session.out))
        deadline = time.monotonic() + 10
        while not os.path.exists(self.box.plan + ".mode"):
            self.assertLess(time.monotonic(), deadline, "the stand-in never started")
            time.sleep(0.02)
        time.sleep(0.2)
        self.session.tmux("send-keys", "-t", self.session.target, "C-c")
        code, cwd = self.session.wait_result()
        self.assertEqual(code, 130)
        self.assertEqual(cwd, self.start)
        self.assertNoTempFiles()
        # The shell goes on normally afterwards.
        self.box.standin("exit 3")
        self.assertEqual(self.qcd(), (3, self.start))

    def test_qv_is_the_program(self):
        self.box.standin("exit 4")
        self.assertEqual(self.session.run("qv 'a b' c", self.STATUS), (4, self.start))
        self.assertEqual(read(self.box.plan + ".args"), b"a b\0c\0")
        self.assertEqual(self.session.run("command -v quelvo >/dev/null", self.STATUS)[0], 0)


class Bash(ShellWrappers, unittest.TestCase):
    SHELL, STATUS = "bash", "$?"

    def test_callers_interrupt_trap_comes_back(self):
        self.session.run("trap 'echo x' INT", self.STATUS)
        self.box.standin("exit 0")
        self.qcd()
        self.session.run("trap -p INT > %s" % self.box.path("trap"), self.STATUS)
        self.assertEqual(read(self.box.path("trap")), b"trap -- 'echo x' SIGINT\n")
        self.session.run("trap - INT", self.STATUS)


class Zsh(ShellWrappers, unittest.TestCase):
    SHELL, STATUS = "zsh", "$?"


class Fish(ShellWrappers, unittest.TestCase):
    SHELL, STATUS = "fish", "$status"


if __name__ == "__main__":
    unittest.main()
