"""What the end-to-end test files share: their command line (the program
under test, an optional --emulator and flags of their own), paths as the
program sees them, whole-file reads and writes, temporary trees, the
environment of a run, running the program or a batch file, and Wine's
warm-up.

A test file calls options() first, at import: its skip decorators depend on
WINE."""

import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM = None  # the program under test
EMULATOR = []  # the command that runs it (wine), or nothing
WINE = False
EXTRA = {}  # the values of the file's own flags
UNITTEST_ARGV = [sys.argv[0]]


def options(script, flag="--binary", extra=(), optional=()):
    """Reads sys.argv: `flag` PATH (the program under test), --emulator
    COMMAND, each flag of `extra` with its PATH and those of `optional` that
    are given; the rest is left for unittest. Returns (program, emulator
    command, unittest argv) and sets the module's names of the same
    meaning."""
    global PROGRAM, EMULATOR, WINE, EXTRA, UNITTEST_ARGV
    program, emulator, extras, rest = None, [], {}, [sys.argv[0]]
    argv = sys.argv[1:]
    while argv:
        a = argv.pop(0)
        if a == flag and argv:
            program = os.path.abspath(argv.pop(0))
        elif a == "--emulator" and argv:
            emu = argv.pop(0)
            emulator = [emu] if emu else []
        elif (a in extra or a in optional) and argv:
            extras[a] = os.path.abspath(argv.pop(0))
        else:
            rest.append(a)
    if not program or any(f not in extras for f in extra):
        usage = " ".join([flag + " PATH"] + [f + " PATH" for f in extra] + ["[%s PATH]" % f for f in optional])
        sys.exit("usage: %s %s [--emulator wine] [unittest options]" % (script, usage))
    PROGRAM, EMULATOR, WINE, EXTRA, UNITTEST_ARGV = program, emulator, bool(emulator), extras, rest
    return program, emulator, rest


def native(path):
    """The path as the program sees it: under Wine, / is drive Z:."""
    return "Z:" + path.replace("/", "\\") if WINE else path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data=b""):
    """Writes bytes, or text as UTF-8, creating the missing folders."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    return path


class TempTree:
    """A temporary folder (its real path) with helpers to build fixture
    trees in it; close() removes it."""

    def __init__(self, prefix="quelvo-e2e-"):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix=prefix))

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *rel):
        return os.path.join(self.root, *rel)

    def mkdir(self, *rels):
        for rel in rels:
            os.makedirs(self.path(rel), exist_ok=True)

    def write(self, rel, content=b""):
        return write(self.path(rel), content)


def program_env(config, home=None, **extra):
    """The environment of a run of the program: this one without NO_COLOR and
    TMUX, a UTF-8 locale, Wine quiet, the preferences file `config`, and on
    Linux `home` as the home folder (preferences of the machine's own never
    leak into a run)."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    env.pop("TMUX", None)
    env.update(LC_ALL="C.UTF-8", WINEDEBUG="-all", QLV_CONFIG=native(config))
    if home and not WINE:
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    env.update(extra)
    return env


def run_program(args, env, timeout, preexec_fn=None):
    """(exit code, stdout, stderr) of one run of the program under test."""
    proc = subprocess.run(EMULATOR + [PROGRAM] + list(args), stdin=subprocess.DEVNULL,
                          capture_output=True, env=env, timeout=timeout, preexec_fn=preexec_fn)
    err = proc.stderr.decode("utf-8")
    # Under Wine a crashed process may still end with code 0.
    if "wine: Unhandled" in err:
        raise AssertionError("the program crashed: %s\n%s" % (list(args), err))
    return proc.returncode, proc.stdout.decode("utf-8"), err


def run_cmd_file(path, env, timeout):
    """Runs the batch file at `path` in Wine's cmd.exe; the finished process."""
    return subprocess.run(EMULATOR + ["cmd", "/c", native(path)], env=env, timeout=timeout,
                          stdin=subprocess.DEVNULL, capture_output=True)


def warm_up_wine():
    """The first Wine program of a session starts Wine's own helper processes,
    which inherit its standard files and live on: a run whose output is read
    through pipes would then wait for them to end. Start them here, on null
    files, with a server that stays up a minute after the last program."""
    env = dict(os.environ, WINEDEBUG="-all")
    server = shutil.which("wineserver")
    try:
        if server:
            subprocess.run([server, "-p60"], env=env, timeout=60,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(EMULATOR + [PROGRAM, "--version"], env=env, timeout=120,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.SubprocessError):
        pass
