#!/usr/bin/env python3
"""The FUSE mirror with slow folder listings (tests/slowfs/slowfs.c) that the
benchmarks of slow disks mount and that tests of hanging listings can mount:
it shows its source read-only, every listing waits its delay while
concurrent listings wait together, a hanging listing ends when its time is
up, when its caller is killed and when the mirror is unmounted, and folders
of chosen names break off their listing or vanish when opened.

    test_slowfs.py --slowfs PATH

Needs root and /dev/fuse; skipped otherwise.
"""

import errno
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import e2e_util
import slowfs_mirror
from slowfs_mirror import fuse_missing

SLOWFS, _, UNITTEST_ARGV = e2e_util.options("test_slowfs.py", "--slowfs")


def Mirror(source, *options):
    return slowfs_mirror.Mirror(SLOWFS, source, *options)


def snapshot(root):
    """Every entry below root: relative path -> ("d",), ("f", bytes) or
    ("l", target); links are not followed."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            p = os.path.join(dirpath, name)
            rel = os.path.relpath(p, root)
            if os.path.islink(p):
                out[rel] = ("l", os.readlink(p))
            elif os.path.isdir(p):
                out[rel] = ("d",)
            else:
                out[rel] = ("f", e2e_util.read(p))
    return out


def timed(fn, *args):
    began = time.monotonic()
    result = fn(*args)
    return result, time.monotonic() - began


@unittest.skipIf(fuse_missing(), fuse_missing())
class SlowMirror(unittest.TestCase):
    def setUp(self):
        self.src = tempfile.mkdtemp(prefix="quelvo-slowsrc-")
        for rel in ["Fotos/Año 2024", "Fotos/lento/dentro", "Música", "vacía"] + ["cola/%d" % i for i in range(8)]:
            os.makedirs(os.path.join(self.src, rel))
        e2e_util.write(os.path.join(self.src, "Fotos", "notas.txt"), b"hola\n")
        os.symlink("../Música", os.path.join(self.src, "Fotos", "enlace"))

    def tearDown(self):
        shutil.rmtree(self.src)

    def test_shows_the_source_read_only(self):
        with Mirror(self.src) as m:
            self.assertEqual(snapshot(m.mnt), snapshot(self.src))
            with self.assertRaises(OSError):
                open(m.path("nuevo.txt"), "w").close()
            with self.assertRaises(OSError):
                os.mkdir(m.path("Fotos/nueva"))
        self.assertEqual(sorted(os.listdir(self.src)), ["Fotos", "Música", "cola", "vacía"])

    def test_listings_wait_and_overlapping_ones_wait_together(self):
        delay = 0.3
        with Mirror(self.src, "--delay-ms=%d" % (delay * 1000)) as m:
            names, took = timed(os.listdir, m.path("Fotos"))
            self.assertEqual(sorted(names), ["Año 2024", "enlace", "lento", "notas.txt"])
            self.assertGreaterEqual(took, delay)
            # Eight listings from eight threads: together, not one after the other.
            folders = [m.path("cola/%d" % i) for i in range(8)]
            threads = [threading.Thread(target=os.listdir, args=(f,)) for f in folders]
            began = time.monotonic()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            took = time.monotonic() - began
            self.assertGreaterEqual(took, delay)
            self.assertLess(took, 4 * delay)

    def test_a_hanging_listing_ends_when_its_time_is_up_and_others_go_on(self):
        with Mirror(self.src, "--block=lento", "--block-seconds=2") as m:
            hung = {}
            t = threading.Thread(target=lambda: hung.update(r=timed(os.listdir, m.path("Fotos/lento"))))
            t.start()
            time.sleep(0.3)
            self.assertTrue(t.is_alive())
            # Meanwhile other folders list at once, also the hanging one's parent.
            names, took = timed(os.listdir, m.path("Fotos"))
            self.assertIn("lento", names)
            self.assertLess(took, 1)
            t.join(timeout=10)
            names, took = hung["r"]
            self.assertEqual(names, ["dentro"])
            self.assertGreaterEqual(took, 2)

    def test_a_hanging_listing_ends_when_its_caller_is_killed_or_the_mirror_unmounted(self):
        for end in ("kill", "unmount"):
            with self.subTest(end), Mirror(self.src, "--block=lento") as m:
                ls = subprocess.Popen(["ls", m.path("Fotos/lento")], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
                time.sleep(0.3)
                self.assertIsNone(ls.poll())
                if end == "kill":
                    ls.kill()
                else:
                    self.assertNotEqual(m.unmount(), 0)  # busy
                    self.assertEqual(m.unmount(lazy=True), 0)
                began = time.monotonic()
                ls.wait(timeout=5)
                self.assertLess(time.monotonic() - began, 1)
                err = ls.stderr.read().decode()
                ls.stderr.close()
                if end == "unmount":
                    self.assertEqual(ls.returncode, 2)
                    self.assertIn("Input/output error", err)
                    # Nothing holds the mirror any more: it ends by itself.
                    m.proc.wait(timeout=5)

    def test_chosen_folders_break_off_their_listing_or_vanish_when_opened(self):
        with Mirror(self.src, "--break=Fotos", "--vanish=vacía") as m:
            # The first batch of entries comes, the next read fails.
            names = []
            with self.assertRaises(OSError) as cm:
                for e in os.scandir(m.path("Fotos")):
                    names.append(e.name)
            self.assertEqual(cm.exception.errno, errno.EIO)
            self.assertEqual(sorted(names), ["Año 2024", "enlace", "lento", "notas.txt"])
            # Listed by its folder as a folder, but not there to open.
            entries = {e.name: e.is_dir(follow_symlinks=False) for e in os.scandir(m.mnt)}
            self.assertEqual(entries, {"Fotos": True, "Música": True, "cola": True, "vacía": True})
            for probe in (os.listdir, os.stat):
                with self.assertRaises(FileNotFoundError):
                    probe(m.path("vacía"))
            # Other folders list as ever.
            self.assertEqual(sorted(os.listdir(m.path("Fotos/lento"))), ["dentro"])


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGV)
