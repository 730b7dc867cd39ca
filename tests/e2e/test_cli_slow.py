#!/usr/bin/env python3
"""The command-line search on the FUSE mirror (tests/slowfs/slowfs.c) where
folders misbehave as on real disks and shares: Ctrl+C while a listing hangs,
a listing that breaks off part-way, and folders that vanish between their
parent's listing and their own.

    test_cli_slow.py --binary PATH --slowfs PATH [--emulator wine]

With an emulator, the Windows build runs under Wine on the mirror mounted on
the host (drive Z:). Needs root and /dev/fuse; skipped otherwise.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e_util
import slowfs_mirror
from e2e_util import native

BINARY, EMULATOR, UNITTEST_ARGV = e2e_util.options("test_cli_slow.py", extra=("--slowfs",))
SLOWFS = e2e_util.EXTRA["--slowfs"]
WINE = e2e_util.WINE

INTERRUPTED = "Estado     : búsqueda interrumpida (resultados parciales)\n"
SEP = "\\" if WINE else "/"


def Mirror(source, *options):
    return slowfs_mirror.Mirror(SLOWFS, source, *options)


@unittest.skipIf(slowfs_mirror.fuse_missing(), slowfs_mirror.fuse_missing())
class SearchOnTheMirror(unittest.TestCase):
    def setUp(self):
        self.src = tempfile.mkdtemp(prefix="quelvo-clisrc-")
        for rel in ["Fotos/lento/dentro", "Fotos/Año 2024", "datos/rota/uno", "datos/rota/dos",
                    "fantasma/dentro", "viva/hija"]:
            os.makedirs(os.path.join(self.src, rel))
        e2e_util.write(os.path.join(self.src, "datos/rota/g.bin"), b"x" * 10)
        e2e_util.write(os.path.join(self.src, "datos/rota/uno/f.bin"), b"y" * 1000)
        e2e_util.write(os.path.join(self.src, "Fotos/lento/dentro/h.bin"), b"z" * 5)
        self.home = tempfile.mkdtemp(prefix="quelvo-clihome-")
        self.env = e2e_util.program_env(os.path.join(self.home, "config.toml"), self.home, NO_COLOR="1")

    def tearDown(self):
        shutil.rmtree(self.src)
        shutil.rmtree(self.home)

    def run_cli(self, *args):
        code, out, err = e2e_util.run_program(args, self.env, 60)
        self.assertEqual(err, "")
        return code, out

    def results(self, out, mnt):
        """The result lines, relative to the mirror, '/'-separated, sorted."""
        top = native(mnt) + SEP
        found = re.findall(r"^  \[\d+\] (.*)$", out, re.M)
        self.assertTrue(all(f.startswith(top) for f in found), found)
        return sorted(f[len(top):].replace(SEP, "/") for f in found)

    def test_ctrl_c_while_a_listing_hangs_reports_at_once_and_exits(self):
        # "lento" hangs until its caller is interrupted or the mirror goes,
        # when it is opened or at its first read: in the walk itself, or, with
        # sizes, in the measurement of "Fotos" (the walk does not enter a
        # folder it reports then).
        walked = ["Fotos", "Fotos/Año 2024", "Fotos/lento", "datos", "datos/rota", "datos/rota/dos",
                  "datos/rota/uno", "fantasma/dentro"]
        cases = [("walk, hanging open", "open", ["o"], walked),
                 ("walk, hanging read", "read", ["o"], walked),
                 ("sizes, hanging read", "read", ["Fotos", "-s"], ["Fotos"])]
        for name, where, args, found in cases:
            # Wine opens files in its server: a hanging open holds up every
            # Wine program, the signal's delivery included. Real Windows opens
            # in the calling thread.
            if WINE and where == "open":
                continue
            with self.subTest(name), Mirror(self.src, "--block=lento", "--block-at=" + where) as m:
                out, code, err, reported, ended = self.interrupt(args, m)
                self.assertEqual((code, err), (130, ""))
                self.assertIsNotNone(reported, out)
                self.assertLess(reported, 0.5)
                # The listing still hangs in the mirror; the process ends once
                # its short wait for the walk is over and the system lets the
                # listing go (this mirror gives it up when interrupted).
                self.assertLess(ended, 3 if WINE else 2)
                if WINE:
                    # Wine reads one folder at a time in a process: the
                    # folders whose reads queued behind the hanging one are
                    # never listed.
                    self.assertLessEqual(set(self.results(out, m.mnt)), set(found))
                else:
                    self.assertEqual(self.results(out, m.mnt), found)
                self.assertTrue(out.splitlines()[-1].startswith("Tiempo     : "), out)

    def interrupt(self, args, m):
        """Starts a search of the mirror, sends SIGINT (under Wine: Ctrl+C)
        once it waits on the hanging listing, and reads until it ends: the
        output, the exit code, the error output and the seconds from the
        signal to the partial report's state line and to the end."""
        proc = subprocess.Popen(EMULATOR + [BINARY, *args, "-p", native(m.mnt)], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        try:
            # The header comes after the interrupt handler is in place; the
            # rest of the tree is listed at once.
            out = os.read(proc.stdout.fileno(), 1)
            time.sleep(1 if WINE else 0.5)
            self.assertIsNone(proc.poll(), "the search should wait on the hanging listing")
            proc.send_signal(signal.SIGINT)
            sent = time.monotonic()
            reported = None
            while time.monotonic() - sent < 5:
                ready, _, _ = select.select([proc.stdout], [], [], 0.02)
                if not ready:
                    continue
                chunk = os.read(proc.stdout.fileno(), 65536)
                out += chunk
                if reported is None and INTERRUPTED.encode() in out:
                    reported = time.monotonic() - sent
                if not chunk:
                    break
            proc.wait(timeout=5)
            ended = time.monotonic() - sent
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            err = proc.stderr.read().decode()
            proc.stdout.close()
            proc.stderr.close()
        return out.decode(), proc.returncode, err, reported, ended

    # Wine lists a folder whole when it is first read, ending it quietly
    # where a read fails and leaving out entries it cannot look up, so
    # neither fault reaches the program there; the Windows side of both is
    # tested below the system call (listing_windows_test.cpp).
    @unittest.skipIf(WINE, "Wine ends a listing that breaks off as if it were complete")
    def test_a_listing_that_breaks_off_counts_as_unreadable_and_keeps_what_it_read(self):
        with Mirror(self.src, "--break=rota") as m:
            code, out = self.run_cli("o", "-p", native(m.mnt))
            self.assertEqual(code, 0)
            # rota's entries came before its listing broke off: they are
            # searched; rota itself is among those that could not be read.
            self.assertEqual(self.results(out, m.mnt),
                             ["Fotos", "Fotos/Año 2024", "Fotos/lento", "Fotos/lento/dentro", "datos", "datos/rota",
                              "datos/rota/dos", "datos/rota/uno", "fantasma/dentro"])
            self.assertIn("\nAnalizadas : 12 carpetas (1 sin acceso, omitidas)\n", out)
            # Measured, its files read before the break still count.
            code, out = self.run_cli("rota", "-s", "-p", native(m.mnt))
            self.assertEqual(code, 0)
            self.assertIn("  1,010 bytes  %s\n" % native(m.path("datos/rota")), out)

    @unittest.skipIf(WINE, "Wine leaves out of a listing an entry it cannot look up")
    def test_a_folder_gone_when_opened_is_neither_searched_nor_unreadable(self):
        with Mirror(self.src, "--vanish=fantasma") as m:
            code, out = self.run_cli("a", "-p", native(m.mnt))
            self.assertEqual(code, 0)
            # Its parent listed it, so it is found by name, but it is not
            # there to enter.
            self.assertEqual(self.results(out, m.mnt),
                             ["Fotos/Año 2024", "datos", "datos/rota", "fantasma", "viva", "viva/hija"])
            self.assertIn("\nAnalizadas : 11 carpetas\n", out)


if __name__ == "__main__":
    if WINE:
        e2e_util.warm_up_wine()
    unittest.main(argv=UNITTEST_ARGV)
