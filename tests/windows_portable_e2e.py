#!/usr/bin/env python3
"""vellaro.exe --portable under Wine, on the pages of the demo's Goods report.

The Linux vellaro-demo prints the report (12 pages, KQ/51.WMF .. KQ/512.WMF)
and its GOODS.db into a temporary folder; vellaro.exe then writes the
portable draft of the demo's call there, its pages drawn by the system's
metafile player. Python's email package reads the draft back:
  - every cid: of the HTML names an image/png or image/gif part;
  - every one decodes (Pillow) and is not blank; each page picture is a PNG
    at the size the HTML shows it times the density (2), with ink where
    the page has its title;
  - there is one page picture per page;
  - with --pdf the draft is written all the same, without a PDF part and
    without a word of one in its plain text, and --verbose says in
    vellaro.log that this build makes no PDF.

Usage:
  windows_portable_e2e.py --exe vellaro.exe --demo vellaro-demo
                          --vellaro vellaro [--wine wine]

The Wine environment (WINEPREFIX, WINEDLLPATH for 32-bit programs, ...)
comes from the caller.
"""

import argparse
import email
import email.policy
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

# Debian's Pillow serves /usr/bin/python3, which may not be the python3
# that came first on PATH.
try:
    from PIL import Image
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists(
            "/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

OPTIONS = None  # set from the command line
PAGES = 12
INSTANCE = 5
DENSITY = 2
# The demo's A4 page at 80 percent: 8270 x 11530 thousandths of an inch.
SHOWN_W = 8270 * 96 // 1000 * 80 // 100
SHOWN_H = 11530 * 96 // 1000 * 80 // 100

# The demo's call (examples/vellaro_demo.cc), with names relative to the
# folder the program runs in.
CALL_ARGUMENTS = [
    "report.eml", str(PAGES), "ann@example.com, bob@example.com",
    "Goods report", "0", "80", "", "", "0", "Goods", "saved", "up.gif",
    "down.gif", "Arial", "2", "0", "0", "197", "197", "8270", "11530", "",
    "", "Normal", "0", "A4", "reports@example.com",
]


def call_arguments():
    """The call as the program's arguments: split at single blanks, as Wine
    joins them again."""
    call = "MakeEMLFileSW(" + ",".join(
        "'" + a.replace("'", "''") + "'" for a in CALL_ARGUMENTS) + ")"
    assert "  " not in call and '"' not in call
    return [str(INSTANCE), *call.split(" ")]


class WindowsPortableE2eTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="windows portable ")
        subprocess.run([OPTIONS.demo, "--vellaro", OPTIONS.vellaro,
                        os.path.join(cls.work, "demo")],
                       check=True, capture_output=True, timeout=120)
        shutil.copy(OPTIONS.exe, os.path.join(cls.work, "vellaro.exe"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def run_program(self, *options):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("VELLARO_OPTIONS", None)
        folder = os.path.join(self.work, "demo")
        for name in ("report.eml", "vellaro.log"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        done = subprocess.run(
            [OPTIONS.wine, os.path.join(self.work, "vellaro.exe"), *options,
             *call_arguments()],
            cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
            timeout=300, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(folder, "report.eml"), "rb") as f:
            return email.message_from_binary_file(
                f, policy=email.policy.default)

    def check_draft(self, message):
        parts = {}
        html = None
        for part in message.walk():
            if part.get_content_type() == "text/html":
                html = part.get_content()
            cid = part.get("Content-ID")
            if cid:
                parts[cid.strip().strip("<>")] = part
        self.assertIsNotNone(html, "no HTML body")
        cids = re.findall(r"cid:([^\"'\s>)]+)", html)
        self.assertTrue(cids, "the HTML names no cid:")
        pages = 0
        for cid in cids:
            with self.subTest(cid=cid):
                self.assertIn(cid, parts, "no part has this Content-ID")
                part = parts[cid]
                kind = part.get_content_type()
                self.assertIn(kind, ("image/png", "image/gif"))
                with Image.open(io.BytesIO(part.get_content())) as image:
                    image.load()
                    grey = image.convert("L")
                    size = image.size
                low, high = grey.getextrema()
                self.assertLess(low, high, "a blank picture")
                if kind != "image/png":
                    continue
                pages += 1
                self.assertEqual(size, (SHOWN_W * DENSITY, SHOWN_H * DENSITY))
                # The title, bold, from (1000, 1020) of 8270 units across.
                w = size[0]
                title = grey.crop((1000 * w // 8270, 1000 * w // 8270,
                                   2600 * w // 8270, 1260 * w // 8270))
                dark = sum(1 for v in title.getdata() if v < 128)
                self.assertGreater(dark,
                                   title.size[0] * title.size[1] // 50)
        self.assertEqual(pages, PAGES)

    def test_every_cid_is_a_picture_that_shows(self):
        self.check_draft(self.run_program("--portable"))

    def test_pdf_is_left_out_and_said_so(self):
        message = self.run_program("--portable", "--pdf", "--verbose")
        self.check_draft(message)
        kinds = [part.get_content_type() for part in message.walk()]
        self.assertNotIn("application/pdf", kinds)
        # The plain text tells only what is attached.
        plain = message.get_body(("plain",)).get_content()
        self.assertIn("Goods.RTF", plain)
        self.assertNotIn("PDF", plain)
        with open(os.path.join(self.work, "demo", "vellaro.log"), "rb") as f:
            log = f.read()
        self.assertIn(b"PDF", log)
        self.assertIn(b"not available in this build", log)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="vellaro.exe")
    parser.add_argument("--demo", required=True, help="Linux vellaro-demo")
    parser.add_argument("--vellaro", required=True, help="Linux vellaro")
    parser.add_argument("--wine", default="wine")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.exe = os.path.abspath(OPTIONS.exe)
    OPTIONS.demo = os.path.abspath(OPTIONS.demo)
    OPTIONS.vellaro = os.path.abspath(OPTIONS.vellaro)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
