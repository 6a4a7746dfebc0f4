#!/usr/bin/env python3
"""Writes the toolbar bitmaps and the program icon from their text source.

The images live in resources/images/*.txt as rows of palette letters, so that
changing one is a text edit:

    toolbar16.txt, toolbar32.txt  the toolbar's 20 images (16 x 16 and 32 x 32), in
                                  button order, each after a line "= Name"
    icon.txt                      the program icon at 16, 32 and 48 pixels

Letters (the 16 colours of the bitmaps, in the order of their palette):

    k black      m maroon   r red      g green    l lime     o olive   y yellow
    n navy       b blue     p purple   f fuchsia  t teal     c cyan    d dark grey
    . light grey (the toolbar's background: it becomes the button face)
    w white      _ transparent (icon only)

    make-images.py            writes resources/toolbar.bmp, toolbar32.bmp and lx.ico, and
                              help/toolbar.png (the 16-pixel strip the help's toolbar
                              page shows)
    make-images.py --check    fails (exit 1) when a committed file differs from the source
    make-images.py --png DIR  also writes enlarged PNG previews into DIR
"""
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RES = os.path.join(ROOT, "resources")
SRC = os.path.join(RES, "images")

# Palette order of the bitmaps (their colour table; the toolbar's button colours black,
# dark grey, light grey and white are mapped to the system colours when loaded).
PALETTE = [
    ("k", 0x000000), ("m", 0x800000), ("r", 0xFF0000), ("g", 0x008000),
    ("l", 0x00FF00), ("o", 0x808000), ("y", 0xFFFF00), ("n", 0x000080),
    ("b", 0x0000FF), ("p", 0x800080), ("f", 0xFF00FF), ("t", 0x008080),
    ("c", 0x00FFFF), ("d", 0x808080), (".", 0xC0C0C0), ("w", 0xFFFFFF),
]
INDEX = {letter: i for i, (letter, _) in enumerate(PALETTE)}
RGB = {letter: rgb for letter, rgb in PALETTE}
TRANSPARENT = "_"

# The toolbar's buttons in resource order (separators left out).
TOOLBAR = [
    "Search", "Replace", "Touch", "File Operations",
    "Case Sensitive", "Subdirectories", "Whole Word", "Regular Expression", "ZIP",
    "Ignore Whitespace", "HTML Mode",
    "View Context", "View as HTML", "Copy", "Delete", "Print", "Script", "Options",
    "Help", "About",
]
ICON_SIZES = [16, 32, 48]


class SourceError(Exception):
    pass


def read_images(path):
    """[(name, rows)] in file order; rows are strings of letters."""
    images = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("="):
                images.append((line[1:].strip(), [], number))
                continue
            if not images:
                raise SourceError("%s:%d: a row before the first \"= Name\" line" % (path, number))
            images[-1][1].append((line, number))
    result = []
    for name, rows, number in images:
        for row, row_number in rows:
            bad = [c for c in row if c not in INDEX and c != TRANSPARENT]
            if bad:
                raise SourceError("%s:%d: unknown letter %r in %s" % (path, row_number, bad[0], name))
        result.append((name, [r for r, _ in rows], number))
    return result


def check_square(path, name, rows, number, size, allow_transparent):
    if len(rows) != size or any(len(r) != size for r in rows):
        raise SourceError("%s:%d: %s is not %d x %d" % (path, number, name, size, size))
    if not allow_transparent and any(TRANSPARENT in r for r in rows):
        raise SourceError("%s:%d: %s uses the transparent letter" % (path, number, name))


def toolbar_strip(path, size):
    images = read_images(path)
    names = [name for name, _, _ in images]
    if names != TOOLBAR:
        raise SourceError("%s: the images must be, in this order: %s (found: %s)"
                          % (path, ", ".join(TOOLBAR), ", ".join(names)))
    for name, rows, number in images:
        check_square(path, name, rows, number, size, False)
    # One strip, the images side by side.
    return ["".join(rows[y] for _, rows, _ in images) for y in range(size)]


def bmp4(rows):
    """A 4-bit bottom-up Windows bitmap of the rows, with the 16-colour table."""
    width, height = len(rows[0]), len(rows)
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for x in range(0, width, 2):
            hi = INDEX[row[x]]
            lo = INDEX[row[x + 1]] if x + 1 < width else 0
            line.append((hi << 4) | lo)
        line.extend(b"\0" * (stride - len(line)))
        pixels.extend(line)
    table = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for _, rgb in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 16)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + bytes(pixels)


def icon_images(path):
    images = read_images(path)
    sizes = []
    for name, rows, number in images:
        size = len(rows)
        check_square(path, name, rows, number, size, True)
        sizes.append(size)
    if sorted(sizes) != ICON_SIZES:
        raise SourceError("%s: the icon needs exactly the sizes %s (found %s)" % (path, ICON_SIZES, sizes))
    return sorted((rows for _, rows, _ in images), key=len)


def ico(images):
    """An icon file: per size a 32-bit image with its transparency mask."""
    entries, blobs = [], []
    for rows in images:
        size = len(rows)
        xor = bytearray()
        for row in reversed(rows):
            for c in row:
                if c == TRANSPARENT:
                    xor.extend(b"\0\0\0\0")
                else:
                    rgb = RGB[c]
                    xor.extend(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0xFF))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            line = bytearray(mask_stride)
            for x, c in enumerate(row):
                if c == TRANSPARENT:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask.extend(line)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append(info + bytes(xor) + bytes(mask))
        entries.append(size)
    offset = 6 + 16 * len(images)
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    for size, blob in zip(entries, blobs):
        out.extend(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
        offset += len(blob)
    for blob in blobs:
        out.extend(blob)
    return bytes(out)


def png(rows, scale, background=0xFFFFFF):
    """An enlarged RGB preview (transparent pixels on the background)."""
    raw = bytearray()
    for row in rows:
        line = bytearray()
        for c in row:
            rgb = background if c == TRANSPARENT else RGB[c]
            line.extend(bytes((rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)) * scale)
        for _ in range(scale):
            raw.append(0)
            raw.extend(line)
    width, height = len(rows[0]) * scale, len(rows) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def outputs():
    strip16 = toolbar_strip(os.path.join(SRC, "toolbar16.txt"), 16)
    strip32 = toolbar_strip(os.path.join(SRC, "toolbar32.txt"), 32)
    icons = icon_images(os.path.join(SRC, "icon.txt"))
    files = {
        os.path.join(RES, "toolbar.bmp"): bmp4(strip16),
        os.path.join(RES, "toolbar32.bmp"): bmp4(strip32),
        os.path.join(RES, "lx.ico"): ico(icons),
        os.path.join(ROOT, "help", "toolbar.png"): png(strip16, 1, RGB["."]),
    }
    previews = {"toolbar16.png": png(strip16, 4), "toolbar32.png": png(strip32, 2)}
    for rows in icons:
        previews["icon%d.png" % len(rows)] = png(rows, 4)
    return files, previews


def main(argv):
    try:
        files, previews = outputs()
    except (SourceError, OSError) as e:
        print("make-images: %s" % e, file=sys.stderr)
        return 2
    if "--check" in argv:
        stale = []
        for path, data in files.items():
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(os.path.relpath(path, ROOT))
        if stale:
            print("make-images: not made from resources/images (run scripts/make-images.py): "
                  + ", ".join(stale), file=sys.stderr)
            return 1
        print("make-images: %d files match their source" % len(files))
        return 0
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)
    if "--png" in argv:
        folder = argv[argv.index("--png") + 1]
        os.makedirs(folder, exist_ok=True)
        for name, data in previews.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
