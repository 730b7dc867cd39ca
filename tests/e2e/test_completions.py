#!/usr/bin/env python3
"""The shells' completion scripts: generated from the option table and
current in install/, naming exactly the options of --help (plus the hidden
--cd-file), and completing in real bash, zsh and fish sessions in tmux with a
temporary HOME, installed by install.sh.

    test_completions.py --binary PATH --tool PATH

Every Tab test checks the command line that Tab leaves: Enter runs it and
the stand-in program records its arguments. The screen alone would mislead:
fish shows its suggestion after the cursor, and a wrong completion that
puts every period on the line shows them all too.

PowerShell cannot run here: its script is checked as text only.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_util  # noqa: E402
from test_shells import INSTALL, Sandbox, Session, read  # noqa: E402

PROGRAM, _, UNITTEST_ARGV = e2e_util.options("test_completions.py", extra=("--tool",))
TOOL = e2e_util.EXTRA["--tool"]
HIDDEN = {"--cd-file"}
PERIODS = ["hoy", "ayer", "semana", "mes", "año"]


def help_options():
    """The options of --help's option block, short and long forms."""
    out = subprocess.run([PROGRAM, "--help"], capture_output=True, check=True).stdout.decode()
    block = out.split("\nOpciones:\n", 1)[1].split("\n\n", 1)[0]
    names = set()
    for line in block.splitlines():
        m = re.match(r"  (?:(-\w), )?\s*(--[\w-]+)", line)
        if m:
            names.update(n for n in m.groups() if n)
    return names


def script(name):
    return read(os.path.join(INSTALL, name)).decode()


def powershell_block():
    text = script("shell/quelvo.ps1").replace("\r\n", "\n")
    return text.split("#region completion\n", 1)[1].split("#endregion completion\n", 1)[0]


class Scripts(unittest.TestCase):
    def test_installed_scripts_are_what_the_table_gives(self):
        proc = subprocess.run([TOOL, "check", INSTALL], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def test_every_option_of_the_help_and_no_other(self):
        want = help_options()
        self.assertIn("--projects", want)
        self.assertIn("-h", want)
        self.assertFalse(want & HIDDEN)
        offered = {
            # The option lists each shell offers (bash: the full list).
            "bash": set(re.search(r"\n  else\n    opts='([^']*)'", script("completions/quelvo.bash"))
                        .group(1).split()),
            # zsh: the entries offered, not those marked "!" (other spellings).
            "zsh": set(re.findall(r"(?:[{,]|\)')(--?[\w-]+)=?(?=[,}'])", "\n".join(
                line for line in script("completions/_quelvo").splitlines()
                if not line.startswith("  '!")))),
            "fish": {("-" if name == short else "--") + name for short, long_ in
                     re.findall(r"(?m)^complete -c quelvo (?:-o (\w) )?-l ([\w-]+)",
                                script("completions/quelvo.fish")) for name in (short, long_) if name},
            "powershell": set(re.findall(r"'(-[^']*)'", " ".join(
                re.findall(r"Names = @\(([^)]*)\)", powershell_block())))),
        }
        for shell, names in offered.items():
            with self.subTest(shell=shell):
                self.assertEqual(names - HIDDEN, want)
                self.assertEqual(names & HIDDEN, HIDDEN)

    def test_values_and_exclusions_in_each_script(self):
        bash = script("completions/quelvo.bash")
        self.assertIn("compgen -W '%s'" % " ".join(PERIODS), bash)
        self.assertRegex(bash, r"\|--path\)\n      _quelvo_paths -d\n")
        self.assertRegex(bash, r"--cd-file\)\n      _quelvo_paths -f\n")
        self.assertIn("complete -F _quelvo quelvo qv qcd\n", bash)
        zsh = script("completions/_quelvo")
        self.assertTrue(zsh.startswith("#compdef quelvo qv qcd\n"))
        self.assertIn(":periodo:(%s)'" % " ".join(PERIODS), zsh)
        self.assertRegex(zsh, r"'\(--projects --apps\)'--projects")
        self.assertRegex(zsh, r"'\(--apps [^)]*--projects[^)]*\)'--apps")
        fish = script("completions/quelvo.fish")
        self.assertIn("-o m -l modified -n 'not __quelvo_given -apps --apps' -x -a '%s'" % " ".join(PERIODS), fish)
        self.assertRegex(fish, r"-l apps -n 'not __quelvo_given[^']* --projects")
        self.assertIn("-l cd-file -r -F", fish)
        ps = powershell_block()
        self.assertIn("Register-ArgumentCompleter -Native -CommandName 'quelvo', 'quelvo.exe', 'qv', 'qv.exe', 'qcd'", ps)
        # ASCII alone: Windows PowerShell 5.1 reads a script without a BOM in
        # the ANSI code page.
        self.assertTrue(read(os.path.join(INSTALL, "shell/quelvo.ps1")).isascii())
        self.assertIn("$periods = @('hoy', 'ayer', 'semana', 'mes', \"a$([char]0xF1)o\")", ps)
        self.assertIn("Tip = \"T$([char]0xE9)rmino o patr$([char]0xF3)n a buscar\"", ps)
        self.assertRegex(ps, r"Names = @\('--projects'\);[^\n]*Refused = \$true")
        self.assertRegex(ps, r"Names = @\('--apps'\);[^\n]*Apps = \$true; Refused = \$false")
        # PowerShell's parser is not here; at least the braces and brackets pair up.
        for open_, close in ("{}", "()"):
            self.assertEqual(ps.count(open_), ps.count(close), open_)


class Completion:
    """Tab in a real shell; quelvo, qv and qcd are the installer's, with the
    test's stand-in as the program."""

    SHELL = None
    START_FILES = {}
    LIST_TABS = 1  # the Tabs that list the choices without changing the line

    @classmethod
    def setUpClass(cls):
        if not shutil.which(cls.SHELL) or not shutil.which("tmux"):
            raise unittest.SkipTest(cls.SHELL + " or tmux is not installed")
        cls.box = Sandbox()
        for rel, text in cls.START_FILES.items():
            path = os.path.join(cls.box.home, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        code, out, err = cls.box.install()
        assert code == 0, out + err
        # One folder with a space and an accent, one file beside it.
        cls.folder = "Carpeta con ñandú"
        os.makedirs(os.path.join(cls.box.tree, cls.folder))
        open(os.path.join(cls.box.tree, "archivo.txt"), "w").close()
        cls.session = Session(cls.box, cls.SHELL)
        cls.box.standin("exit 0")
        cls.session.run("cd %s" % cls.box.tree, "$status" if cls.SHELL == "fish" else "$?", timeout=30)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        subprocess.run(["tmux", "-L", cls.session.server, "kill-server"], capture_output=True)
        cls.box.close()

    def screen(self):
        return subprocess.run(["tmux", "-L", self.session.server, "capture-pane", "-p", "-t",
                               self.session.target], capture_output=True).stdout.decode()

    def keys(self, *keys, literal=None):
        if literal is not None:
            self.session.tmux("send-keys", "-t", self.session.target, "-l", literal)
        for k in keys:
            self.session.tmux("send-keys", "-t", self.session.target, k)

    def wait_screen(self, test, what):
        deadline = time.monotonic() + 10
        while True:
            s = self.screen()
            if test(s):
                return s
            if time.monotonic() > deadline:
                self.fail("%s; screen:\n%s" % (what, s))
            time.sleep(0.05)

    line_left = True  # a line may be left on the prompt (at start, after a failure)

    def type_and_tab(self, line, tabs=1, clear_screen=False):
        if self.line_left or clear_screen:
            self.keys("C-c", *(["C-l"] if clear_screen else []))
            time.sleep(0.3)  # the interrupt flushes what is typed with it
        self.line_left = True
        if os.path.exists(self.box.plan + ".args"):
            os.remove(self.box.plan + ".args")
        self.keys(*(["Tab"] * tabs), literal=line)
        time.sleep(0.2)

    def enter(self):
        """Runs the line as Tab left it; returns the arguments the stand-in
        got, without qcd's --cd-file and its file."""
        self.keys("Enter")
        deadline = time.monotonic() + 10
        while not os.path.exists(self.box.plan + ".args"):
            if time.monotonic() > deadline:
                self.fail("the program never ran; screen:\n" + self.screen())
            time.sleep(0.05)
        time.sleep(0.2)
        self.line_left = False
        args = [a.decode() for a in read(self.box.plan + ".args").split(b"\0")[:-1]]
        return args[2:] if args[:1] == ["--cd-file"] else args

    def tab_then_enter(self, line, tabs=1):
        """Types LINE, Tab, Enter; returns the arguments the program got."""
        self.type_and_tab(line, tabs)
        return self.enter()

    def test_option_name(self):
        for command in ("quelvo", "qv", "qcd"):
            with self.subTest(command=command):
                self.assertEqual(self.tab_then_enter(command + " --pro"), ["--projects"])

    def test_period_completed_from_its_start(self):
        # Every way the parser takes a value: the next word, or after "=",
        # behind either name with one or two dashes.
        cases = [("quelvo -m se", ["-m", "semana"]),
                 ("quelvo --modified=s", ["--modified=semana"]),
                 ("quelvo -m=h", ["-m=hoy"]),
                 ("quelvo --modified ay", ["--modified", "ayer"]),
                 ("quelvo --m me", ["--m", "mes"]),
                 ("qv -m se", ["-m", "semana"]),
                 ("qcd --modified=s", ["--modified=semana"])]
        for typed, want in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.tab_then_enter(typed), want)

    def test_periods_listed_and_the_line_left_alone(self):
        for command in ("quelvo", "qcd"):
            with self.subTest(command=command):
                self.type_and_tab(command + " -m ", self.LIST_TABS, clear_screen=True)
                # Listed below the line, each a word of its own.
                self.wait_screen(lambda s: all(
                    re.search(r"(?m)^(?!.*%s -m).*\b%s\b" % (command, p), s) for p in PERIODS),
                    "the five periods are not listed")
                self.assertEqual(self.enter(), ["-m"])

    def test_folder_with_a_space_and_an_accent(self):
        for command, typed in (("qcd", "-p "), ("quelvo", "-p "), ("quelvo", "--path=Carp")):
            with self.subTest(command=command, typed=typed):
                args = self.tab_then_enter(command + " " + typed)
                # zsh takes the completion's slash back when the line is accepted.
                flag = typed.strip()[:-4] if "=" in typed else ""
                want = ([typed.strip(), self.folder + "/"], [typed.strip(), self.folder]) if not flag else \
                    ([flag + self.folder + "/"], [flag + self.folder])
                self.assertIn(args, want)

    def test_nothing_after_free_text_options_and_in_the_term(self):
        for typed in ("-n ar", "--exclude ar", "ar"):
            with self.subTest(typed=typed):
                self.assertEqual(self.tab_then_enter("quelvo " + typed), typed.split())

    def test_apps_and_projects_exclude_each_other(self):
        self.assertEqual(self.tab_then_enter("quelvo --projects --ap"), ["--projects", "--ap"])
        self.assertEqual(self.tab_then_enter("quelvo -apps --pro"), ["-apps", "--pro"])


class Bash(Completion, unittest.TestCase):
    SHELL = "bash"
    LIST_TABS = 2


class Zsh(Completion, unittest.TestCase):
    SHELL = "zsh"
    # The completion system on, as most zsh set-ups have it; quelvo's line
    # comes after it.
    START_FILES = {".zshrc": "autoload -Uz compinit && compinit -u\n"}

    def test_the_completion_system_serves_them(self):
        code, _ = self.session.run("(( $+functions[compdef] && ! $+functions[_qlv_compctl] ))")
        self.assertEqual(code, 0)


class ZshWithoutCompletionSystem(Completion, unittest.TestCase):
    """A new user's zsh: the .zshrc is the installer's, with no compinit
    (and Ubuntu's global one is switched off as a user would)."""
    SHELL = "zsh"
    START_FILES = {".zshenv": "skip_global_compinit=1\n"}

    def test_completion_system_left_off(self):
        self.assertEqual(read(os.path.join(self.box.home, ".zshrc")).decode().count("\n"), 1)
        code, _ = self.session.run("(( ! $+functions[compdef] ))")
        self.assertEqual(code, 0)
        dumps = [os.path.join(d, f) for d, _, files in os.walk(self.box.root) for f in files
                 if f.startswith(".zcompdump")]
        self.assertEqual(dumps, [])


class Fish(Completion, unittest.TestCase):
    SHELL = "fish"


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV)
