#!/usr/bin/env python3
"""The portable draft end to end, on the pages of the demo's Goods report.

vellaro-demo prints the report (12 pages, KQ/51.WMF .. KQ/512.WMF) in a
temporary folder; vellaro then writes the same call with --portable --pdf,
and independent readers check what mail programs rely on:
  - Python's email package (policy default) finds no defect in any header
    or part; headers are clean (MIME-Version 1.0, no empty header, no
    Date, RFC 2047 words for text outside ASCII, lines up to 78);
  - the layout: mixed > related > alternative, typed parts, attachments;
  - every cid: of the HTML resolves to an image/png or image/gif part;
  - every page's PNG decodes at the size drawn, with ink where the page
    has its title;
  - poppler's pdftotext finds the title on every page of the PDF;
  - headless Chromium, with each cid: mapped to its extracted part, shows
    a picture in every page's box (skipped only where Chromium is absent);
  - --pdf without --portable adds one part after the RTF part, no other
    byte; a damaged page still gives a picture and is named; a missing page
    is result 1.

Usage: portable_e2e.py VELLARO_DEMO VELLARO
"""

import email
import email.policy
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

DEMO, VELLARO = sys.argv[1:3]
TITLE = "Report the Goods File"
PAGES = 12
# The demo's A4 page at 80 percent: 8270 x 11530 thousandths of an inch.
SHOWN_W, SHOWN_H = 8270 * 96 // 1000 * 80 // 100, 11530 * 96 // 1000 * 80 // 100
DENSITY = 2
# Host texts are Windows-1252 bytes.
SUBJECT = "Goods report M\xe4rz \x80 (\xfcberarbeitet)".encode("latin-1")
MAIL_TO = b"J\xfcrgen M\xfcller <jm@example.com>, bob@example.com"
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu",
                  "--disable-quic", "--no-first-run",
                  "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]


def call(eml, subject=b"Goods report", mail_to=b"ann@example.com"):
    """The demo's MakeEMLFileSW call, as bytes."""
    args = [eml.encode(), b"12", mail_to, subject, b"0", b"80", b"", b"",
            b"0", b"Goods", b"saved", b"up.gif", b"down.gif", b"Arial", b"2",
            b"0", b"0", b"197", b"197", b"8270", b"11530", b"", b"",
            b"High", b"0", b"A4", b"reports@example.com"]
    quoted = [b"'" + a.replace(b"'", b"''") + b"'" for a in args]
    return b"MakeEMLFileSW(" + b",".join(quoted) + b")"


def vellaro(folder, options, call_text):
    return subprocess.run([VELLARO, *options, "5", call_text], cwd=folder,
                          capture_output=True, timeout=120)


class Demo:
    """The demo's pages and the portable draft of them, made once."""
    folder = None

    @classmethod
    def get(cls):
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix="portable_e2e.")
            subprocess.run([DEMO, "--vellaro", VELLARO,
                            os.path.join(cls.folder, "demo")],
                           check=True, capture_output=True, timeout=120)
            demo = os.path.join(cls.folder, "demo")
            r = vellaro(demo, ["--portable", "--pdf", "--exit-status"],
                        call("portable.eml", SUBJECT, MAIL_TO))
            assert r.returncode == 0, r.stderr
            with open(os.path.join(demo, "portable.eml"), "rb") as f:
                cls.raw = f.read()
            cls.message = email.message_from_bytes(
                cls.raw, policy=email.policy.default)
        return cls


def headers_and_body(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    return head.split(b"\r\n"), body


class PortableDraftTest(unittest.TestCase):
    def setUp(self):
        self.demo = Demo.get()
        self.msg = self.demo.message
        self.work = tempfile.mkdtemp(prefix="portable_case.")
        self.addCleanup(shutil.rmtree, self.work)

    def parts(self, content_type):
        return [p for p in self.msg.walk()
                if p.get_content_type() == content_type]

    def test_headers_and_parts_are_clean(self):
        for part in self.msg.walk():
            self.assertEqual(part.defects, [], part.get_content_type())
            for name, value in part.items():
                self.assertEqual(list(getattr(value, "defects", [])), [],
                                 name)
                self.assertNotEqual(str(value).strip(), "", name)
        self.assertEqual(self.msg["MIME-Version"], "1.0")
        self.assertIsNone(self.msg["Date"])
        self.assertEqual(self.msg["X-Unsent"], "1")
        self.assertEqual(self.msg["X-Priority"], "1")
        self.assertEqual(self.msg["Subject"],
                         SUBJECT.decode("cp1252"))
        self.assertEqual(self.msg["To"].addresses[0].display_name,
                         "J\xfcrgen M\xfcller")
        self.assertEqual(self.msg["To"].addresses[1].addr_spec,
                         "bob@example.com")
        head, _ = headers_and_body(self.demo.raw)
        for line in head:
            self.assertLessEqual(len(line), 78, line)
            line.decode("ascii")  # 8-bit bytes only in encoded words
        for part in self.msg.walk():
            if part["Content-Transfer-Encoding"] == "quoted-printable":
                for line in part.as_bytes().split(b"\n"):
                    self.assertLessEqual(len(line.rstrip(b"\r")), 78)
        for line in self.demo.raw.split(b"\r\n"):
            self.assertLessEqual(len(line), 78, line)

    def test_layout_and_types(self):
        self.assertEqual(self.msg.get_content_type(), "multipart/mixed")
        top = list(self.msg.iter_parts())
        related = top[0]
        self.assertEqual(related.get_content_type(), "multipart/related")
        self.assertEqual(related.get_param("type"), "multipart/alternative")
        inside = list(related.iter_parts())
        alternative = inside[0]
        self.assertEqual([p.get_content_type()
                          for p in alternative.iter_parts()],
                         ["text/plain", "text/html"])
        self.assertEqual([p.get_content_type() for p in inside[1:]],
                         ["image/png"] * PAGES + ["image/gif"] * 2)
        for p in inside[1:]:
            self.assertEqual(p.get_content_disposition(), "inline")
        self.assertEqual([(p.get_content_type(), p.get_filename(),
                           p.get_content_disposition()) for p in top[1:]],
                         [("application/rtf", "Goods.RTF", "attachment"),
                          ("application/pdf", "Goods.pdf", "attachment")])
        plain = alternative.get_body(("plain",)).get_content()
        self.assertIn("12 pages", plain)
        self.assertIn("Goods.RTF", plain)
        self.assertIn("Goods.pdf", plain)

    def html(self):
        return self.msg.get_body(("html",)).get_content()

    def by_content_id(self):
        return {p["Content-ID"].strip("<>"): p for p in self.msg.walk()
                if p["Content-ID"]}

    def test_every_cid_resolves_to_a_picture(self):
        cids = re.findall(r'cid:([^"\'>\s]+)', self.html())
        self.assertEqual(len([c for c in cids if c.isdigit()]), PAGES)
        parts = self.by_content_id()
        for cid in cids:
            self.assertIn(cid, parts)
            self.assertIn(parts[cid].get_content_type(),
                          ("image/png", "image/gif"))

    def test_pages_decode_at_their_size_with_ink(self):
        parts = self.by_content_id()
        sizes = []
        for page in range(1, PAGES + 1):
            data = parts[str(page)].get_content()
            sizes.append(len(data))
            path = os.path.join(self.work, f"{page}.png")
            with open(path, "wb") as f:
                f.write(data)
            with Image.open(path) as image:
                image.load()
                self.assertEqual(image.size,
                                 (SHOWN_W * DENSITY, SHOWN_H * DENSITY))
                grey = image.convert("L")
            w = grey.size[0]
            # The title, bold, from (1000, 1020) of 8270 units across.
            title = grey.crop((1000 * w // 8270, 1000 * w // 8270,
                               2600 * w // 8270, 1260 * w // 8270))
            dark = sum(1 for v in title.getdata() if v < 128)
            self.assertGreater(dark, title.size[0] * title.size[1] // 50,
                               f"page {page}")
        average = sum(sizes) // len(sizes)
        print(f"PNG pages at density {DENSITY}: average {average} bytes, "
              f"largest {max(sizes)}", file=sys.stderr)
        self.assertLess(average, 60_000)

    def test_pdf_has_every_page_and_stays_beside_the_rtf(self):
        pdf = self.parts("application/pdf")[0].get_content()
        path = os.path.join(self.work, "Goods.pdf")
        with open(path, "wb") as f:
            f.write(pdf)
        for page in range(1, PAGES + 1):
            text = subprocess.run(
                ["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                capture_output=True, text=True, check=True).stdout
            self.assertIn(TITLE, text, f"page {page}")
        demo = os.path.join(self.demo.folder, "demo")
        for copy in ("KQ/Goods.PDF", "saved/Goods.PDF"):
            with open(os.path.join(demo, copy), "rb") as f:
                self.assertEqual(f.read(), pdf, copy)

    def test_chromium_shows_a_picture_in_every_page_box(self):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            self.skipTest("Chromium is not installed")
        html = self.html()
        for cid, part in self.by_content_id().items():
            name = f"part-{cid}" + (".png" if "png" in
                                    part.get_content_type() else ".gif")
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(part.get_content())
            html = html.replace(f'"cid:{cid}"', f'"{name}"')
        # Each picture reports whether it was drawn, and at what size.
        html = html.replace("</BODY>", """<script>
window.addEventListener('load', () => {
  for (const img of document.images)
    img.setAttribute('data-drawn', img.complete && img.naturalWidth > 0
        ? img.width + 'x' + img.height : 'no');
});</script></BODY>""")
        page = os.path.join(self.work, "draft.html")
        with open(page, "w", encoding="cp1252") as f:
            f.write(html)
        r = subprocess.run(
            [chromium, *CHROMIUM_FLAGS,
             "--user-data-dir=" + os.path.join(self.work, "profile"),
             "--virtual-time-budget=10000", "--dump-dom",
             "file://" + page], capture_output=True, text=True, timeout=120)
        drawn = re.findall(r'src="part-(\d+)\.png"[^>]*data-drawn="([^"]+)"',
                           r.stdout)
        self.assertEqual(len(drawn), PAGES, r.stderr[-2000:])
        for page_number, size in drawn:
            self.assertEqual(size, f"{SHOWN_W}x{SHOWN_H}", page_number)


class PdfAndFaultsTest(unittest.TestCase):
    def setUp(self):
        self.demo = Demo.get()
        self.work = tempfile.mkdtemp(prefix="portable_faults.")
        self.addCleanup(shutil.rmtree, self.work)
        shutil.copytree(os.path.join(self.demo.folder, "demo", "KQ"),
                        os.path.join(self.work, "KQ"))

    def test_pdf_without_portable_adds_one_part_after_the_rtf(self):
        r = vellaro(self.work, [], call("classic.eml"))
        self.assertEqual(r.returncode, 0)
        r = vellaro(self.work, ["--pdf"], call("pdf.eml"))
        self.assertEqual(r.returncode, 0)
        with open(os.path.join(self.work, "classic.eml"), "rb") as f:
            classic = f.read()
        with open(os.path.join(self.work, "pdf.eml"), "rb") as f:
            with_pdf = f.read()
        # Part by part: the same, but for one more after the RTF part
        # (whose document differs from run to run by its random picture
        # ids, so only its headers are compared).
        delimiter = b"------=_1_\r\n"
        old, new = classic.split(delimiter), with_pdf.split(delimiter)
        rtf = next(i for i, part in enumerate(old)
                   if b'name="Goods.RTF"' in part.split(b"\r\n\r\n")[0])
        self.assertEqual(new[:rtf], old[:rtf])
        self.assertEqual(new[rtf].split(b"\r\n\r\n")[0],
                         old[rtf].split(b"\r\n\r\n")[0])
        self.assertTrue(new[rtf + 1].startswith(
            b"Content-Type: application/pdf;\r\n    name=\"Goods.pdf\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n"
            b"Content-Disposition: attachment;\r\n"
            b"    filename=\"Goods.pdf\"\r\n\r\nJVBERi0"), new[rtf + 1][:300])
        self.assertEqual(new[rtf + 2:], old[rtf + 1:])

    def test_damaged_page_is_drawn_and_named_missing_page_is_result_1(self):
        page3 = os.path.join(self.work, "KQ", "53.WMF")
        with open(page3, "rb") as f:
            data = f.read()
        with open(page3, "wb") as f:
            f.write(data[:len(data) // 2])
        r = vellaro(self.work, ["--portable", "--verbose", "--exit-status"],
                    call("damaged.eml"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stderr.decode(), r"53\.WMF: page picture: .+")
        with open(os.path.join(self.work, "damaged.eml"), "rb") as f:
            msg = email.message_from_bytes(f.read(),
                                           policy=email.policy.default)
        png = [p for p in msg.walk() if p["Content-ID"] == "<3>"][0]
        path = os.path.join(self.work, "3.png")
        with open(path, "wb") as f:
            f.write(png.get_content())
        with Image.open(path) as image:
            self.assertEqual(image.size,
                             (SHOWN_W * DENSITY, SHOWN_H * DENSITY))

        os.remove(os.path.join(self.work, "KQ", "55.WMF"))
        r = vellaro(self.work, ["--portable", "--exit-status"],
                    call("missing.eml"))
        self.assertEqual(r.returncode, 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
