#!/usr/bin/env python3
"""Packs the rendered artwork into the two files that ship in assets/.

    pack-assets.py icon  OUT.ico  16.png 32.png 48.png 64.png 128.png 256.png
    pack-assets.py logo  OUT.png  LOGO-RGBA.png

icon: a Windows icon file with six PNG images in the order given. Header (6 bytes), six
      directory entries (16 bytes each), then the PNG streams whole, one after another.
      Each entry declares 1 plane and 32 bits per pixel; a side of 256 is written as 0.
      Every image is re-encoded as 8-bit RGBA (colour type 6) with IHDR, IDAT and IEND only.

logo: the logo as an 8-bit palette PNG (colour type 3): a PLTE of exactly 256 entries and a
      tRNS of exactly 13 values. Entry 0 is fully transparent, entries 1 to 12 carry rising
      partial alphas for the anti-aliased edges, entries 13 to 255 are opaque.

Python standard library only; the output depends on nothing but the input pixels, so the
same renders always give the same bytes.
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
PALETTE_SIZE = 256
TRANSLUCENT_ENTRIES = 13  # entry 0 (alpha 0) and 12 partial alphas
OPAQUE_ENTRIES = PALETTE_SIZE - TRANSLUCENT_ENTRIES
FAINT_ALPHA = 4  # coverage below this is dropped to the transparent entry
BACKGROUND = (15, 23, 42)  # the dark header and dialogs on which the logo is shown
ALPHA_WEIGHT = 0.02


class PackError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# PNG reading (8-bit grey, RGB, grey+alpha and RGBA, not interlaced: what rsvg-convert writes)


def _chunks(data):
    if data[:8] != PNG_SIGNATURE:
        raise PackError("not a PNG file")
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PackError("truncated chunk %r" % kind)
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PackError("no IEND chunk")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 0xFF
        elif ftype != 0:
            raise PackError("unknown filter type %d" % ftype)
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def read_png_rgba(path):
    """Returns (width, height, RGBA bytes) of an 8-bit PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    ihdr = None
    idat = bytearray()
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if ihdr is None:
        raise PackError("%s: no IHDR" % path)
    width, height, depth, ctype, _comp, _filt, interlace = ihdr
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace != 0:
        raise PackError("%s: unsupported PNG (depth %d, colour type %d, interlace %d)"
                        % (path, depth, ctype, interlace))
    pixels = _unfilter(zlib.decompress(bytes(idat)), width, height, channels)
    if channels == 4:
        return width, height, bytes(pixels)
    rgba = bytearray(width * height * 4)
    for i in range(width * height):
        px = pixels[i * channels:(i + 1) * channels]
        if channels == 1:
            rgba[i * 4:i * 4 + 4] = bytes((px[0], px[0], px[0], 255))
        elif channels == 2:
            rgba[i * 4:i * 4 + 4] = bytes((px[0], px[0], px[0], px[1]))
        else:
            rgba[i * 4:i * 4 + 4] = bytes((px[0], px[1], px[2], 255))
    return width, height, bytes(rgba)


# ---------------------------------------------------------------------------------------------
# PNG writing


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def _filter_rows(pixels, width, height, bpp, strategy):
    """Filters every row; strategy 0-4 uses that filter everywhere, 5 picks per row the
    filter with the smallest sum of absolute byte values (the usual heuristic)."""
    stride = width * bpp
    out = bytearray()
    prev = bytes(stride)
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        candidates = {}
        kinds = range(5) if strategy == 5 else (strategy,)
        for ftype in kinds:
            f = bytearray(stride)
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up = prev[i]
                upleft = prev[i - bpp] if i >= bpp else 0
                if ftype == 0:
                    pred = 0
                elif ftype == 1:
                    pred = left
                elif ftype == 2:
                    pred = up
                elif ftype == 3:
                    pred = (left + up) >> 1
                else:
                    pred = _paeth(left, up, upleft)
                f[i] = (line[i] - pred) & 0xFF
            candidates[ftype] = f
        if strategy == 5:
            ftype = min(candidates, key=lambda k: (sum(b if b < 128 else 256 - b
                                                       for b in candidates[k]), k))
        else:
            ftype = strategy
        out.append(ftype)
        out += candidates[ftype]
        prev = line
    return bytes(out)


def encode_png(width, height, ihdr_tail, pixels, bpp, extra_chunks=()):
    """Smallest of the six filter strategies, compressed at level 9."""
    best = None
    for strategy in range(6):
        stream = zlib.compress(_filter_rows(pixels, width, height, bpp, strategy), 9)
        if best is None or len(stream) < len(best):
            best = stream
    out = bytearray(PNG_SIGNATURE)
    out += _chunk(b"IHDR", struct.pack(">II", width, height) + ihdr_tail)
    for kind, body in extra_chunks:
        out += _chunk(kind, body)
    out += _chunk(b"IDAT", best)
    out += _chunk(b"IEND", b"")
    return bytes(out)


def encode_rgba_png(width, height, rgba):
    # depth 8, colour type 6 (RGBA), deflate, standard filtering, no interlace
    return encode_png(width, height, bytes((8, 6, 0, 0, 0)), rgba, 4)


# ---------------------------------------------------------------------------------------------
# Icon


def pack_icon(out_path, png_paths):
    if len(png_paths) != len(ICON_SIZES):
        raise PackError("the icon needs %d images" % len(ICON_SIZES))
    images = []
    for size, path in zip(ICON_SIZES, png_paths):
        width, height, rgba = read_png_rgba(path)
        if (width, height) != (size, size):
            raise PackError("%s is %dx%d, expected %dx%d" % (path, width, height, size, size))
        images.append((size, encode_rgba_png(width, height, rgba)))

    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(images)
    directory = bytearray()
    for size, png in images:
        side = 0 if size == 256 else size
        # width, height, colour count, reserved, planes, bits per pixel, bytes, offset
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(out_path, "wb") as f:
        f.write(header + bytes(directory) + b"".join(png for _size, png in images))


# ---------------------------------------------------------------------------------------------
# Logo: quantisation to 256 entries, 13 of them translucent
#
# Colours are compared premultiplied (r*a, g*a, b*a, a), where the distance between two
# colours is the error they make once composited over a dark background, which is where the
# logo is shown. The 12 partial-alpha entries and the 243 opaque ones are placed together by
# a few rounds of Lloyd's algorithm over the distinct colours of the render, started from an
# even split of the alpha range and a median cut of the opaque colours.


def _premultiplied(colour):
    r, g, b, a = colour
    return (r * a / 255.0, g * a / 255.0, b * a / 255.0, float(a))


def _distance(p, q):
    """Squared error between two premultiplied colours once composited over BACKGROUND,
    plus a small weight on the alpha difference so that a light edge keeps its true
    transparency where an entry allows it."""
    da = (p[3] - q[3]) / 255.0
    dr = p[0] - q[0] - da * BACKGROUND[0]
    dg = p[1] - q[1] - da * BACKGROUND[1]
    db = p[2] - q[2] - da * BACKGROUND[2]
    return dr * dr + dg * dg + db * db + ALPHA_WEIGHT * (p[3] - q[3]) ** 2


def _median_cut(colours, counts, boxes_wanted):
    """colours: list of (r, g, b); returns up to boxes_wanted weighted mean colours."""
    boxes = [list(range(len(colours)))]
    while len(boxes) < boxes_wanted:
        best, best_key = None, None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(colours[i][c] for i in box) - min(colours[i][c] for i in box)
                     for c in range(3)]
            weight = sum(counts[i] for i in box)
            key = (max(spans) * weight ** 0.5, -index)
            if best_key is None or key > best_key:
                best, best_key = index, key
        if best is None or best_key[0] == 0:
            break
        box = boxes.pop(best)
        spans = [max(colours[i][c] for i in box) - min(colours[i][c] for i in box)
                 for c in range(3)]
        channel = spans.index(max(spans))
        box.sort(key=lambda i: (colours[i][channel], colours[i]))
        total = sum(counts[i] for i in box)
        running, cut = 0, 1
        for position, i in enumerate(box):
            running += counts[i]
            if running * 2 >= total:
                cut = min(max(position + 1, 1), len(box) - 1)
                break
        boxes.insert(best, box[cut:])
        boxes.insert(best, box[:cut])
    means = []
    for box in boxes:
        weight = sum(counts[i] for i in box)
        means.append(tuple(sum(colours[i][c] * counts[i] for i in box) / weight
                           for c in range(3)))
    return means


def _quantise(rgba):
    histogram = {}
    for i in range(0, len(rgba), 4):
        colour = tuple(rgba[i:i + 4])
        if colour[3] < FAINT_ALPHA:
            colour = (0, 0, 0, 0)
        histogram[colour] = histogram.get(colour, 0) + 1
    distinct = sorted(c for c in histogram if c[3] > 0)
    premult = {c: _premultiplied(c) for c in distinct}

    # Starting points. Partial alphas: 12 even steps of the alpha range, each with the mean
    # straight colour of the edge pixels near it (white when there are none).
    translucent = []
    for k in range(1, TRANSLUCENT_ENTRIES):
        alpha = 255.0 * k / TRANSLUCENT_ENTRIES
        near = [c for c in distinct if c[3] < 255 and abs(c[3] - alpha) <= 255.0 / 26]
        weight = sum(histogram[c] for c in near)
        if weight:
            rgb = [sum(c[j] * histogram[c] for c in near) / weight for j in range(3)]
        else:
            rgb = [255.0, 255.0, 255.0]
        translucent.append((rgb[0] * alpha / 255, rgb[1] * alpha / 255,
                            rgb[2] * alpha / 255, alpha))
    solid = [c for c in distinct if c[3] == 255]
    opaque = [tuple(float(v) for v in m) + (255.0,)
              for m in _median_cut([c[:3] for c in solid], [histogram[c] for c in solid],
                                   OPAQUE_ENTRIES)] if solid else []

    transparent = (0.0, 0.0, 0.0, 0.0)
    for _round in range(8):
        centres = [transparent] + translucent + opaque
        sums = [[0.0, 0.0, 0.0, 0.0, 0] for _ in centres]
        opaque_start = TRANSLUCENT_ENTRIES
        for colour in distinct:
            p = premult[colour]
            first = opaque_start if colour[3] == 255 else 0  # opaque pixels stay opaque
            best = min(range(first, len(centres)),
                       key=lambda k: (_distance(p, centres[k]), k))
            s = sums[best]
            n = histogram[colour]
            s[0] += p[0] * n
            s[1] += p[1] * n
            s[2] += p[2] * n
            s[3] += p[3] * n
            s[4] += n
        new_translucent = []
        for k, centre in enumerate(translucent, start=1):
            s = sums[k]
            if s[4]:
                alpha = min(max(s[3] / s[4], 1.0), 254.0)
                new_translucent.append((s[0] / s[4], s[1] / s[4], s[2] / s[4], alpha))
            else:
                new_translucent.append(centre)
        new_opaque = []
        for k, centre in enumerate(opaque, start=TRANSLUCENT_ENTRIES):
            s = sums[k]
            if s[4]:
                new_opaque.append((s[0] / s[4], s[1] / s[4], s[2] / s[4], 255.0))
            else:
                new_opaque.append(centre)
        translucent, opaque = new_translucent, new_opaque

    # Final palette in straight (not premultiplied) 8-bit values. Partial alphas rise with
    # the index and stay distinct; opaque entries are sorted by brightness, unused slots
    # padded with black.
    entries = []
    used_alphas = set()
    for centre in sorted(translucent, key=lambda c: (c[3], c[:3])):
        alpha = int(round(min(max(centre[3], 1.0), 254.0)))
        while alpha in used_alphas and alpha < 254:
            alpha += 1
        used_alphas.add(alpha)
        scale = 255.0 / centre[3]
        entries.append(tuple(min(255, int(round(v * scale))) for v in centre[:3]) + (alpha,))
    opaque_rgb = sorted({tuple(min(255, int(round(v))) for v in c[:3]) for c in opaque},
                        key=lambda c: (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], c))
    while len(opaque_rgb) < OPAQUE_ENTRIES:
        opaque_rgb.append((0, 0, 0))
    palette = [(0, 0, 0, 0)] + entries + [c + (255,) for c in opaque_rgb]
    assert len(palette) == PALETTE_SIZE

    # Map each distinct colour to its nearest final entry.
    finals = [_premultiplied(c) for c in palette]
    candidates = list(range(PALETTE_SIZE))
    index_of = {(0, 0, 0, 0): 0}
    for colour in distinct:
        p = premult[colour]
        if colour[3] == 255:
            pool = candidates[TRANSLUCENT_ENTRIES:]  # opaque pixels stay opaque
        else:
            pool = candidates
        index_of[colour] = min(pool, key=lambda k: (_distance(p, finals[k]), k))
    return palette, index_of


def pack_logo(out_path, rgba_path):
    width, height, rgba = read_png_rgba(rgba_path)
    palette, index_of = _quantise(rgba)
    indices = bytearray(width * height)
    for n, i in enumerate(range(0, len(rgba), 4)):
        colour = tuple(rgba[i:i + 4])
        indices[n] = 0 if colour[3] < FAINT_ALPHA else index_of[colour]
    plte = b"".join(bytes(c[:3]) for c in palette)
    trns = bytes(c[3] for c in palette[:TRANSLUCENT_ENTRIES])
    # depth 8, colour type 3 (palette), deflate, standard filtering, no interlace
    png = encode_png(width, height, bytes((8, 3, 0, 0, 0)), bytes(indices), 1,
                     extra_chunks=((b"PLTE", plte), (b"tRNS", trns)))
    with open(out_path, "wb") as f:
        f.write(png)


def main(argv):
    if len(argv) >= 3 and argv[1] == "icon":
        pack_icon(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == "logo":
        pack_logo(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (PackError, OSError, zlib.error) as error:
        sys.stderr.write("pack-assets: %s\n" % error)
        sys.exit(1)
