#!/usr/bin/env python3
"""Draws the program icon (a ring with a tail on a blue disc) into resources/quellis.ico."""
import math
import struct
import sys


def pixel(size, x, y):
    c = (size - 1) / 2.0
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    disc = size * 0.47
    if r > disc + 0.5:
        return (0, 0, 0, 0)
    alpha = int(255 * max(0.0, min(1.0, disc + 0.5 - r)))
    ring_outer, ring_inner = size * 0.30, size * 0.18
    on_ring = ring_inner <= r <= ring_outer
    # the tail of the Q: a short stroke down and to the right
    t = (dx + dy) / math.sqrt(2)
    n = (dx - dy) / math.sqrt(2)
    on_tail = size * 0.12 <= t <= size * 0.42 and abs(n) <= size * 0.06
    if on_ring or on_tail:
        return (255, 255, 255, alpha)
    shade = 1.0 - 0.25 * (y / size)
    return (int(26 * shade), int(115 * shade), int(232 * shade), alpha)


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in
                       (pixel(size, x, y) for x in range(size)))
        rows.append(row)
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * size


def main(path):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/quellis.ico")
