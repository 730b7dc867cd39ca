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

from e2e_util import read, write  # noqa: E402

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

    def install(self, *args, env=None, cwd=None):
        proc = subprocess.run(["sh", os.path.join(self.pkg, "install.sh")] + list(args),
                              env=dict(self.env(), **(env or {})), cwd=cwd, capture_output=True,
                              timeout=60)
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
            self.assertTrue(text.endswith(MARK + "\n"), rc)
            self.assertIn(rc, out)
        self.assertTrue(read(os.path.join(home, ".bashrc")).startswith(
            b"alias ll='ls -l'\n# sin salto final\nif [ -f "))
        # Another tool appends a line of its own: it stays a line of its own.
        with open(os.path.join(home, ".bashrc"), "ab") as f:
            f.write(b"export DESPUES=1\n")

        installed = snapshot(home)
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(snapshot(home), installed, "a second install changed files")

        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        after = snapshot(home)
        # Exactly the marked line goes: the line break it needed stays.
        self.assertEqual(after[".bashrc"][0], b"alias ll='ls -l'\n# sin salto final\nexport DESPUES=1\n")
        self.assertEqual(after[".zshrc"][0], before[".zshrc"][0])
        self.assertEqual(sorted(after), sorted(before))

    def test_lines_of_an_older_installation(self):
        # Older installers wrote the line without a final break after a file
        # that had none, so what a tool appended later was joined onto it.
        home = self.box.home
        old = "if [ -f '/viejo/quelvo.sh' ]; then . '/viejo/quelvo.sh'; fi  " + MARK
        write(os.path.join(home, ".bashrc"), "alias ll='ls -l'\n" + old)
        write(os.path.join(home, ".zshrc"), "setopt autocd\n" + old + "export FOO=1\n")
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        for rc, kept in ((".bashrc", "alias ll='ls -l'\n"), (".zshrc", "setopt autocd\nexport FOO=1\n")):
            text = read(os.path.join(home, rc)).decode()
            self.assertTrue(text.startswith(kept + "if [ -f "), text)
            self.assertTrue(text.endswith(MARK + "\n"), text)
            self.assertEqual(text.count(MARK), 1, text)
        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(read(os.path.join(home, ".bashrc")), b"alias ll='ls -l'\n")
        self.assertEqual(read(os.path.join(home, ".zshrc")), b"setopt autocd\nexport FOO=1\n")

    def test_start_files_that_cannot_be_changed(self):
        # A dangling link (its target's folder is gone) and a link to a file
        # that cannot be written, not even by root: the other shells are set
        # up, each of the two is named with its line, and the status is 1.
        home = self.box.home
        os.symlink(os.path.join(home, "dotfiles/borrado/bashrc"), os.path.join(home, ".bashrc"))
        if os.geteuid() == 0:
            os.symlink("/proc/version", os.path.join(home, ".zshrc"))
        else:
            write(self.box.path("solo-lectura"), "setopt autocd\n")
            os.chmod(self.box.path("solo-lectura"), 0o444)
            os.symlink(self.box.path("solo-lectura"), os.path.join(home, ".zshrc"))
        code, out, err = self.box.install()
        self.assertEqual(code, 1, out + err)
        for rc in (".bashrc", ".zshrc"):
            self.assertIn("error: no se pudo cambiar %s; añade a mano esta línea:\n  if [ -f "
                          % os.path.join(home, rc), err)
        self.assertIn(MARK, read(os.path.join(home, ".config/fish/conf.d/quelvo.fish")).decode())
        self.assertTrue(os.path.exists(os.path.join(home, ".local/bin/quelvo")))
        self.assertFalse(os.path.exists(os.path.join(home, "dotfiles")))
        self.assertIn("falta lo indicado arriba", out)
        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        self.assertFalse(os.path.exists(os.path.join(home, ".config")))

    def test_zsh_start_file_in_zdotdir_set_by_zshenv(self):
        if not shutil.which("zsh"):
            self.skipTest("zsh is not installed")
        home = self.box.home
        write(os.path.join(home, ".zshenv"), 'echo "hola desde zshenv"\nZDOTDIR=$HOME/.config/zsh\n')
        os.makedirs(os.path.join(home, ".config/zsh"))
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        self.assertFalse(os.path.exists(os.path.join(home, ".zshrc")))
        self.assertIn(MARK, read(os.path.join(home, ".config/zsh/.zshrc")).decode())
        # zsh itself loads qcd and qv from there.
        proc = subprocess.run(["zsh", "-i", "-c", "whence -w qcd qv"], env=self.box.env(),
                              capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
        self.assertIn(b"qcd: function\nqv: function\n", proc.stdout, proc.stderr)
        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        self.assertFalse(os.path.exists(os.path.join(home, ".config/zsh/.zshrc")))
        self.assertTrue(os.path.isdir(os.path.join(home, ".config/zsh")))

    def test_uninstall_keeps_folders_it_did_not_create(self):
        # ~/.local/bin and fish's folder were there, empty; ~/.local/share
        # and conf.d were made by the installer.
        home = self.box.home
        for d in (".local/bin", ".config/fish"):
            os.makedirs(os.path.join(home, d))
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(sorted(snapshot(home)), [".config", ".config/fish", ".local", ".local/bin"])

    def test_manual_and_completions_where_man_and_the_shells_look(self):
        # Completion files stand in for those still to be written: each goes
        # to its shell's folder under DIR/share, and away again.
        completions = {"quelvo.bash": "bash-completion/completions/quelvo",
                       "_quelvo": "zsh/vendor-completions/_quelvo",
                       "quelvo.fish": "fish/vendor_completions.d/quelvo.fish"}
        for name in completions:
            write(os.path.join(self.box.pkg, "completions", name), "# " + name + "\n")
        code, out, err = self.box.install()
        self.assertEqual((code, err), (0, ""), out)
        share = os.path.join(self.box.home, ".local/share")
        for name, where in completions.items():
            self.assertEqual(read(os.path.join(share, where)), ("# " + name + "\n").encode(), where)
        # man finds the page through the PATH that quelvo.sh sets up, with
        # no MANPATH of its own.
        manual = os.path.join(share, "man/man1/quelvo.1")
        self.assertEqual(read(manual), read(os.path.join(INSTALL, "man/quelvo.1")))
        env = dict(self.box.env(), PATH=os.path.join(self.box.home, ".local/bin") + ":/usr/bin:/bin")
        proc = subprocess.run(["man", "-w", "quelvo"], env=env, capture_output=True, text=True)
        self.assertEqual(proc.stdout, manual + "\n", proc.stderr)

        code, out, err = self.box.install("--uninstall")
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(snapshot(self.box.home), {})

    def test_prefix_with_a_tilde_and_uninstall_without_tmpdir(self):
        write(os.path.join(self.box.home, ".bashrc"), "alias x=y\n")
        code, out, err = self.box.install("--prefix=~/apps", cwd=self.box.root)
        self.assertEqual((code, err), (0, ""), out)
        self.assertTrue(os.path.exists(os.path.join(self.box.home, "apps/bin/quelvo")))
        self.assertFalse(os.path.exists(self.box.path("~")))
        code, out, err = self.box.install("--prefix=~/apps", "--uninstall", cwd=self.box.root,
                                          env={"TMPDIR": self.box.path("no-existe")})
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(read(os.path.join(self.box.home, ".bashrc")), b"alias x=y\n")
        self.assertFalse(os.path.exists(os.path.join(self.box.home, "apps")))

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
        home_with_break = self.box.path("casa\nrota")
        os.makedirs(home_with_break)
        cases = [(["--no-such"], {}, "opción desconocida: --no-such"),
                 (["--prefix"], {}, "falta la carpeta de --prefix"),
                 (["--prefix=~otro/apps"], {}, "--prefix no admite ~usuario"),
                 (["--prefix", self.box.path("con\nsalto")], {},
                  "la carpeta de --prefix contiene un salto de línea"),
                 ([], {"HOME": home_with_break}, "la carpeta personal (HOME) contiene un salto de línea"),
                 ([], {}, "no se encuentra el programa quelvo")]
        os.remove(os.path.join(self.box.pkg, "quelvo"))
        for args, env, message in cases:
            with self.subTest(args=args, env=env):
                code, out, err = self.box.install(*args, env=env)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                if env:
                    code, out, err = self.box.install("--uninstall", env=env)
                    self.assertEqual(code, 2, err)
        self.assertEqual(os.listdir(self.box.home), [])
        self.assertEqual(os.listdir(home_with_break), [])
        self.assertFalse(os.path.exists(self.box.path("con\nsalto")))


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
    START_FILES = {}  # files of the home folder made before the installer runs

    @classmethod
    def setUpClass(cls):
        if not shutil.which(cls.SHELL):
            raise unittest.SkipTest(cls.SHELL + " is not installed")
        cls.box = Sandbox()
        for rel, text in cls.START_FILES.items():
            write(os.path.join(cls.box.home, rel), text)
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
    # A cd of the user's that lists the folder: quelvo.sh must not take its
    # output for the folder it looks for (qv then finds no program).
    START_FILES = {".bashrc": 'cd() { builtin cd "$@" && ls; }\n'}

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
    # Only fish 3.5 and later have the `path` builtin (Ubuntu 22.04 has 3.3,
    # Debian 11 3.1): a function of that name that fails, read before
    # quelvo's file, stands for its absence. Older fish itself cannot be had
    # here, so that quelvo.fish needs nothing else newer than 3.1 is untested.
    START_FILES = {".config/fish/conf.d/00-sin-path.fish":
                   "function path; echo 'fish < 3.5: no hay path' >&2; return 127; end\n"}


if __name__ == "__main__":
    unittest.main()
