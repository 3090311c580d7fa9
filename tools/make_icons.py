#!/usr/bin/env python3
"""Draws the game's icon: a red car driving up a snowy road at night, as a scalable SVG and as
PNGs from 16 to 512 pixels, from one list of shapes in a 64-unit square.

The small sizes (32 px and under) leave out the snowflakes, the moon and the road's dashes and
draw the car larger, so that at 16 px it still reads as a car on a road. Standard library only:
the PNGs are drawn here with an anti-aliased polygon filler.

  python3 tools/make_icons.py            writes packaging/icons/
  python3 tools/make_icons.py --check    fails if a committed file differs from what it makes
"""

import math
import pathlib
import struct
import sys
import zlib

from generated import arguments, emit, finish

ROOT = pathlib.Path(__file__).resolve().parent.parent
ICON_ID = "org.lumora.Lumora"
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
SMALL = 32  # this size and under draw the simplified icon
TILE_RADIUS = 12  # corner radius of the rounded tile, in the 64-unit square

SKY = "#1b2a52"
SNOW = "#eef3ff"
SNOW_SHADE = "#c7d3ee"
ROAD = "#5b6070"
DASH = "#f4d35e"
BODY = "#d7263d"
BODY_DARK = "#9e1b2e"
WINDOW = "#9fd3f2"
TYRE = "#1a1a22"
LIGHT = "#ffd23f"
MOON = "#fff4c2"


def circle(cx, cy, r, steps=32):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def rounded_rect(x0, y0, x1, y1, r, steps=8):
    points = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def car(cx, top, width):
    """The car seen from behind, `width` units wide, its roof at `top`: (colour, polygon) pairs."""
    u = width / 28  # the big car is 28 units wide
    x = lambda dx: cx + dx * u  # noqa: E731
    y = lambda dy: top + dy * u  # noqa: E731
    return [
        (TYRE, rect(x(-13), y(15), x(-8), y(21))),
        (TYRE, rect(x(8), y(15), x(13), y(21))),
        (BODY_DARK, [(x(-9), y(0)), (x(9), y(0)), (x(12), y(8)), (x(-12), y(8))]),
        (WINDOW, [(x(-7), y(2)), (x(7), y(2)), (x(9), y(7)), (x(-9), y(7))]),
        (SNOW, [(x(-8.5), y(-1.5)), (x(8.5), y(-1.5)), (x(9), y(0.5)), (x(-9), y(0.5))]),
        (BODY, rounded_rect(x(-14), y(7), x(14), y(17), 2.5 * u, 4)),
        (LIGHT, rect(x(-12), y(10), x(-7.5), y(13))),
        (LIGHT, rect(x(7.5), y(10), x(12), y(13))),
    ]


def shapes(small):
    """The icon's layers, back to front, in the 64-unit square; the tile's shape clips them all."""
    layers = [(SKY, rect(0, 0, 64, 64))]
    if not small:
        layers.append((MOON, circle(49, 13, 6)))
        layers.append((SKY, circle(52, 11, 5)))  # the moon's dark side makes a crescent
        for fx, fy, fr in ((12, 9, 1.3), (24, 16, 1.0), (34, 7, 1.2), (8, 22, 0.9), (40, 20, 0.9), (58, 26, 1.0)):
            layers.append((SNOW, circle(fx, fy, fr, 12)))
    horizon = 28 if small else 31
    layers.append((SNOW_SHADE, [(0, horizon + 3), (20, horizon - 1), (44, horizon), (64, horizon - 3), (64, 64), (0, 64)]))
    layers.append((SNOW, [(0, horizon + 6), (24, horizon + 3), (48, horizon + 4), (64, horizon + 2), (64, 64), (0, 64)]))
    # The road climbs from the bottom edge to the horizon, bending a little to the right.
    if small:
        layers.append((ROAD, [(6, 64), (58, 64), (40, horizon), (30, horizon)]))
        layers += car(32, 35, 30)
    else:
        layers.append((ROAD, [(10, 64), (54, 64), (38, horizon + 2), (33, horizon + 2)]))
        for y0, y1, w0, w1 in ((horizon + 5, horizon + 9, 0.6, 0.9), (horizon + 13, horizon + 19, 1.0, 1.4)):
            c0, c1 = 35.5 - (y0 - horizon) * 0.12, 35.5 - (y1 - horizon) * 0.12
            layers.append((DASH, [(c0 - w0, y0), (c0 + w0, y0), (c1 + w1, y1), (c1 - w1, y1)]))
        layers += car(32, 38, 28)
    return layers


def tile():
    return rounded_rect(0, 0, 64, 64, TILE_RADIUS)


# ---- SVG ----

def svg():
    def points(poly):
        return " ".join(f"{x:.2f},{y:.2f}" for x, y in poly)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">',
             "  <title>Lumora</title>",
             f'  <clipPath id="tile"><rect width="64" height="64" rx="{TILE_RADIUS}"/></clipPath>',
             '  <g clip-path="url(#tile)">']
    for colour, poly in shapes(small=False):
        lines.append(f'    <polygon fill="{colour}" points="{points(poly)}"/>')
    lines += ["  </g>", "</svg>", ""]
    return "\n".join(lines).encode()


# ---- PNG ----

SUBROWS = 4  # samples per pixel row; across a row the coverage is exact


def coverage(poly, size):
    """Each pixel's covered share of `poly` (scaled from 64 units to `size` pixels): a list of rows."""
    scale = size / 64
    pts = [(x * scale, y * scale) for x, y in poly]
    cover = [[0.0] * size for _ in range(size)]
    top = max(0, int(min(y for _, y in pts)))
    bottom = min(size, int(math.ceil(max(y for _, y in pts))))
    edges = list(zip(pts, pts[1:] + pts[:1]))
    for row in range(top, bottom):
        line = cover[row]
        for sub in range(SUBROWS):
            sy = row + (sub + 0.5) / SUBROWS
            xs = sorted(x0 + (sy - y0) * (x1 - x0) / (y1 - y0)
                        for (x0, y0), (x1, y1) in edges if (y0 <= sy) != (y1 <= sy))
            for a, b in zip(xs[::2], xs[1::2]):
                a, b = max(a, 0.0), min(b, float(size))
                if b <= a:
                    continue
                first, last = int(a), min(int(b), size - 1)
                if first == last:
                    line[first] += (b - a) / SUBROWS
                    continue
                line[first] += (first + 1 - a) / SUBROWS
                for px in range(first + 1, last):
                    line[px] += 1 / SUBROWS
                line[last] += (b - last) / SUBROWS
    return cover


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def png(size):
    pixels = [[(0.0, 0.0, 0.0)] * size for _ in range(size)]
    for colour, poly in shapes(small=size <= SMALL):
        c = rgb(colour)
        for y, row in enumerate(coverage(poly, size)):
            line = pixels[y]
            for x, a in enumerate(row):
                if a > 0:
                    a = min(a, 1.0)
                    p = line[x]
                    line[x] = (p[0] + (c[0] - p[0]) * a, p[1] + (c[1] - p[1]) * a, p[2] + (c[2] - p[2]) * a)
    alpha = coverage(tile(), size)
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            r, g, b = pixels[y][x]
            raw += bytes((round(r), round(g), round(b), round(255 * min(alpha[y][x], 1.0))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    args = arguments(__doc__, ROOT / "packaging" / "icons")
    stale = []
    emit(args.out / "scalable" / "apps" / f"{ICON_ID}.svg", svg(), args.check, stale)
    for size in SIZES:
        emit(args.out / f"{size}x{size}" / "apps" / f"{ICON_ID}.png", png(size), args.check, stale)
    return finish("make_icons", stale)


if __name__ == "__main__":
    sys.exit(main())
