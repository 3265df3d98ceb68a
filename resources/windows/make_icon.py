#!/usr/bin/env python3
"""Makes vantroo.ico from the golden folder's PNGs (resources/icons): each of
16, 32 and 48 pixels in 32-bit colour with alpha, 256 colours and 16 colours
(the last two with a transparency mask), plus 20 and 24 pixels in 32-bit for
scaled displays. Needs ImageMagick's convert.

    resources/windows/make_icon.py
"""
import pathlib
import struct
import subprocess
import tempfile

here = pathlib.Path(__file__).resolve().parent
icons = here.parent / "icons"


def magick(*args):
    subprocess.run(["convert", *map(str, args)], check=True)


def png_entry(source, size, work):
    """A 32-bit entry: the image as PNG, which every Windows since Vista reads."""
    out = work / f"rgba-{size}.png"
    magick(source, "-resize", f"{size}x{size}", "-define", "png:color-type=6", out)
    return size, 0, 32, out.read_bytes()


def palette_entry(source, size, colours, work):
    """A palette entry: the colours with transparent pixels black, and the mask."""
    bmp = work / f"p{colours}-{size}.bmp"
    magick(source, "-background", "black", "-alpha", "remove", "-alpha", "off",
           "-colors", colours, "-type", "Palette", "-compress", "none", f"BMP3:{bmp}")
    mask = work / f"mask-{size}.gray"
    magick(source, "-alpha", "extract", "-threshold", "50%", "-depth", "8", f"gray:{mask}")
    data = bmp.read_bytes()
    pixels_at = struct.unpack_from("<I", data, 10)[0]
    header = bytearray(data[14:54])
    width, height, _, bits = struct.unpack_from("<iiHH", header, 4)
    assert (width, height) == (size, size), (width, height)
    assert struct.unpack_from("<I", header, 16)[0] == 0, "compressed bitmap"
    used = struct.unpack_from("<I", header, 32)[0] or (1 << bits)
    palette = data[54:54 + 4 * used]
    xor = data[pixels_at:pixels_at + ((width * bits + 31) // 32) * 4 * height]
    opaque = mask.read_bytes()
    row_bytes = ((width + 31) // 32) * 4
    and_mask = bytearray()
    for y in reversed(range(height)):  # bottom-up, as the colour rows
        row = bytearray(row_bytes)
        for x in range(width):
            if opaque[y * width + x] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        and_mask += row
    struct.pack_into("<i", header, 8, height * 2)  # colour rows and mask rows
    struct.pack_into("<I", header, 20, len(xor) + len(and_mask))
    struct.pack_into("<I", header, 32, used)
    return size, used if used < 256 else 0, bits, bytes(header) + palette + xor + bytes(and_mask)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        entries = []
        for size in (16, 20, 24, 32, 48):
            source = icons / f"vantroo-{min(s for s in (16, 32, 48) if s >= size)}.png"
            entries.append(png_entry(source, size, work))
        for colours in (256, 16):
            for size in (16, 32, 48):
                entries.append(palette_entry(icons / f"vantroo-{size}.png", size, colours, work))
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    images = b""
    for size, colours, bits, image in entries:
        directory += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(image), offset + len(images))
        images += image
    (here / "vantroo.ico").write_bytes(directory + images)


if __name__ == "__main__":
    main()
