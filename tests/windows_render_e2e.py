#!/usr/bin/env python3
"""vellaro-render.exe under Wine, on the pages of the demo's Goods report.

The Linux vellaro-demo prints the report (12 pages, KQ/51.WMF .. KQ/512.WMF)
into a temporary folder; then the Windows tool, whose pages are drawn by the
system's metafile player:
  - draws every page as PNG at the default 96 dpi, and page 1 at --width
    1588: Pillow decodes each at the expected size, with ink where the
    title is and white paper in the left margin;
  - refuses PDF and SVG with status 1 and a message saying that this build
    does not write them, leaving no file;
  - draws a damaged page up to its damage, with a warning;
  - gives the command line's statuses and messages as on Linux.

Usage:
  windows_render_e2e.py --exe vellaro-render.exe --demo vellaro-demo
                        --vellaro vellaro [--wine wine] [--no-drawing]

--no-drawing skips the cases that draw a page: Wine's experimental WoW64
mode, the one way to run 32-bit programs here without replacing system
packages, cannot make a memory device context for a 32-bit program
(CreateCompatibleDC fails with error 126 there), so nothing can be drawn.

The Wine environment (WINEPREFIX, WINEDLLPATH for 32-bit programs, ...)
comes from the caller.
"""

import argparse
import os
import shutil
import struct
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
# The page of the demo: 8270 x 11530 units at 1000 to the inch.
PAGE_W, PAGE_H = 8270, 11530


def px(units, width):
    """Page units to pixels at a picture `width` pixels wide."""
    return round(units * width / PAGE_W)


def page_has_ink_and_margins(test, png, width, height):
    """Decodes `png` and checks its size, the title's ink and the margin."""
    with Image.open(png) as image:
        image.load()
        test.assertEqual(image.size, (width, height))
        grey = image.convert("L")
    # The title: bold text from (1000, 1020), some 2000 units long.
    title = grey.crop((px(1000, width), px(1000, width),
                       px(2600, width), px(1260, width)))
    dark = sum(1 for v in title.getdata() if v < 128)
    test.assertGreater(dark, title.size[0] * title.size[1] // 50)
    # The left margin is white paper.
    margin = grey.crop((0, 0, px(900, width), height))
    test.assertEqual(margin.getextrema(), (255, 255))


class WindowsRenderE2eTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="windows render ")
        subprocess.run([OPTIONS.demo, "--vellaro", OPTIONS.vellaro,
                        os.path.join(cls.work, "demo")],
                       check=True, capture_output=True, timeout=120)
        shutil.copy(OPTIONS.exe, os.path.join(cls.work, "vellaro-render.exe"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def run_tool(self, *args):
        """Runs the tool in the work folder; paths are relative to it."""
        return subprocess.run(
            [OPTIONS.wine, "vellaro-render.exe", *args], cwd=self.work,
            capture_output=True, text=True, timeout=120)

    def needs_drawing(self):
        if OPTIONS.no_drawing:
            self.skipTest("no drawing under this Wine (--no-drawing)")

    def page(self, number):
        return f"demo/KQ/5{number}.WMF"

    def path(self, name):
        return os.path.join(self.work, name)

    def test_every_page_as_png(self):
        self.needs_drawing()
        for number in range(1, PAGES + 1):
            with self.subTest(page=number):
                r = self.run_tool("-o", f"p{number}.png", self.page(number))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                page_has_ink_and_margins(self, self.path(f"p{number}.png"),
                                         794, 1107)
        r = self.run_tool("--width", "1588", "-o", "large.png", self.page(1))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        page_has_ink_and_margins(self, self.path("large.png"), 1588, 2214)
        print(f"page 1 at 1588 x 2214: {os.path.getsize(self.path('large.png'))}"
              " bytes", file=sys.stderr)

    def test_pdf_and_svg_are_refused(self):
        for name, args in (("all.pdf", [self.page(1), self.page(2)]),
                           ("one.svg", [self.page(1)])):
            with self.subTest(output=name):
                r = self.run_tool("-o", name, *args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertTrue(r.stderr.startswith(
                    f"vellaro-render: {name}: "), r.stderr)
                self.assertIn("not available in this build", r.stderr)
                self.assertFalse(os.path.exists(self.path(name)))

    def test_damaged_page_is_drawn_up_to_the_damage(self):
        self.needs_drawing()
        with open(self.path(self.page(1)), "rb") as f:
            data = bytearray(f.read())
        # The 12th record claims to run far past the end of the file.
        offset = 40
        for _ in range(11):
            offset += 2 * struct.unpack_from("<I", data, offset)[0]
        struct.pack_into("<I", data, offset, 0x7FFFFFF0)
        with open(self.path("damaged.wmf"), "wb") as f:
            f.write(bytes(data))
        r = self.run_tool("-o", "damaged.png", "damaged.wmf")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stderr.startswith(
            "vellaro-render: damaged.wmf: warning: "), r.stderr)
        with Image.open(self.path("damaged.png")) as image:
            self.assertEqual(image.size, (794, 1107))

    def test_command_line_statuses(self):
        with open(self.path("text.wmf"), "w") as f:
            f.write("not a picture\n")
        page = self.page(1)
        # (arguments, status, start of standard error, of standard output)
        cases = [
            (["-o", "kept.png", "missing.wmf"], 1,
             "vellaro-render: missing.wmf: cannot read: no such file", ""),
            (["-o", "kept.png", "text.wmf"], 1,
             "vellaro-render: text.wmf: not a placeable metafile", ""),
            (["-o", "kept.png", page, page], 2, "vellaro-render: a PNG or SVG",
             ""),
            ([page], 2, "vellaro-render: no output file", ""),
            (["--dpi", "4800", "-o", "kept.png", page], 2,
             f"vellaro-render: {page}: the page would be", ""),
            (["--help"], 0, "", "usage: vellaro-render [--width PX | --dpi N]"),
            (["--version"], 0, "", "vellaro-render "),
        ]
        for args, status, err, out in cases:
            with self.subTest(args=args):
                with open(self.path("kept.png"), "w") as f:
                    f.write("earlier")
                r = self.run_tool(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertTrue(r.stderr.startswith(err), r.stderr)
                self.assertTrue(r.stdout.startswith(out), r.stdout)
                with open(self.path("kept.png")) as f:
                    self.assertEqual(f.read(), "earlier")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="vellaro-render.exe")
    parser.add_argument("--demo", required=True, help="Linux vellaro-demo")
    parser.add_argument("--vellaro", required=True, help="Linux vellaro")
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--no-drawing", action="store_true",
                        help="skip the cases that draw a page")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.exe = os.path.abspath(OPTIONS.exe)
    OPTIONS.demo = os.path.abspath(OPTIONS.demo)
    OPTIONS.vellaro = os.path.abspath(OPTIONS.vellaro)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
