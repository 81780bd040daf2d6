#!/usr/bin/env python3
"""Draws the program's window icon, desktop/data/icon.png (256 x 256, 8-bit RGBA).

A rounded square in the accent colour with a white series line that ends in a
forecast dot. Shapes are antialiased from their distance fields; the output is
byte-for-byte reproducible. Run from anywhere: python3 tools/make_icon.py
"""
import math
import pathlib
import struct
import zlib

SIZE = 256
ACCENT_TOP = (0xFF, 0x5C, 0x93)
ACCENT_BOTTOM = (0xE0, 0x30, 0x6F)
WHITE = (0xFF, 0xFF, 0xFF)

SERIES = [(40, 170), (70, 140), (98, 156), (128, 108), (156, 126), (184, 84)]
FORECAST = [(184, 84), (204, 70), (218, 60)]
LINE_HALF_WIDTH = 9.0
DASH_HALF_WIDTH = 6.0
DOT = (218, 60, 15.0)


def rounded_square_distance(x, y):
    centre, half, radius = SIZE / 2, SIZE / 2 - 8, 52.0
    qx = abs(x - centre) - (half - radius)
    qy = abs(y - centre) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def polyline_distance(x, y, points):
    return min(segment_distance(x, y, points[i], points[i + 1]) for i in range(len(points) - 1))


def coverage(distance):
    return max(0.0, min(1.0, 0.5 - distance))


def over(dst, colour, alpha):
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda c, d: (c * alpha + d * a * (1 - alpha)) / out_a
    return (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out_a)


def pixel(px, py):
    x, y = px + 0.5, py + 0.5
    t = y / SIZE
    background = tuple(ACCENT_TOP[i] + (ACCENT_BOTTOM[i] - ACCENT_TOP[i]) * t for i in range(3))
    value = (0.0, 0.0, 0.0, 0.0)
    value = over(value, background, coverage(rounded_square_distance(x, y)))
    value = over(value, WHITE, coverage(polyline_distance(x, y, SERIES) - LINE_HALF_WIDTH))
    value = over(value, WHITE, 0.6 * coverage(polyline_distance(x, y, FORECAST) - DASH_HALF_WIDTH))
    value = over(value, WHITE, coverage(math.hypot(x - DOT[0], y - DOT[1]) - DOT[2]))
    return bytes(round(c) for c in value[:3]) + bytes([round(value[3] * 255)])


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    rows = [b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    out = pathlib.Path(__file__).resolve().parent.parent / "desktop" / "data" / "icon.png"
    out.write_bytes(png(rows))


if __name__ == "__main__":
    main()
