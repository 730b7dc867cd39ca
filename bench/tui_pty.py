#!/usr/bin/env python3
"""The interactive mode in a pseudo-terminal, timed and measured (bench/run-tui).

    tui_pty.py times TREE RUNS CORES BINARY...
        For each core count of CORES (comma-separated; the program is held
        to the first N processors with taskset, "all" for none) and each
        term: the command line's time for the search (output to a pipe)
        against the interactive mode's, from the start of the program until
        the frame of the ended search is on the screen; median of RUNS. With
        several binaries (an older build beside a newer one) every round runs
        each of them by turns, so a slower spell of the machine weighs on all
        alike.
    tui_pty.py memory TREE BINARY...
        Peak resident memory of the interactive mode once it holds every
        folder of TREE as a result (the term "*").
"""
import fcntl, os, pty, re, select, statistics, struct, subprocess, sys, tempfile, termios, time

TERMS = ("tesis 12", "os", "*")
W, H = 120, 40
CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b.")
DONE = re.compile(r"^ [\d,]+ carpetas? encontradas? · .* ms\s*$")

home = tempfile.mkdtemp(prefix="quelvo-tui-bench-")
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", QLV_CONFIG=home + "/config.toml",
           TERM="xterm-256color", LC_ALL="C.UTF-8")
env.pop("NO_COLOR", None)


class Screen:
    """Just enough of a terminal for the renderer's output: absolute cursor
    moves, clearing, text; styles are ignored."""

    def __init__(self):
        self.rows = [[" "] * W for _ in range(H)]
        self.x = self.y = 0
        self.pending = b""

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            if data[i] == 0x1B:
                m = CSI.match(data, i)
                if not m or m.group(0) in (b"\x1b[", b"\x1b]"):
                    # A sequence cut between two reads: the rest comes next.
                    self.pending = data[i:]
                    return
                if m.group(2) == b"H":
                    parts = [int(p) if p else 1 for p in m.group(1).split(b";")] if m.group(1) else [1, 1]
                    self.y, self.x = parts[0] - 1, (parts[1] if len(parts) > 1 else 1) - 1
                elif m.group(2) == b"J":
                    self.rows = [[" "] * W for _ in range(H)]
                i = m.end()
                continue
            j = data.find(b"\x1b", i)
            if j < 0:
                j = len(data)
            text = data[i:j]
            try:
                chars = text.decode("utf-8")
            except UnicodeDecodeError:
                # A character cut between two reads: keep its bytes for later.
                cut = len(text)
                while cut > 0 and (text[cut - 1] & 0xC0) == 0x80:
                    cut -= 1
                self.pending = data[i + cut - 1:] if cut > 0 else data[i:]
                chars = text[:max(cut - 1, 0)].decode("utf-8", "replace")
                j = len(data)
            for ch in chars:
                if ch in "\r\n":
                    continue
                if 0 <= self.y < H and 0 <= self.x < W:
                    self.rows[self.y][self.x] = ch
                self.x += 1
            i = j

    def finished(self):
        return any(DONE.match("".join(r)) for r in self.rows)

    def text(self):
        return "\n".join("".join(r).rstrip() for r in self.rows)


def pinned(cores, args):
    return args if cores == "all" else ["taskset", "-c", f"0-{int(cores) - 1}"] + args


def run_tui(binary, tree, term, cores, peak=False):
    """Seconds from the start of the interactive mode with `term` until the
    statistics line of the ended search is on the screen; with `peak`, the
    process's peak resident memory in KiB at that moment instead."""
    args = pinned(cores, [binary, "--cd-file", os.path.join(home, "cd.txt"), term, "-p", tree])
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        # The size is the terminal's before the program asks for it.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", H, W, 0, 0))
        os.execvpe(args[0], args, env)
    screen, answer = Screen(), None
    while answer is None:
        ready, _, _ = select.select([fd], [], [], 120)
        if not ready:
            raise SystemExit(f"no end of the search for {term!r} after 120 s; the screen:\n{screen.text()}")
        screen.feed(os.read(fd, 1 << 16))
        if screen.finished():
            answer = time.perf_counter() - start
            if peak:
                with open(f"/proc/{pid}/status") as f:
                    answer = int(next(l for l in f if l.startswith("VmHWM:")).split()[1])
    os.write(fd, b"q")
    try:
        while os.read(fd, 1 << 16):
            pass
    except OSError:
        pass
    os.close(fd)
    os.waitpid(pid, 0)
    return answer


def run_cli(binary, tree, term, cores):
    start = time.perf_counter()
    subprocess.run(pinned(cores, [binary, term, "-p", tree]), env=env, stdout=subprocess.PIPE, check=False)
    return time.perf_counter() - start


def times(tree, runs, cores_list, binaries):
    print(f"{'cores':<6} {'term':<10} {'results':>8} {'binary':<28} {'command line':>13} {'interactive':>12} {'ratio':>6}"
          f"  (median of {runs}; target <= 1.2)")
    for cores in cores_list:
        for term in TERMS:
            found = len(subprocess.run([binaries[0], "--json", term, "-p", tree], env=env,
                                       stdout=subprocess.PIPE).stdout.splitlines())
            cli = {b: [] for b in binaries}
            tui = {b: [] for b in binaries}
            for r in range(runs + 1):  # the first round warms up
                k = r % len(binaries)
                for b in binaries[k:] + binaries[:k]:
                    c, t = run_cli(b, tree, term, cores), run_tui(b, tree, term, cores)
                    if r:
                        cli[b].append(c)
                        tui[b].append(t)
            for b in binaries:
                c, t = statistics.median(cli[b]), statistics.median(tui[b])
                name = os.path.relpath(b)[-28:]
                print(f"{cores:<6} {term:<10} {found:>8} {name:<28} {c * 1000:11.1f}ms {t * 1000:10.1f}ms {t / c:6.2f}",
                      flush=True)


def memory(tree, binaries):
    found = len(subprocess.run([binaries[0], "--json", "*", "-p", tree], env=env,
                               stdout=subprocess.PIPE).stdout.splitlines())
    print(f"{'binary':<28} {'rows':>9} {'peak RSS (MiB)':>15}  (best of 3)")
    for b in binaries:
        kib = min(run_tui(b, tree, "*", "all", peak=True) for _ in range(3))
        print(f"{os.path.relpath(b)[-28:]:<28} {found:>9} {kib / 1024:15.1f}", flush=True)


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "times":
        times(sys.argv[2], int(sys.argv[3]), sys.argv[4].split(","), sys.argv[5:])
    elif mode == "memory":
        memory(sys.argv[2], sys.argv[3:])
    else:
        raise SystemExit(__doc__)
