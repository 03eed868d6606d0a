#!/usr/bin/env python3
"""vellaro-render end to end, on the pages of the demo's Goods report.

vellaro-demo prints the report (12 pages, KQ/51.WMF .. KQ/512.WMF) in a
temporary folder; then:
  - the PDF of all pages: poppler's pdftotext finds the title and the
    right page number on every page, in order;
  - PNGs of page 1 at the default 96 dpi, at --width 1588 and at --dpi 192:
    Pillow decodes them at the expected size, as greyscale or a palette,
    with ink where the title is, the header's light grey box where it is,
    and white margins; the large one under 60 KB;
  - an SVG of page 1 parses as SVG;
  - the command line's statuses and messages, a damaged page drawn up to
    its damage with a warning, and OUT left alone when an input is bad.

Usage: render_e2e.py VELLARO_RENDER VELLARO_DEMO VELLARO
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

# Debian's Pillow serves /usr/bin/python3, which may not be the python3
# that came first on PATH.
try:
    from PIL import Image
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists(
            "/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

RENDER, DEMO, VELLARO = sys.argv[1:4]
TITLE = "Report the Goods File"
PAGES = 12
# The page of the demo: 8270 x 11530 units at 1000 to the inch.
PAGE_W, PAGE_H = 8270, 11530


def run(*args, cwd=None):
    return subprocess.run([RENDER, *args], cwd=cwd, capture_output=True,
                          text=True, timeout=120)


class Demo:
    """The demo's pages, printed once for all the tests."""
    folder = None

    @classmethod
    def pages(cls):
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix="render_e2e.")
            subprocess.run([DEMO, "--vellaro", VELLARO,
                            os.path.join(cls.folder, "demo")],
                           check=True, capture_output=True, timeout=120)
        kq = os.path.join(cls.folder, "demo", "KQ")
        return [os.path.join(kq, f"5{i}.WMF") for i in range(1, PAGES + 1)]


def px(units, width):
    """Page units to pixels at a picture `width` pixels wide."""
    return round(units * width / PAGE_W)


class RenderE2eTest(unittest.TestCase):
    def setUp(self):
        self.pages = Demo.pages()
        self.work = tempfile.mkdtemp(prefix="render_e2e_case.")
        self.addCleanup(shutil.rmtree, self.work)

    def out(self, name):
        return os.path.join(self.work, name)

    def test_pdf_of_all_pages_has_the_text_of_each(self):
        pdf = self.out("report.pdf")
        r = run("-o", pdf, *self.pages)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        info = subprocess.run(["pdfinfo", pdf], capture_output=True,
                              text=True, check=True).stdout
        self.assertRegex(info, rf"\nPages: +{PAGES}\n")
        for page in range(1, PAGES + 1):
            text = subprocess.run(
                ["pdftotext", "-f", str(page), "-l", str(page), pdf, "-"],
                capture_output=True, text=True, check=True).stdout
            self.assertIn(TITLE, text, f"page {page}")
            self.assertIn(f"Page {page}", text, f"page {page}")

    def check_page_picture(self, png, width, height):
        with Image.open(png) as image:
            image.load()
            self.assertEqual(image.size, (width, height))
            # Black text, grey lines and antialiasing: never RGB.
            self.assertIn(image.mode, ("1", "L", "P"))
            grey = image.convert("L")
        # The title: bold text from (1000, 1020), some 2000 units long.
        title = grey.crop((px(1000, width), px(1000, width),
                           px(2600, width), px(1260, width)))
        dark = sum(1 for v in title.getdata() if v < 128)
        self.assertGreater(dark, title.size[0] * title.size[1] // 50)
        # The header's light grey box right of the "Goods" heading.
        box = grey.crop((px(4500, width), px(1300, width),
                         px(6500, width), px(1500, width)))
        values = sorted(box.getdata())
        self.assertAlmostEqual(values[len(values) // 2], 0xC0, delta=12)
        # The left margin is white paper.
        margin = grey.crop((0, 0, px(900, width), height))
        self.assertEqual(margin.getextrema(), (255, 255))

    def test_png_sizes_and_ink(self):
        cases = [([], 794, 1107), (["--width", "1588"], 1588, 2214),
                 (["--dpi=192"], 1588, 2214), (["--width=400"], 400, 558)]
        for options, width, height in cases:
            with self.subTest(options=options):
                png = self.out(f"page{width}.png")
                r = run(*options, "-o", png, self.pages[0])
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.check_page_picture(png, width, height)
                size = os.path.getsize(png)
                print(f"page 1 at {width} x {height}: {size} bytes",
                      file=sys.stderr)

    def test_every_page_at_density_2_is_small(self):
        # The portable draft carries these: under 60 KB a page at 1588 wide.
        for number, page in enumerate(self.pages, 1):
            png = self.out(f"p{number}.png")
            r = run("--width", "1588", "-o", png, page)
            self.assertEqual((r.returncode, r.stderr), (0, ""))
            self.assertLess(os.path.getsize(png), 60_000, f"page {number}")

    def test_machine_font_rules_do_not_change_the_page(self):
        # A font configuration that sends the report faces, and the faces
        # that stand in for them, to a wider face, and asks for full
        # hinting and subpixel colours: the page must not change.
        families = ["Arial", "Helvetica", "Liberation Sans",
                    "Times New Roman", "Liberation Serif"]
        rules = "".join(
            f"""<match target="pattern"><test name="family"><string>{f}"""
            """</string></test><edit name="family" mode="assign" """
            """binding="strong"><string>DejaVu Sans Mono</string></edit>"""
            """</match>""" for f in families)
        conf = self.out("fonts.conf")
        with open(conf, "w") as f:
            f.write(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  {rules}
  <match target="font">
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
  </match>
</fontconfig>
""")
        env = dict(os.environ, FONTCONFIG_FILE=conf)
        if shutil.which("fc-match"):
            matched = subprocess.run(["fc-match", "-f", "%{family}", "Arial"],
                                     env=env, capture_output=True, text=True)
            self.assertIn("DejaVu", matched.stdout)
        pictures = []
        for name, environment in (("plain", None), ("aliased", env)):
            png = self.out(f"{name}.png")
            r = subprocess.run([RENDER, "-o", png, self.pages[0]],
                               env=environment, capture_output=True,
                               text=True, timeout=120)
            self.assertEqual((r.returncode, r.stderr), (0, ""))
            with Image.open(png) as image:
                pictures.append(image.convert("RGB").tobytes())
        self.assertTrue(pictures[0] == pictures[1],
                        "the machine's font rules changed the page")

    def test_svg_is_svg(self):
        svg = self.out("page.svg")
        r = run("-o", svg, self.pages[0])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        root = ET.parse(svg).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")

    def test_damaged_page_is_drawn_up_to_the_damage(self):
        with open(self.pages[0], "rb") as f:
            data = bytearray(f.read())
        # The 12th record claims to run far past the end of the file.
        offset = 40
        for _ in range(11):
            offset += 2 * struct.unpack_from("<I", data, offset)[0]
        struct.pack_into("<I", data, offset, 0x7FFFFFF0)
        damaged = self.out("damaged.wmf")
        with open(damaged, "wb") as f:
            f.write(bytes(data))
        png = self.out("damaged.png")
        r = run("-o", png, damaged)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stderr.startswith(
            f"vellaro-render: {damaged}: warning: "), r.stderr)
        with Image.open(png) as image:
            self.assertEqual(image.size, (794, 1107))

    def test_command_line_statuses(self):
        text = self.out("text.wmf")
        with open(text, "w") as f:
            f.write("not a picture\n")
        missing = self.out("missing.wmf")
        kept = self.out("kept.png")
        page = self.pages[0]
        # (arguments, status, start of standard error, of standard output)
        cases = [
            (["-o", kept, missing], 1,
             f"vellaro-render: {missing}: cannot read: no such file", ""),
            (["-o", kept, text], 1,
             f"vellaro-render: {text}: not a placeable metafile", ""),
            (["-o", self.out("a.pdf"), page, missing], 1,
             f"vellaro-render: {missing}: cannot read", ""),
            (["-o", kept, page, page], 2, "vellaro-render: a PNG or SVG", ""),
            (["-o", self.out("a.gif"), page], 2, "vellaro-render: ", ""),
            ([page], 2, "vellaro-render: no output file", ""),
            (["--width", "9", "--dpi", "9", "-o", kept, page], 2,
             "vellaro-render: --width and --dpi", ""),
            (["--dpi", "4800", "-o", kept, page], 2,
             f"vellaro-render: {page}: the page would be", ""),
            (["--help"], 0, "", "usage: vellaro-render [--width PX | --dpi N]"),
            (["--version"], 0, "", "vellaro-render 0.1.0"),
        ]
        for args, status, err, out in cases:
            with self.subTest(args=args):
                with open(kept, "w") as f:
                    f.write("earlier")
                r = run(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertTrue(r.stderr.startswith(err), r.stderr)
                self.assertTrue(r.stdout.startswith(out), r.stdout)
                if status == 2:
                    self.assertIn("usage: vellaro-render", r.stderr)
                with open(kept) as f:
                    self.assertEqual(f.read(), "earlier")
        self.assertFalse(os.path.exists(self.out("a.pdf")))

    def test_unwritable_output_fails(self):
        out = os.path.join(self.work, "no-such-folder", "page.png")
        r = run("-o", out, self.pages[0])
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(
            f"vellaro-render: {out}: cannot write: "), r.stderr)


if __name__ == "__main__":
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        if Demo.folder:
            shutil.rmtree(Demo.folder, ignore_errors=True)
