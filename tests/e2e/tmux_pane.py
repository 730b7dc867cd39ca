"""A private tmux server with one bash window, for the end-to-end tests that
drive the full-screen mode: keys go in with send-keys, the screen comes back
with capture-pane. Shared by test_tui.py and test_tui_results.py."""

import os
import re
import subprocess
import time


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


# Wine's console takes tmux's Home/End sequences for nothing; these arrive.
WINE_KEYS = {"Home": ["1b", "5b", "48"], "End": ["1b", "5b", "46"]}


class Pane:
    """One tmux server of the test's own with one window running bash."""

    def __init__(self, env, cwd, wine=False, timeout=10, width=100, height=30):
        self.socket = "quelvo-e2e-%d-%d" % (os.getpid(), int(time.monotonic() * 1000))
        self.env = env
        self.wine = wine
        self.timeout = timeout
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", str(width), "-y", str(height),
                  "-c", cwd, "bash --norc --noprofile")
        self.tmux("set-option", "-g", "status", "off")
        self.run("PS1='$ '; clear")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), env=self.env, check=True,
                              capture_output=True, timeout=30).stdout.decode("utf-8", "replace")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, timeout=30)

    def run(self, line):
        self.tmux("send-keys", "-t", "t", "-l", line)
        self.tmux("send-keys", "-t", "t", "Enter")

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def keys(self, *names):
        for name in names:
            if self.wine and name in WINE_KEYS:
                self.tmux("send-keys", "-t", "t", "-H", *WINE_KEYS[name])
            else:
                self.tmux("send-keys", "-t", "t", name)
            time.sleep(0.05)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def lines(self):
        return self.screen().split("\n")

    def flag(self, name):
        return self.tmux("display-message", "-p", "-t", "t", "#{%s}" % name).strip()

    def wait(self, predicate, what, timeout=None):
        deadline = time.time() + (timeout or self.timeout)
        while True:
            text = self.screen()
            if predicate(text):
                return text
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, text))
            time.sleep(0.1)

    def wait_text(self, text, timeout=None):
        return self.wait(lambda s: text in s, repr(text), timeout)

    def wait_re(self, pattern, timeout=None):
        return self.wait(lambda s: re.search(pattern, s), pattern, timeout)
