"""The slow FUSE mirror (tests/slowfs, quelvo_slowfs) as the end-to-end
tests mount it: whether it can be mounted here, and a mount that is always
undone."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest


def fuse_missing():
    """Why the mirror cannot be mounted here, or None."""
    if os.geteuid() != 0:
        return "mounting the mirror needs root here"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if not shutil.which("fusermount3"):
        return "no fusermount3 (fuse3)"
    return None


class Mirror:
    """`program` (quelvo_slowfs) mounted in the foreground over a temporary
    folder; unmounted (lazily when busy) and stopped on close, which also
    ends the listings it holds."""

    def __init__(self, program, source, *options):
        self.mnt = tempfile.mkdtemp(prefix="quelvo-slowfs-")
        self.proc = subprocess.Popen([program, *options, "-f", source, self.mnt],
                                     stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while not os.path.ismount(self.mnt):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                err = self.proc.stderr.read().decode(errors="replace") if self.proc.poll() is not None else ""
                self.close()
                raise unittest.SkipTest("the mirror could not be mounted: " + err.strip())
            time.sleep(0.02)

    def path(self, rel=""):
        return os.path.join(self.mnt, rel)

    def unmount(self, lazy=False):
        return subprocess.run(["fusermount3", "-u"] + (["-z"] if lazy else []) + [self.mnt],
                              stderr=subprocess.DEVNULL).returncode

    def close(self):
        if os.path.ismount(self.mnt) and self.unmount() != 0:
            self.unmount(lazy=True)
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=10)
        self.proc.stderr.close()
        os.rmdir(self.mnt)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
