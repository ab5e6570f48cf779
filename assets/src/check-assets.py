#!/usr/bin/env python3
"""Checks the structure of the files that the launcher carries or the toolbox shows.

    python3 assets/src/check-assets.py [REPOSITORY ROOT]

One line per check ("ok" or "FAIL" with the reason), then "assets: N failed".
Exit code 0 when every check passes, 1 otherwise. Python standard library only.
"""

import os
import re
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
GUIDE_NAME = "LISEZ-MOI-ORVANE-V16.txt"
GUIDE_TITLE = "ORVANE - BOÎTE À OUTILS V16"
GUIDE_PLATFORM = "Windows 10 / 11 - 64 bits - version portable"
GUIDE_HEADINGS = ("INSTALLATION", "CE QUI CHANGE EN V16", "AIDE ET PRÉCAUTIONS",
                  "LIMITATION DE TEST")
GUIDE_MAX_LINE = 100
# Rows of the card grid as they stand on screen, tab by tab; 29 alone at full width.
CARD_ROWS = (("01", "02"), ("03", "04"), ("05", "06"), ("07", "08"), ("09", "10"),
             ("11", "12"), ("13", "14"), ("15", "16"), ("17", "18"), ("19", "20"),
             ("21", "22"), ("23", "24"), ("25", "26"), ("27", "28"), ("29",))
LOGO_SIZE = (482, 189)


class Report:
    def __init__(self):
        self.failed = 0

    def check(self, name, passed, detail=""):
        if passed:
            print("ok   %s" % name)
        else:
            self.failed += 1
            print("FAIL %s%s" % (name, ": " + detail if detail else ""))
        return passed


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


# ---------------------------------------------------------------------------------------------
# PNG structure


def png_chunks(data):
    """Returns the list of (type, body) of a PNG stream, or raises ValueError."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    chunks = []
    pos = 8
    while True:
        if pos + 12 > len(data):
            raise ValueError("truncated before IEND")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ValueError("chunk %s truncated" % kind.decode("latin-1"))
        if struct.unpack(">I", crc_bytes)[0] != zlib.crc32(kind + body) & 0xFFFFFFFF:
            raise ValueError("bad CRC in chunk %s" % kind.decode("latin-1"))
        chunks.append((kind, body))
        pos += 12 + length
        if kind == b"IEND":
            break
    if pos != len(data):
        raise ValueError("%d bytes after IEND" % (len(data) - pos))
    if chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        raise ValueError("first chunk is not a 13-byte IHDR")
    return chunks


def png_header(chunks):
    return struct.unpack(">IIBBBBB", chunks[0][1])


def png_rows_valid(chunks, width, height, bytes_per_pixel):
    """True when the image data inflates to exactly one filter byte plus one row per line."""
    idat = b"".join(body for kind, body in chunks if kind == b"IDAT")
    try:
        raw = zlib.decompress(idat)
    except zlib.error:
        return False
    stride = 1 + width * bytes_per_pixel
    if len(raw) != stride * height:
        return False
    return all(raw[y * stride] <= 4 for y in range(height))


# ---------------------------------------------------------------------------------------------
# Guide


def check_guide(report, assets):
    path = os.path.join(assets, GUIDE_NAME)
    data = read_file(path)
    if not report.check("guide: file present", data is not None, path):
        return
    report.check("guide: UTF-8 byte-order mark", data.startswith(b"\xef\xbb\xbf"))
    report.check("guide: LF line ends only", b"\r" not in data,
                 "%d CR bytes" % data.count(b"\r"))
    try:
        text = data[3:].decode("utf-8") if data.startswith(b"\xef\xbb\xbf") \
            else data.decode("utf-8")
    except UnicodeDecodeError as error:
        report.check("guide: valid UTF-8", False, str(error))
        return
    report.check("guide: valid UTF-8", True)
    report.check("guide: ends with a line break", text.endswith("\n"))
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    report.check("guide: 55 to 65 lines", 55 <= len(lines) <= 65, "%d lines" % len(lines))
    longest = max((len(line) for line in lines), default=0)
    report.check("guide: lines of at most %d characters" % GUIDE_MAX_LINE,
                 longest <= GUIDE_MAX_LINE, "longest is %d" % longest)
    report.check("guide: title on the first line", bool(lines) and lines[0] == GUIDE_TITLE,
                 repr(lines[0]) if lines else "empty")
    report.check("guide: line of '=' under the title",
                 len(lines) > 1 and re.fullmatch(r"=+", lines[1]) is not None
                 and len(lines[1]) >= len(GUIDE_TITLE))
    report.check("guide: platform line", GUIDE_PLATFORM in lines[2:6])
    report.check("guide: release date", any(re.search(r"\b\d{2}/\d{2}/\d{4}\b", line)
                                            for line in lines[2:6]))

    positions = []
    for heading in GUIDE_HEADINGS:
        found = [i for i, line in enumerate(lines) if line.strip() == heading]
        report.check("guide: heading %s" % heading, len(found) == 1,
                     "found %d times" % len(found))
        positions.append(found[0] if found else -1)
    in_order = all(p >= 0 for p in positions) and positions == sorted(positions)
    report.check("guide: headings in order", in_order)
    if not in_order:
        return

    install = lines[positions[0] + 1:positions[1]]
    steps = [m.group(1) for m in (re.match(r"(\d+)\. \S", line) for line in install) if m]
    report.check("guide: four numbered installation steps", steps == ["1", "2", "3", "4"],
                 "steps %s" % ",".join(steps))
    report.check("guide: installation names the archive and the launcher",
                 "ORVANE_V16.zip" in "\n".join(install)
                 and "Orvane-Toolbox-V16.exe" in "\n".join(install))

    changes = lines[positions[1] + 1:positions[2]]
    card = re.compile(r"(?<![\d/])(\d{2})\s{2,}(?=[A-ZÀ-Ý])")
    rows = [card.findall(line) for line in changes]
    rows = [row for row in rows if row]
    numbers = [n for row in rows for n in row]
    expected = ["%02d" % n for n in range(1, 30)]
    report.check("guide: 29 card numbers", sorted(numbers) == expected,
                 "found %s" % ",".join(numbers))
    report.check("guide: cards in two columns as on screen",
                 [tuple(row) for row in rows] == list(CARD_ROWS),
                 "rows %s" % " ".join("/".join(row) for row in rows))

    aid = "\n".join(lines[positions[2] + 1:positions[3]])
    report.check("guide: start-up log folder named",
                 "%LOCALAPPDATA%\\Orvane\\Logs" in aid)
    report.check("guide: test limitation note present",
                 any(line.strip() for line in lines[positions[3] + 1:]))


# ---------------------------------------------------------------------------------------------
# Icon


def check_icon(report, assets):
    path = os.path.join(assets, "Orvane.ico")
    data = read_file(path)
    if not report.check("icon: file present", data is not None, path):
        return
    if not report.check("icon: header", len(data) >= 6
                        and struct.unpack("<HHH", data[:6]) == (0, 1, len(ICON_SIZES)),
                        "reserved, type, count = %r" % (struct.unpack("<HHH", data[:6]),)
                        if len(data) >= 6 else "shorter than 6 bytes"):
        return
    directory_end = 6 + 16 * len(ICON_SIZES)
    if not report.check("icon: directory complete", len(data) >= directory_end):
        return
    expected_offset = directory_end
    for index, size in enumerate(ICON_SIZES):
        entry = struct.unpack("<BBBBHHII", data[6 + 16 * index:22 + 16 * index])
        width, height, colours, reserved, planes, bits, length, offset = entry
        side = 0 if size == 256 else size
        name = "icon: image %d (%d px)" % (index + 1, size)
        report.check(name + " entry size", (width, height) == (side, side),
                     "declares %dx%d" % (width, height))
        report.check(name + " entry 1 plane, 32 bits, no palette, reserved 0",
                     (planes, bits, colours, reserved) == (1, 32, 0, 0),
                     "planes %d, bits %d, colours %d, reserved %d"
                     % (planes, bits, colours, reserved))
        report.check(name + " offset", offset == expected_offset,
                     "at %d, expected %d" % (offset, expected_offset))
        image = data[offset:offset + length]
        expected_offset = offset + length
        if not report.check(name + " inside the file", len(image) == length and length > 0):
            continue
        try:
            chunks = png_chunks(image)
        except ValueError as error:
            report.check(name + " PNG stream", False, str(error))
            continue
        report.check(name + " PNG stream", True)
        w, h, depth, ctype, _comp, _filt, interlace = png_header(chunks)
        report.check(name + " PNG %dx%d" % (size, size), (w, h) == (size, size),
                     "is %dx%d" % (w, h))
        report.check(name + " PNG 8-bit RGBA", (depth, ctype) == (8, 6),
                     "depth %d, colour type %d" % (depth, ctype))
        report.check(name + " PNG image data",
                     interlace == 0 and png_rows_valid(chunks, w, h, 4))
    report.check("icon: images stored one after another to the end",
                 expected_offset == len(data),
                 "images end at %d, file has %d bytes" % (expected_offset, len(data)))


# ---------------------------------------------------------------------------------------------
# Logo


def check_logo(report, assets):
    path = os.path.join(assets, "orvane-logo.png")
    data = read_file(path)
    if not report.check("logo: file present", data is not None, path):
        return
    try:
        chunks = png_chunks(data)
    except ValueError as error:
        report.check("logo: PNG stream", False, str(error))
        return
    report.check("logo: PNG stream", True)
    w, h, depth, ctype, _comp, _filt, interlace = png_header(chunks)
    report.check("logo: %dx%d" % LOGO_SIZE, (w, h) == LOGO_SIZE, "is %dx%d" % (w, h))
    report.check("logo: 8-bit palette colour", (depth, ctype) == (8, 3),
                 "depth %d, colour type %d" % (depth, ctype))
    kinds = [kind for kind, _body in chunks]
    plte = [body for kind, body in chunks if kind == b"PLTE"]
    trns = [body for kind, body in chunks if kind == b"tRNS"]
    report.check("logo: PLTE of 256 entries", len(plte) == 1 and len(plte[0]) == 256 * 3,
                 "%d PLTE chunks, %d bytes" % (len(plte), len(plte[0]) if plte else 0))
    if report.check("logo: tRNS of 13 entries", len(trns) == 1 and len(trns[0]) == 13,
                    "%d tRNS chunks, %d bytes" % (len(trns), len(trns[0]) if trns else 0)):
        alphas = list(trns[0])
        report.check("logo: entry 0 transparent, entries 1-12 partly transparent",
                     alphas[0] == 0 and all(0 < a < 255 for a in alphas[1:]),
                     "alphas %s" % alphas)
    report.check("logo: chunk order IHDR PLTE tRNS IDAT",
                 b"PLTE" in kinds and b"tRNS" in kinds and b"IDAT" in kinds
                 and kinds.index(b"PLTE") < kinds.index(b"tRNS") < kinds.index(b"IDAT"))
    report.check("logo: image data", interlace == 0 and png_rows_valid(chunks, w, h, 1))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(
        os.path.abspath(__file__)), os.pardir, os.pardir)
    assets = os.path.join(root, "assets")
    report = Report()
    check_guide(report, assets)
    check_icon(report, assets)
    check_logo(report, assets)
    print("assets: %d failed" % report.failed)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
