#!/usr/bin/env python3
"""Writes the hand-made test PDFs of this directory (run once; the files are checked in).

shapes.pdf  page 1: A4 portrait, black top-left quarter, red bottom-right quarter
            page 2: zero-size MediaBox (a point)
            page 3: 400 x 200 points turned by /Rotate 90, unrotated left half black
tall.pdf    one page of 1 x 14400 points
zero.pdf    two pages without area (100 x 0 and 0.3 x 0.3 points)
"""
import sys


def pdf(pages):
    """pages: list of (mediabox, rotate, content)."""
    objs = []
    kids = []
    n = 3
    for box, rotate, content in pages:
        page_no, content_no = n, n + 1
        n += 2
        kids.append(page_no)
        rot = " /Rotate %d" % rotate if rotate else ""
        objs.append((page_no, "<< /Type /Page /Parent 2 0 R /MediaBox [%s]%s /Contents %d 0 R /Resources << >> >>"
                     % (box, rot, content_no)))
        data = content.encode()
        objs.append((content_no, "<< /Length %d >>\nstream\n%s\nendstream" % (len(data), content)))
    objs.insert(0, (2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), len(kids))))
    objs.insert(0, (1, "<< /Type /Catalog /Pages 2 0 R >>"))
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num, body in objs:
        offsets[num] = len(out)
        out += ("%d 0 obj\n%s\nendobj\n" % (num, body)).encode()
    xref = len(out)
    count = len(objs) + 1
    out += ("xref\n0 %d\n0000000000 65535 f \n" % count).encode()
    for num in range(1, count):
        out += ("%010d 00000 n \n" % offsets[num]).encode()
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)).encode()
    return bytes(out)


shapes = pdf([
    ("0 0 595 842", 0, "0 0 0 rg 0 421 297.5 421 re f 1 0 0 rg 297.5 0 297.5 421 re f"),
    ("5 5 5 5", 0, "0 0 0 rg 0 0 10 10 re f"),
    ("0 0 400 200", 90, "0 0 0 rg 0 0 200 200 re f"),
])
tall = pdf([("0 0 1 14400", 0, "0 0 0 rg 0 0 1 7200 re f")])

with open("shapes.pdf", "wb") as f:
    f.write(shapes)
with open("tall.pdf", "wb") as f:
    f.write(tall)
with open("zero.pdf", "wb") as f:
    f.write(pdf([("0 0 100 0", 0, ""), ("0 0 0.3 0.3", 0, "")]))
