#!/usr/bin/env python3
"""Draws the pictures of the graphics screenshots as 16-colour palette PNGs.

day.png and dusk.png are 640 x 400 scenes in one shared palette; birds.png holds the two
frames of a bird (colour 8, the key colour, around it). Plain Python: zlib writes the PNG.
"""
import math
import struct
import sys
import zlib

# The colours as the engine keeps them: 4 bits a component (0 to 15).
PALETTE4 = [
    (0, 0, 0),  # 0 black
    (2, 3, 7),  # 1 night blue
    (4, 7, 12),  # 2 sky blue
    (9, 12, 15),  # 3 pale sky
    (15, 14, 5),  # 4 sun yellow
    (15, 9, 3),  # 5 orange
    (12, 4, 5),  # 6 dusk red
    (6, 3, 7),  # 7 purple
    (15, 0, 15),  # 8 key colour: never on screen
    (3, 8, 3),  # 9 green
    (2, 5, 2),  # 10 dark green
    (8, 5, 3),  # 11 brown
    (11, 3, 2),  # 12 roof red
    (14, 14, 13),  # 13 white
    (5, 5, 6),  # 14 grey
    (15, 13, 9),  # 15 lamp light
]


def file_component(n):
    """The 8-bit value whose 5-bit file component has n as its top 4 bits, exactly."""
    c5 = 2 * n + (1 if n >= 8 else 0)
    return (c5 * 255 + 15) // 31


PALETTE = [tuple(file_component(c) for c in rgb) for rgb in PALETTE4]
W, H = 640, 400
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def write_png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def gradient(x, y, stops):
    """Ordered dither down a list of (row, colour) stops."""
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        if y0 <= y < y1:
            t = (y - y0) / (y1 - y0)
            return c1 if t * 16 > BAYER[y % 4][x % 4] + 0.5 else c0
    return stops[-1][1]


def scene(sky, sun_colour, sun_at, window, ground):
    px = [0] * (W * H)
    for y in range(H):
        for x in range(W):
            c = gradient(x, y, sky)
            sx, sy = sun_at
            if (x - sx) ** 2 + (y - sy) ** 2 < 34 ** 2:
                c = sun_colour
            far = 250 + 22 * math.sin(x / 70.0) + 10 * math.sin(x / 23.0)
            near = 300 + 18 * math.sin(x / 55.0 + 2.0)
            if y > far:
                c = ground[0]
            if y > near:
                c = ground[1] if (x * 7 + y * 3) % 11 else ground[0]
            px[y * W + x] = c
    # A house: walls, roof, door and a window.
    for y in range(250, 330):
        for x in range(400, 520):
            px[y * W + x] = 13 if ground[0] == 9 else 14
    for y in range(200, 250):
        half = (y - 200) * 80 // 50
        for x in range(460 - half, 460 + half):
            px[y * W + x] = 12
    for y in range(290, 330):
        for x in range(420, 444):
            px[y * W + x] = 11
    for y in range(265, 295):
        for x in range(470, 500):
            px[y * W + x] = window if (x - 470) % 15 and (y - 265) % 15 else 11
    return px


def birds():
    # Two frames of six byte columns each; the leftmost column is key colour, so that a bird
    # moving right one column a step wipes its old place.
    w, h = 96, 16
    px = [8] * (w * h)
    up = ["      ##      ##  ", "     #  #    #  # ", "    #    ####    #",
          "          ##      "]
    down = ["                  ", "          ##      ", "    #    ####    #",
            "     #  #    #  # ", "      ##      ##  "]
    for frame, shape in enumerate((up, down)):
        for r, line in enumerate(shape):
            for c, ch in enumerate(line):
                if ch != "#":
                    continue
                for dy in range(3):
                    for dx in range(2):
                        px[(1 + 3 * r + dy) * w + frame * 48 + 8 + 2 * c + dx] = 0
    return w, h, px


def main(out):
    day = scene([(0, 2), (180, 3), (400, 3)], 4, (120, 90), 3, (9, 10))
    dusk = scene([(0, 1), (90, 7), (170, 6), (240, 5), (400, 5)], 15, (150, 230), 4, (10, 11))
    write_png(f"{out}/day.png", W, H, day)
    write_png(f"{out}/dusk.png", W, H, dusk)
    w, h, px = birds()
    write_png(f"{out}/birds.png", w, h, px)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
