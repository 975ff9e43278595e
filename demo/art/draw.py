#!/usr/bin/env python3
"""Draws the demo's pictures as 16-colour palette PNGs (640 x 400, or smaller sprite sheets).

The pictures in demo/pictures/ were made with this program and are the demo's sources from
then on; run it again only to redraw them:  python3 demo/art/draw.py demo/pictures

Plain Python (zlib writes the PNG). Every palette keeps colour 8 for the key colour: cels and
keyed rectangles treat it as transparent, so the backgrounds never use it.
"""
import math
import random
import struct
import sys
import zlib

W, H = 640, 400
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
KEY = 8


def file_component(n):
    """The 8-bit value whose 5-bit file component has n (0 to 15) as its top 4 bits."""
    c5 = 2 * n + (1 if n >= 8 else 0)
    return (c5 * 255 + 15) // 31


class Picture:
    def __init__(self, palette4, width=W, height=H, fill=0):
        assert len(palette4) == 16
        self.palette = [tuple(file_component(c) for c in rgb) for rgb in palette4]
        self.w, self.h = width, height
        self.px = [fill] * (width * height)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def get(self, x, y):
        return self.px[y * self.w + x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = c

    def dither_rect(self, x0, y0, x1, y1, c0, c1, level):
        """c1 where the ordered dither threshold is below level (0 to 16), else c0."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = c1 if BAYER[y % 4][x % 4] < level else c0

    def gradient(self, y0, y1, stops, x0=0, x1=None):
        """Top to bottom through colour stops, dithered between neighbours."""
        x1 = self.w if x1 is None else x1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1) * (len(stops) - 1)
            i = min(int(t), len(stops) - 2)
            level = int((t - i) * 16 + 0.5)
            for x in range(x0, x1):
                self.px[y * self.w + x] = stops[i + 1] if BAYER[y % 4][x % 4] < level else stops[i]

    def disc(self, cx, cy, r, c, where=None):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and (where is None or where(x, y)):
                    self.put(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(a + 0.5), int(b + 0.5)):
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, thick=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            self.rect(int(x), int(y), int(x) + thick, int(y) + thick, c)

    def ridge(self, y_of_x, c, below=True):
        for x in range(self.w):
            top = int(y_of_x(x))
            for y in range(max(0, top), self.h if below else 0):
                self.px[y * self.w + x] = c

    def save(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        rows = b"".join(b"\0" + bytes(self.px[y * self.w:(y + 1) * self.w]) for y in range(self.h))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 3, 0, 0, 0)))
            f.write(chunk(b"PLTE", b"".join(bytes(c) for c in self.palette)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
            f.write(chunk(b"IEND", b""))


def stars(p, rng, count, colours, y_max, avoid=lambda x, y: False):
    for _ in range(count):
        x, y = rng.randrange(p.w), rng.randrange(y_max)
        if avoid(x, y):
            continue
        c = rng.choice(colours)
        p.put(x, y, c)
        if rng.random() < 0.08:  # a bright one with a cross
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                p.put(x + dx, y + dy, c)


def house(p, x, y, w, h, wall, roof, window, frame, door):
    p.rect(x, y, x + w, y + h, wall)
    p.polygon([(x - 8, y), (x + w // 2, y - h // 2), (x + w + 8, y)], roof)
    for wx in range(x + 12, x + w - 24, 36):
        p.rect(wx, y + 14, wx + 20, y + 34, frame)
        p.rect(wx + 2, y + 16, wx + 18, y + 32, window)
        p.rect(wx + 9, y + 16, wx + 11, y + 32, frame)
    p.rect(x + w - 22, y + h - 34, x + w - 8, y + h, door)


# --- The title: a night sky over the hill with the observatory -------------------------------

TITLE_PALETTE = [
    (0, 0, 1), (1, 1, 4), (2, 2, 7), (4, 3, 9),  # 0-3 night sky, dark to light
    (15, 15, 15), (15, 14, 9), (9, 9, 12),  # 4-6 star colours (cycled by the animation)
    (15, 15, 8),  # 7 moon, the title and the menu's highlight: brighter than the text white
    (15, 0, 15),  # 8 key
    (1, 2, 2), (2, 3, 3),  # 9-10 hills
    (6, 6, 7), (10, 10, 11),  # 11-12 observatory
    (15, 12, 5),  # 13 window light
    (12, 6, 10),  # 14 horizon glow
    (14, 14, 13),  # 15 text white
]


def title():
    rng = random.Random(7)
    p = Picture(TITLE_PALETTE)
    p.gradient(0, 330, [0, 1, 2, 3, 14])
    stars(p, rng, 700, [4, 5, 6, 6, 6], 280)
    # A crescent: the moon's disc without a second disc that overlaps it.
    p.disc(520, 80, 30, 7, where=lambda x, y: (x - 534) ** 2 + (y - 72) ** 2 > 28 ** 2)
    p.ridge(lambda x: 300 + 30 * math.sin(x / 90.0) + 8 * math.sin(x / 17.0), 10)
    p.ridge(lambda x: 340 + 22 * math.sin(x / 60.0 + 1.3), 9)
    # The observatory on the far ridge.
    p.rect(400, 250, 460, 290, 11)
    p.disc(430, 250, 30, 12, where=lambda x, y: y <= 250)
    p.rect(426, 222, 434, 250, 11)  # the dome's slit
    p.rect(412, 262, 422, 274, 13)
    p.rect(440, 262, 450, 274, 13)
    return p


# --- The village at dusk ------------------------------------------------------------------------

VILLAGE_PALETTE = [
    (1, 1, 2),  # 0 outline
    (4, 3, 8), (9, 4, 8), (14, 7, 6), (15, 11, 6),  # 1-4 sky, purple to gold
    (6, 4, 4), (9, 6, 5),  # 5-6 walls
    (7, 2, 2),  # 7 roofs
    (15, 0, 15),  # 8 key
    (15, 13, 6),  # 9 window light (flickers)
    (15, 15, 10),  # 10 lamp glow (flickers)
    (4, 4, 5), (6, 6, 7),  # 11-12 road
    (2, 4, 2),  # 13 hedge
    (10, 9, 8),  # 14 cat
    (15, 15, 13),  # 15 text white
]


def village():
    rng = random.Random(3)
    p = Picture(VILLAGE_PALETTE)
    p.gradient(0, 260, [1, 2, 3, 4])
    p.disc(120, 230, 36, 4)
    # Far roofs in silhouette.
    for x in range(0, W, 46):
        h = rng.randrange(30, 70)
        p.rect(x, 260 - h, x + 40, 300, 5)
        p.polygon([(x - 4, 260 - h), (x + 20, 260 - h - 18), (x + 44, 260 - h)], 7)
    house(p, 40, 190, 170, 110, 6, 7, 9, 0, 5)
    house(p, 300, 180, 210, 120, 6, 7, 9, 0, 5)
    p.rect(0, 300, W, 400, 11)
    for y in range(300, 400, 10):  # cobbles
        off = (y // 10) % 2 * 14
        for x in range(-off, W, 28):
            p.rect(x + 2, y + 2, x + 26, y + 9, 12)
    # The lane up to the hill between the houses, in steps.
    p.polygon([(214, 300), (296, 300), (262, 196), (250, 196)], 12)
    for y in range(206, 300, 12):
        t = (y - 196) / 104.0
        p.rect(int(250 - 36 * t), y, int(262 + 34 * t), y + 2, 11)
    p.rect(0, 280, 30, 300, 13)
    p.rect(520, 270, 640, 300, 13)  # the hedge where the cat sits
    # The lamp post.
    p.rect(238, 170, 244, 300, 0)
    p.rect(230, 150, 252, 172, 0)
    p.rect(233, 153, 249, 169, 10)
    # The cat on the hedge (its tail is an animation: the area right of it stays hedge).
    p.disc(572, 252, 14, 14)
    p.disc(572, 232, 10, 14)
    p.polygon([(564, 226), (566, 214), (571, 224)], 14)
    p.polygon([(574, 224), (579, 214), (581, 226)], 14)
    p.rect(566, 230, 569, 233, 0)
    p.rect(575, 230, 578, 233, 0)
    return p


# --- The shop -------------------------------------------------------------------------------------

SHOP_PALETTE = [
    (1, 1, 1),  # 0 outline
    (5, 3, 2), (7, 4, 3), (9, 6, 4),  # 1-3 wood
    (12, 10, 7),  # 4 plaster
    (3, 9, 12), (12, 3, 4), (4, 11, 5), (15, 11, 3),  # 5-7 jars, 8 is the key: not used
    (11, 4, 12),  # 9 jar
    (15, 12, 4),  # 10 lantern light
    (8, 8, 9),  # 11 owl grey
    (14, 14, 13),  # 12 owl face
    (15, 9, 1),  # 13 owl eyes
    (6, 2, 2),  # 14 counter cloth
    (15, 15, 13),  # 15 text white
]
SHOP_PALETTE[8] = (15, 0, 15)


def shop():
    rng = random.Random(5)
    p = Picture(SHOP_PALETTE)
    p.rect(0, 0, W, 400, 4)
    p.dither_rect(0, 0, W, 60, 4, 3, 6)
    for y in (80, 160, 240):  # shelves with jars
        p.rect(20, y + 50, 360, y + 58, 1)
        for x in range(34, 350, 38):
            c = rng.choice([5, 6, 7, 9])
            hgt = rng.randrange(26, 46)
            p.rect(x, y + 50 - hgt, x + 26, y + 50, c)
            p.rect(x + 4, y + 50 - hgt - 6, x + 22, y + 50 - hgt, 2)
            p.rect(x + 5, y + 50 - hgt + 6, x + 9, y + 44, 12)
    # The counter and the shopkeeper, an owl.
    p.disc(500, 210, 60, 11)
    p.disc(500, 150, 46, 11)
    p.polygon([(462, 112), (470, 88), (484, 110)], 11)
    p.polygon([(516, 110), (530, 88), (538, 112)], 11)
    p.disc(484, 148, 18, 12)
    p.disc(516, 148, 18, 12)
    p.disc(484, 148, 8, 13)
    p.disc(516, 148, 8, 13)
    p.disc(484, 148, 3, 0)
    p.disc(516, 148, 3, 0)
    p.polygon([(494, 166), (506, 166), (500, 180)], 13)
    p.rect(380, 260, 640, 400, 2)
    p.rect(380, 252, 640, 266, 14)
    for x in range(392, 640, 48):
        p.rect(x, 280, x + 36, 390, 1)
    # Lanterns from the ceiling.
    for x in (80, 220, 600):
        p.line(x, 0, x, 40, 0)
        p.rect(x - 12, 40, x + 13, 70, 0)
        p.rect(x - 9, 43, x + 10, 67, 10)
    return p


# --- The hill at night --------------------------------------------------------------------------

HILL_PALETTE = [
    (0, 0, 1), (1, 1, 3), (2, 2, 6), (3, 4, 8),  # 0-3 sky
    (15, 15, 15), (15, 14, 9), (8, 9, 12),  # 4-6 stars
    (2, 4, 3),  # 7 grass
    (15, 0, 15),  # 8 key
    (1, 2, 2),  # 9 dark grass
    (7, 7, 8), (11, 11, 12),  # 10-11 observatory
    (15, 12, 5),  # 12 light
    (5, 3, 2),  # 13 path
    (9, 5, 9),  # 14 haze
    (15, 15, 13),  # 15 text white
]


def hill():
    rng = random.Random(11)
    p = Picture(HILL_PALETTE)
    p.gradient(0, 400, [0, 1, 2, 3, 14, 14])
    stars(p, rng, 900, [4, 5, 6, 6], 260)
    p.ridge(lambda x: 250 + 120 * ((x - 420) / 420.0) ** 2, 7)
    p.ridge(lambda x: 330 + 20 * math.sin(x / 40.0), 9)
    # The observatory: drum, dome, telescope out of the slit, a lit door.
    p.rect(360, 190, 480, 262, 10)
    p.disc(420, 190, 60, 11, where=lambda x, y: y <= 190)
    p.polygon([(414, 132), (426, 132), (470, 90), (462, 84)], 10)
    p.rect(408, 222, 432, 262, 12)
    p.rect(418, 222, 422, 262, 10)
    # The path up the hill.
    for i in range(40):
        t = i / 39.0
        x = 420 + (120 - 420) * t + 60 * math.sin(t * 3.0)
        y = 262 + (400 - 262) * t
        p.rect(int(x - 6 - 30 * t), int(y), int(x + 6 + 30 * t), int(y) + 4, 13)
    return p


# --- The ending -----------------------------------------------------------------------------------

ENDING_PALETTE = [
    (0, 0, 2), (2, 1, 6), (4, 2, 9), (8, 4, 11), (13, 7, 10),  # 0-4 sky to dawn
    (15, 15, 15), (15, 14, 8),  # 5-6 stars
    (1, 2, 3),  # 7 hill
    (15, 0, 15),  # 8 key
    (15, 15, 12),  # 9 the star
    (15, 12, 4),  # 10 lantern
    (0, 0, 1),  # 11 figure
    (6, 8, 12),  # 12 star rays
    (10, 10, 14), (12, 12, 15),  # 13-14 glow
    (15, 15, 13),  # 15 text white
]


def ending():
    rng = random.Random(13)
    p = Picture(ENDING_PALETTE)
    p.gradient(0, 400, [0, 1, 2, 3, 4, 4])
    stars(p, rng, 500, [5, 6, 6], 250)
    # The star back in the sky: a glow and rays.
    p.disc(320, 110, 40, 13)
    p.disc(320, 110, 24, 14)
    for a in range(0, 360, 45):
        r = 70 if a % 90 == 0 else 50
        p.line(320, 110, 320 + r * math.cos(math.radians(a)), 110 + r * math.sin(math.radians(a)),
               12, 2)
    p.disc(320, 110, 12, 9)
    # A hill whose crest stands right of the star, above the text panel (rows 300 on).
    p.ridge(lambda x: 232 + 60 * ((x - 470) / 300.0) ** 2, 7)
    # The figure with the lantern on the crest, against the sky.
    p.rect(464, 198, 476, 232, 11)
    p.disc(470, 190, 8, 11)
    p.line(476, 210, 490, 220, 11, 2)
    p.rect(487, 220, 497, 232, 10)
    return p


# --- Sprites (page 1, below the pictures' copies) --------------------------------------------------

def sprites():
    """Frames on a key-coloured sheet of 640 x 64: the cat's tail in three positions (columns
    0-2, 3-5, 6-8), a firefly glow in two (9-10, 11-12), a shooting star in four (13-20), and
    the lantern (columns 24-26, rows 0-31), drawn in the colours it has on the hill: 0 its
    frame, 12 its light (the hill's palette; the sheet itself is stored in the village's)."""
    p = Picture(VILLAGE_PALETTE, W, 64, KEY)
    for f, bend in enumerate((-6, 0, 6)):
        x0 = f * 24
        for i in range(22):
            t = i / 21.0
            x = x0 + 2 + int(t * 18)
            y = 40 - int(28 * t) + int(bend * math.sin(t * math.pi))
            p.rect(x, y, x + 4, y + 5, 14)
    for f, r in enumerate((3, 6)):
        p.disc(72 + f * 16 + 8, 16, r + 2, 9)
        p.disc(72 + f * 16 + 8, 16, r, 10)
    for f in range(4):
        x0 = 104 + f * 16
        p.line(x0 + 2, 4 + f * 4, x0 + 13, 12 + f * 4, 10, 2)
        p.disc(x0 + 13, 12 + f * 4, 2, 15)
    p.rect(198, 0, 210, 3, 0)  # the handle
    p.rect(196, 3, 212, 6, 0)
    p.rect(194, 6, 214, 30, 0)
    p.rect(197, 9, 211, 27, 12)
    p.rect(203, 9, 205, 27, 0)
    return p


def main(out):
    for name, make in (("title", title), ("village", village), ("shop", shop), ("hill", hill),
                       ("ending", ending), ("sprites", sprites)):
        pic = make()
        assert all(c != KEY for c in pic.px) or name == "sprites", name
        pic.save(f"{out}/{name}.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
