#!/usr/bin/env python3
"""Draws the programs' icons and writes them as .ico files.

Each icon is a rounded square in the product colour with a white arrow (Setup) or a
white power mark (Launcher). Images are written as BMP-in-ICO at the sizes and colour
depths asked for: 4 and 8 bits use a fixed palette, 32 bits carry alpha.

    make_icons.py setup    OUT.ico
    make_icons.py launcher OUT.ico [--accent]
"""
import math
import struct
import sys

BLUE = (0x1f, 0x5f, 0xbf)
TEAL = (0x10, 0x8a, 0x7a)
WHITE = (0xff, 0xff, 0xff)

# 16-colour palette (the classic Windows one) and a 256-colour palette that starts with it.
PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
             (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
             (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
PALETTE256 = PALETTE16 + [BLUE, TEAL] + [(i, i, i) for i in range(0, 256, 1)][:238]


def shape(kind, size, accent):
    """Returns rows of (r, g, b, a) pixels, top row first."""
    fill = TEAL if accent else BLUE
    radius = size * 0.2
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            # Rounded square: inside unless in a corner beyond the radius.
            dx = max(radius - cx, 0, cx - (size - radius))
            dy = max(radius - cy, 0, cy - (size - radius))
            if dx * dx + dy * dy > radius * radius:
                row.append((0, 0, 0, 0))
                continue
            u, v = cx / size, cy / size
            if kind == 'setup':
                # Downward arrow: a shaft and a triangular head.
                mark = (0.42 <= u <= 0.58 and 0.18 <= v <= 0.55) or \
                       (0.55 <= v <= 0.82 and abs(u - 0.5) <= (0.82 - v) * 1.1)
            else:
                # Power mark: an open ring with a bar through the gap.
                r = math.hypot(u - 0.5, v - 0.55)
                ring = 0.22 <= r <= 0.32 and not (v < 0.5 and abs(u - 0.5) < 0.12)
                bar = abs(u - 0.5) <= 0.06 and 0.15 <= v <= 0.55
                mark = ring or bar
            row.append(WHITE + (255,) if mark else fill + (255,))
        pixels.append(row)
    return pixels


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def bmp_image(pixels, bits):
    size = len(pixels)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    body = b''
    palette = {4: PALETTE16, 8: PALETTE256}.get(bits)
    if palette:
        body += b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette)
    for row in reversed(pixels):  # bottom-up
        if bits == 32:
            line = b''.join(struct.pack('BBBB', b, g, r, a) for r, g, b, a in row)
        else:
            idx = [nearest(palette, p[:3]) if p[3] else 0 for p in row]
            if bits == 8:
                line = bytes(idx)
            else:
                line = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, size, 2))
        body += line + b'\0' * (-len(line) % 4)
    for row in reversed(pixels):  # AND mask: 1 where transparent
        bitsrow = 0
        for p in row:
            bitsrow = (bitsrow << 1) | (0 if p[3] else 1)
        line = bitsrow.to_bytes((size + 7) // 8, 'big')
        body += line + b'\0' * (-len(line) % 4)
    return header + body


def write_icon(path, images):
    """images: list of (size, bits, bmp bytes)."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    out += b''.join(data for _, _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    accent = '--accent' in sys.argv[3:]
    if kind == 'setup':
        formats = [(16, 32), (32, 32), (48, 32)]
    else:
        formats = [(16, 4), (32, 4), (16, 8), (32, 8), (48, 8), (16, 32), (32, 32), (48, 32)]
    images = [(s, b, bmp_image(shape(kind, s, accent), b)) for s, b in formats]
    write_icon(path, images)


if __name__ == '__main__':
    main()
