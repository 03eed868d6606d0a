#!/usr/bin/env python3
"""The real program's outputs land whole and only where they are named.

The message, the RTF work file KQ/<instance>.RTF and the RTF copies are
written beside their names and renamed over them once complete: a link
planted at a name (symbolic or hard, before the run or swapped in while it
runs) is replaced and what it points to keeps its bytes; a run killed at any
moment leaves no part of a file under a final name; a message path that
names a file the run reads is refused (result 2) with nothing touched;
concurrent runs of one instance each carry their own complete RTF part; a
GOODS.db that is a link is not opened through it.

Usage: safe_outputs_e2e.py <path of the vellaro executable>
"""

import email
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

VELLARO = None  # set from the command line

CLOSING_LINE = b"\r\n------=_1_--\r\n"
# The outputs of the call made by `args` below.
OUTPUTS = ("out.eml", "KQ/5.RTF", "KQ/Report.RTF", "saved/Report.RTF")


def literal(text):
    return "'" + text.replace("'", "''") + "'"


def call(message, pages=2):
    """MakeEMLFileSW for instance 5: `pages` pages, the RTF document named
    Report with a copy in saved/, pages, arrows and RTF part (mode 0)."""
    args = [message, str(pages), "", "s", "0", "100", "", "", "0", "Report",
            "saved", "", "", "", "0", "0", "0"]
    return "MakeEMLFileSW(" + ",".join(map(literal, args)) + ")"


def some_bytes(size, seed):
    return random.Random(seed).randbytes(size)


class SafeOutputsTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellaro_safe_")
        os.makedirs(self.path("KQ"))
        self.victim = self.path("victim.txt")
        with open(self.victim, "wb") as f:
            f.write(b"the victim's own bytes")
        self.children = []

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                child.kill()
            child.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def put_pages(self, count, size):
        for page in range(1, count + 1):
            with open(self.path("KQ", "5%d.WMF" % page), "wb") as f:
                f.write(some_bytes(size, page))

    def command(self, message="out.eml", pages=2):
        return [VELLARO, "--exit-status", "5", call(message, pages)]

    def run_vellaro(self, message="out.eml", expect=0):
        done = subprocess.run(self.command(message), cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60)
        self.assertEqual(done.returncode, expect, done.stderr[-2000:])
        return done

    def start(self, message="out.eml", pages=2):
        child = subprocess.Popen(self.command(message, pages), cwd=self.dir,
                                 stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.children.append(child)
        return child

    def assert_victim_intact(self):
        with open(self.victim, "rb") as f:
            self.assertEqual(f.read(), b"the victim's own bytes")
        self.assertFalse(os.path.lexists(self.victim + ".new"))

    def assert_whole_rtf(self, data, pages=2):
        self.assertTrue(data.startswith(b"{\\rtf1"), data[:40])
        self.assertTrue(data.endswith(b"\\par }}"), data[-40:])
        self.assertEqual(data.count(b"{\\pict"), pages)

    def rtf_part(self, name):
        """The decoded RTF part of message `name`."""
        data = self.read(name)
        self.assertTrue(data.endswith(CLOSING_LINE), data[-200:])
        msg = email.message_from_bytes(data)
        parts = [p for p in msg.get_payload()[1:]
                 if p.get_filename() == "Report.RTF"]
        self.assertEqual(len(parts), 1)
        return parts[0].get_payload(decode=True)

    def temporaries(self):
        return [os.path.join(root, f) for root, _, files in os.walk(self.dir)
                for f in files if f.startswith(".vellaro-")]

    # --- Links ------------------------------------------------------------

    def test_links_planted_at_each_output_are_replaced(self):
        self.put_pages(2, 3000)
        self.run_vellaro()  # Goods, KQ and saved/ exist from here on
        plant = {
            "symbolic": lambda at: os.symlink(self.victim, at),
            "hard": lambda at: os.link(self.victim, at),
            "dangling": lambda at: os.symlink(self.victim + ".new", at),
        }
        for name in OUTPUTS:
            for kind, make in plant.items():
                with self.subTest(output=name, link=kind):
                    os.remove(self.path(name))
                    make(self.path(name))
                    self.run_vellaro()
                    self.assert_victim_intact()
                    self.assertFalse(os.path.islink(self.path(name)))
                    self.assertNotEqual(os.stat(self.path(name)).st_ino,
                                        os.stat(self.victim).st_ino)
                    self.assert_whole_rtf(self.rtf_part("out.eml"))
        self.assertEqual(self.temporaries(), [])

    def test_links_swapped_in_during_200_runs(self):
        """A racer swaps links to the victim in and out of every output
        name as fast as it can while 200 runs write them."""
        self.put_pages(2, 3000)
        self.run_vellaro()
        racer = subprocess.Popen(
            [sys.executable, "-c",
             "import os, sys\n"
             "victim, names = sys.argv[1], sys.argv[2:]\n"
             "while True:\n"
             "    for name in names:\n"
             "        for target in (victim, victim + '.new'):\n"
             "            try:\n"
             "                os.symlink(target, name + '.swap')\n"
             "                os.replace(name + '.swap', name)\n"
             "            except OSError:\n"
             "                pass\n",
             self.victim] + [self.path(n) for n in OUTPUTS],
            stdin=subprocess.DEVNULL)
        self.children.append(racer)
        try:
            for _ in range(200):
                done = subprocess.run(self.command(), cwd=self.dir,
                                      stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=60)
                # 2 when the racer's links made the message path and
                # another output lead to one file at the start: refused.
                self.assertIn(done.returncode, (0, 2), done.stderr[-2000:])
                self.assert_victim_intact()
        finally:
            racer.kill()
            racer.wait()

    # --- Killed runs -------------------------------------------------------

    def test_runs_killed_at_random_moments_leave_no_part(self):
        self.put_pages(2, 4 << 20)
        started = time.monotonic()
        self.run_vellaro()
        length = time.monotonic() - started
        rng = random.Random(7)
        for attempt in range(20):
            child = self.start()
            time.sleep(rng.uniform(0, length))
            child.kill()
            child.wait()
            with self.subTest(attempt=attempt):
                if os.path.exists(self.path("out.eml")):
                    self.assert_whole_rtf(self.rtf_part("out.eml"))
                for name in OUTPUTS[1:]:
                    self.assert_whole_rtf(self.read(name))
        # The next run is whole and tidies up what the killed ones left.
        self.run_vellaro()
        self.assert_whole_rtf(self.rtf_part("out.eml"))
        self.assertEqual(self.temporaries(), [])

    # --- Inputs are never outputs ------------------------------------------

    def test_message_naming_an_input_or_an_output_is_refused(self):
        self.put_pages(2, 3000)
        self.run_vellaro()
        for name in ("KQ/51.WMF", "KQ\\52.WMF", "GOODS.db", "./GOODS.db",
                     "KQ/5.RTF", "saved/../saved/Report.RTF"):
            with self.subTest(name):
                before = {n: self.read(n) for n in
                          ("KQ/51.WMF", "KQ/52.WMF", "GOODS.db") + OUTPUTS}
                os.remove(self.path("out.eml"))
                self.run_vellaro(name, expect=2)
                self.assertFalse(os.path.exists(self.path("out.eml")))
                for n, data in before.items():
                    if n != "out.eml":
                        self.assertEqual(self.read(n), data, n)
                self.run_vellaro()  # later runs are fine
                self.assert_whole_rtf(self.rtf_part("out.eml"))

    # --- Concurrent runs ---------------------------------------------------

    def test_50_concurrent_runs_of_one_instance(self):
        self.put_pages(2, 100000)
        self.run_vellaro()
        children = [self.start("m%d.eml" % k) for k in range(50)]
        for child in children:
            self.assertEqual(child.wait(timeout=120), 0)
        tags = set()
        for k in range(50):
            with self.subTest(message=k):
                rtf = self.rtf_part("m%d.eml" % k)
                self.assert_whole_rtf(rtf)
                tags.add(rtf[rtf.index(b"\\bliptag"):][:20])
        self.assertGreater(len(tags), 1)  # each run its own document
        self.assertEqual(self.temporaries(), [])

    # --- GOODS.db ----------------------------------------------------------

    def test_goods_db_that_is_a_link_is_not_opened(self):
        elsewhere = self.path("elsewhere.db")
        db = sqlite3.connect(elsewhere)
        db.executescript(
            "CREATE TABLE goods (cus_id INTEGER NOT NULL DEFAULT 0,"
            " goods TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX by_id_goods ON goods (cus_id, goods);")
        db.close()
        with open(elsewhere, "rb") as f:
            original = f.read()
        self.put_pages(1, 300)
        for target in (elsewhere, self.path("missing.db")):
            with self.subTest(target):
                if os.path.lexists(self.path("GOODS.db")):
                    os.remove(self.path("GOODS.db"))
                os.symlink(target, self.path("GOODS.db"))
                done = self.run_vellaro(expect=4)
                self.assertIn(b"== Warning: File Access Error ==\n"
                              b"File (GOODS.db) could not be opened.",
                              done.stderr)
                self.assertFalse(os.path.exists(self.path("out.eml")))
                self.assertFalse(os.path.exists(self.path("missing.db")))
                with open(elsewhere, "rb") as f:
                    self.assertEqual(f.read(), original)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    VELLARO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
