"""The options of the real program: --help, --version, --verbose,
--exit-status, VELLARO_OPTIONS and options it does not know.

Each case runs vellaro in a fresh temporary folder as its current
directory, with no terminal on standard input.
Usage: options_e2e.py <path of vellaro>
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

from command_line_e2e import placeable_metafile

VELLARO = None

CALL = "MakeEMLFileSW('out.eml','%s','','',0,0,'','',1,'','','','','',0,0,4)"


class OptionsTest(unittest.TestCase):
    def run_vellaro(self, args, pages=(), env_options=None, goods=None):
        """Runs vellaro with `args` in a new folder holding KQ/5<p>.WMF for
        each page number in `pages`; returns (completed process, folder)."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        if pages:
            os.makedirs(os.path.join(folder.name, "KQ"))
        for page in pages:
            path = os.path.join(folder.name, "KQ", "5%d.WMF" % page)
            with open(path, "wb") as f:
                f.write(placeable_metafile())
        if goods:
            db = sqlite3.connect(os.path.join(folder.name, "GOODS.db"))
            db.executescript(goods)
            db.close()
        env = dict(os.environ)
        env.pop("VELLARO_OPTIONS", None)
        if env_options is not None:
            env["VELLARO_OPTIONS"] = env_options
        done = subprocess.run(
            [VELLARO, *args], cwd=folder.name, stdin=subprocess.DEVNULL,
            capture_output=True, timeout=60, env=env)
        return done, folder.name

    def test_verbose_exit_status_of_each_outcome(self):
        verbose = ["--verbose", "--exit-status"]
        cases = [
            ("complete", ["5", CALL % 2], (1, 2), 0,
             ["vellaro: wrote out.eml (the message)",
              "vellaro: result 0: the message is complete"]),
            ("missing page", ["5", CALL % 3], (1, 3), 1,
             ["vellaro: KQ/52.WMF: cannot read: File Not Found (2)",
              "vellaro: out.eml: incomplete, it ends at the file that "
              "cannot be read",
              "vellaro: result 1: a file could not be read; the message "
              "ends at that file"]),
            ("page count 0", ["5", CALL % 0], (1,), 2,
             ["vellaro: the page count is 0: nothing to write",
              "vellaro: result 2: nothing was written"]),
            ("message not creatable", ["5", CALL.replace("out.eml", "no/x.eml")
                                       % 1], (1,), 2,
             ["vellaro: no/x.eml: cannot write: File Not Found (2)",
              "vellaro: result 2: nothing was written"]),
            ("empty parentheses", ["5", "MakeEMLFileSW()"], (1,), 3,
             ["vellaro: the call is not understood at column 15: an argument"
              " is missing (at \")\")"]),
            ("two commas", ["5", "MakeEMLFileSW('out.eml',,'1')"], (1,), 3,
             ["vellaro: the call is not understood at column 25: an argument"
              " is missing (at \",'1')\")"]),
            ("double quotes", ["5", 'MakeEMLFileSW("out.eml","1")'], (1,), 3,
             ["vellaro: the call is not understood at column 15: a double "
              "quote starts nothing (texts go in apostrophes) (at "
              "\"\"out.eml\",\"1\")\")"]),
            ("missing parenthesis", ["5", "MakeEMLFileSW('out.eml','1'"],
             (1,), 3,
             ["vellaro: the call is not understood at column 28: the closing"
              " \")\" is missing (at the end)"]),
            ("unclosed text", ["5", "MakeEMLFileSW('out.eml','1)"], (1,), 3,
             ["vellaro: the call is not understood at column 25: the text in"
              " apostrophes is not closed (at \"'1)\")"]),
            ("stray token", ["5", CALL % 1, "x"], (1,), 3,
             ["vellaro: the call is not understood at column 69: more text "
              "after the call (at \"x\")"]),
            ("28 arguments",
             ["5", "MakeEMLFileSW(%s)" % ",".join(["'1'"] * 28)], (1,), 3,
             ["vellaro: the call is not made: MakeEMLFileSW takes 1 to 27 "
              "arguments, not 28"]),
            ("unknown name", ["5", "MakeEMLFile('out.eml','1')"], (1,), 3,
             ["vellaro: the call is not made: MakeEMLFile is not a known "
              "name; the name to call is MakeEMLFileSW"]),
            ("leading minus", ["-5", CALL % 1], (1,), 3,
             ["vellaro: the call is not understood at column 4: more text "
              "after a value (at \"MakeEMLFileSW('out.eml','1','','',0,0,''\")"]),
            ("no call", ["5"], (1,), 3,
             ["vellaro: no call: the command line holds no call of "
              "MakeEMLFileSW after the instance number"]),
            ("a value", ["5", "'x'"], (1,), 3,
             ["vellaro: no call: the command line holds a value, not a call"
              " of MakeEMLFileSW"]),
        ]
        for name, args, pages, status, lines in cases:
            with self.subTest(name):
                done, folder = self.run_vellaro(verbose + args, pages)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.decode().splitlines(), lines)
                self.assertEqual(
                    os.path.exists(os.path.join(folder, "out.eml")),
                    status in (0, 1))

    def test_a_stopped_start_up_run_gives_4(self):
        done, folder = self.run_vellaro(
            ["--exit-status", "5", CALL % 1], (1,),
            goods="CREATE TABLE goods (name TEXT);")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertFalse(os.path.exists(os.path.join(folder, "out.eml")))

    def test_help_version_and_unknown_options_create_nothing(self):
        cases = [
            ("--help", ["--help"], None, 0, b"Usage: vellaro [OPTION]...",
             b""),
            ("-h", ["-h", "5", CALL % 1], None, 0, b"Usage: vellaro", b""),
            ("--version", ["--version"], None, 0, b"vellaro 0.", b""),
            ("unknown", ["--bogus", "5", CALL % 1], None, 2, b"",
             b"vellaro: unrecognized option '--bogus'\n"
             b"Try 'vellaro --help' for more information.\n"),
            ("unknown short", ["-x", "5"], None, 2, b"",
             b"vellaro: unrecognized option '-x'\n"),
            ("unknown in VELLARO_OPTIONS", ["5", CALL % 1], "--bogus", 2, b"",
             b"vellaro: VELLARO_OPTIONS: unrecognized option '--bogus'\n"),
            ("help in VELLARO_OPTIONS", ["5", CALL % 1], "--help", 0,
             b"Usage: vellaro", b""),
        ]
        for name, args, env_options, status, out, err in cases:
            with self.subTest(name):
                done, folder = self.run_vellaro(args, env_options=env_options)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertTrue(done.stdout.startswith(out), done.stdout)
                self.assertTrue(done.stderr.startswith(err), done.stderr)
                self.assertEqual(os.listdir(folder), [])

    def test_the_usage_example_is_a_working_shell_command(self):
        done, _ = self.run_vellaro(["--help"])
        example = [line.strip() for line in done.stdout.decode().splitlines()
                   if line.strip().startswith("vellaro ")][0]
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        os.makedirs(os.path.join(folder.name, "KQ"))
        for page in (1, 2, 3):
            with open(os.path.join(folder.name, "KQ", "5%d.WMF" % page),
                      "wb") as f:
                f.write(placeable_metafile())
        command = example.replace("vellaro ", "'%s' " % VELLARO, 1)
        shell = subprocess.run(["bash", "-c", command],
                               cwd=folder.name, capture_output=True,
                               timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(shell.returncode, 0, shell.stderr)
        self.assertIn(b"result 0", shell.stderr)
        self.assertTrue(
            os.path.exists(os.path.join(folder.name, "report.eml")))

    def test_vellaro_options_come_before_the_command_line(self):
        done, _ = self.run_vellaro(["--exit-status", "5", "MakeEMLFileSW()"],
                                   (1,), env_options=" --verbose\t")
        self.assertEqual(done.returncode, 3)
        self.assertIn(b"not understood", done.stderr)

    def test_without_options_nothing_is_told_and_the_status_is_0(self):
        for args in (["5", CALL % 1], ["5", CALL % 3], ["5", "MakeEMLFileSW()"],
                     ["--", "5", CALL % 1]):
            with self.subTest(" ".join(args)[:30]):
                done, folder = self.run_vellaro(args, (1,))
                self.assertEqual(
                    (done.returncode, done.stdout, done.stderr), (0, b"", b""))


if __name__ == "__main__":
    VELLARO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
