#!/usr/bin/env python3
"""Paints the five pictures of Quorvale and writes them as PNG files.

    python3 assets/paint.py                  # rewrites assets/*.png
    python3 assets/paint.py --out DIR        # writes them elsewhere
    python3 assets/paint.py --preview DIR    # also writes zoomed sheets and map previews

Only Python 3's standard library is used (zlib and struct write the PNGs). The build does not run
this program: the PNG files it wrote are checked in, and the build embeds them as they are. The
output is deterministic, so running it again gives the same bytes.

The pictures:

  BACK1TileSet.png  240 x 120, 6 x 5 cells of 40 x 24: sky, three bands of hills (violet behind
                    green behind pink-brown), two frames of a cloud; cells 27-29 transparent.
  L1TileSet.png     240 x 48, 10 x 2 cells of 24 x 24: brick block, grass-topped orange earth with
                    dark sides and tufts, a bright green bush in four animated pieces; cell 19
                    transparent.
  blueBall.png      32 x 32, a blue ball with an eye (the squid's body and tentacle segments).
  ball.png          32 x 32, a red and white ball with an eye.
  reflect.png       32 x 32, translucent shading drawn unrotated over each ball.

The background cells are cut from one scene: the background map (read from
level/level0_tables.cpp) is laid out cell by cell, each cell contributing the outline of its band
(sky, violet, green, pink-brown) along gently rolling slopes; every band is then shaded by the
depth of a pixel below that band's own ridge, with a light rim on the ridge and light spots
dithered just under it. Each cell of the tile set is the per-pixel majority of all the places where
the map uses it; with the present design every cell comes out the same in all its places (the
program says so on standard error otherwise), so the tiles rebuild the scene without a seam. The foreground cells share one 24 x 24 periodic earth texture
and fixed grass profiles at their edges, so any two of them that the map places together join.
"""

import argparse
import math
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ----------------------------------------------------------------------------------------------
# Pictures and PNG files


class Picture:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            if len(c) == 3:
                c = (c[0], c[1], c[2], 255)
            self.px[y * self.w + x] = tuple(int(v) for v in c)

    def blit(self, src, dx, dy, sx=0, sy=0, w=None, h=None, over=False):
        w = src.w if w is None else w
        h = src.h if h is None else h
        for y in range(h):
            for x in range(w):
                c = src.get(sx + x, sy + y)
                if over:
                    if c[3] == 0:
                        continue
                    if c[3] < 255:
                        c = blend(self.get(dx + x, dy + y), c)
                self.set(dx + x, dy + y, c)

    def scaled(self, k):
        out = Picture(self.w * k, self.h * k)
        for y in range(out.h):
            for x in range(out.w):
                out.px[y * out.w + x] = self.px[(y // k) * self.w + x // k]
        return out


def blend(dst, src):
    a = src[3] / 255.0
    return tuple(int(round(src[i] * a + dst[i] * (1 - a))) for i in range(3)) + (255,)


def png_bytes(pic, fast=False):
    """8-bit RGBA, not interlaced; each row gets the filter that packs it best (or none, fast)."""
    raw = bytearray()
    prev = bytearray(pic.w * 4)
    for y in range(pic.h):
        row = bytearray()
        for x in range(pic.w):
            row.extend(pic.px[y * pic.w + x])
        if fast:
            raw.append(0)
            raw.extend(row)
            prev = row
            continue
        best = None
        for ftype in ((0,) if fast else range(5)):
            f = bytearray([ftype])
            for i in range(len(row)):
                a = row[i - 4] if i >= 4 else 0
                b = prev[i]
                c = prev[i - 4] if i >= 4 else 0
                if ftype == 0:
                    p = 0
                elif ftype == 1:
                    p = a
                elif ftype == 2:
                    p = b
                elif ftype == 3:
                    p = (a + b) // 2
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                f.append((row[i] - p) & 255)
            score = sum(v if v < 128 else 256 - v for v in f[1:])
            if best is None or score < best[0]:
                best = (score, f)
        raw.extend(best[1])
        prev = row

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", pic.w, pic.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def write_png(path, pic, fast=False):
    with open(path, "wb") as f:
        f.write(png_bytes(pic, fast))


def bleed(pic, x0=0, y0=0, w=None, h=None):
    """Gives fully transparent pixels the colour of a nearby visible one (inside the rectangle), so
    that filtering at the edge of a sprite never pulls in black. Alpha is left as it is."""
    w = pic.w if w is None else w
    h = pic.h if h is None else h
    known = {}
    for y in range(h):
        for x in range(w):
            c = pic.get(x0 + x, y0 + y)
            if c[3] > 0:
                known[(x, y)] = c[:3]
    if not known:
        return
    frontier = list(known)
    while frontier:
        nxt = []
        found = {}
        for (x, y) in frontier:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                q = (x + dx, y + dy)
                if 0 <= q[0] < w and 0 <= q[1] < h and q not in known:
                    found.setdefault(q, known[(x, y)])
        for q, c in found.items():
            known[q] = c
            a = pic.get(x0 + q[0], y0 + q[1])[3]
            pic.set(x0 + q[0], y0 + q[1], c + (a,))
            nxt.append(q)
        frontier = nxt


def hash2(x, y, salt=0):
    """A small deterministic integer hash in 0..65535."""
    h = (x * 374761393 + y * 668265263 + salt * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFFFF


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def bayer(x, y):
    """Ordered-dither threshold in [0, 1)."""
    return (BAYER4[y & 3][x & 3] + 0.5) / 16.0


def mix(c1, c2, t):
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(3))


# ----------------------------------------------------------------------------------------------
# Level tables, read from the C++ source so that there is one copy of them


def read_map(name):
    src = open(os.path.join(ROOT, "level", "level0_tables.cpp")).read()
    m = re.search(r"k%sRows\[\] = \{(.*?)\};" % name, src, re.S)
    rows = re.findall(r'"([^"]*)"', m.group(1))

    def val(c):
        if c == ".":
            return 0
        if c.isdigit():
            return int(c)
        if c == "A":
            return -1
        if c == "B":
            return -2
        return ord(c) - ord("a") + 10

    return [[val(c) for c in r] for r in rows]


# ----------------------------------------------------------------------------------------------
# Background: "BACK1TileSet.png"

BW, BH = 40, 24          # background cell
SKY, VIO, GRN, PNK = 0, 1, 2, 3

# Colours: hazy and cool at the back, warmer at the front, all lighter than the foreground.
SKY_C = (139, 196, 240)
BAND = {
    #      dark             base             light            rim
    VIO: ((146, 134, 198), (162, 150, 212), (184, 174, 228), (216, 210, 244)),
    GRN: ((84, 150, 114), (100, 170, 124), (130, 196, 136), (192, 232, 168)),
    PNK: ((166, 108, 104), (186, 128, 120), (208, 156, 140), (240, 200, 178)),
}
SLOPE_K = 0.5  # how much the slopes roll: flatter at the cell corners, steeper in the middle


def slope_curve(x):
    """First filled row of column x in a rising ("/") cell along a gently rolling curve from its
    bottom left to its top right corner (peaks and valleys come out round, long slopes undulate).
    The curve passes half a pixel above both corners: its last two columns would start at row -1,
    which the cell above a slope's upper end supplies (BG_RIM_CORNERS) where the map has one."""
    t = (x + 0.5) / BW
    s = t - SLOPE_K * math.sin(2 * math.pi * t) / (2 * math.pi)
    return math.ceil(BH - 1 - BH * s - 0.5)


def slope_top(x):
    """The same, clipped to the cell. A falling ("\\") cell uses slope_top(39 - x)."""
    return max(0, slope_curve(x))


# Outline of each background cell: ('full', band) or ('up'|'down', front band, band behind).
BG_GEOMETRY = {
    0: ("full", SKY), 1: ("full", SKY), 2: ("full", SKY), 25: ("full", SKY), 26: ("full", SKY),
    3: ("up", VIO, SKY), 4: ("down", VIO, SKY),
    5: ("up", GRN, SKY), 6: ("down", GRN, SKY),
    7: ("full", VIO), 8: ("full", VIO), 11: ("full", VIO), 12: ("full", VIO), 16: ("full", VIO),
    9: ("full", GRN), 10: ("full", GRN), 15: ("full", GRN), 17: ("full", GRN), 20: ("full", GRN),
    13: ("up", GRN, VIO), 14: ("down", GRN, VIO),
    18: ("up", PNK, GRN), 23: ("up", PNK, GRN), 19: ("down", PNK, GRN),
    21: ("full", PNK), 22: ("full", PNK), 24: ("full", PNK),
}
# The cells over the upper end of a slope carry two pixels of that slope's rim in the corner that
# the slope reaches, so that the rim rounds off over the joint: (band, pixels).
BG_RIM_CORNERS = {
    1: (GRN, ((38, 23), (39, 23))), 2: (GRN, ((0, 23), (1, 23))),
    12: (GRN, ((38, 23), (39, 23))), 16: (GRN, ((0, 23), (1, 23))),
    20: (PNK, ((38, 23), (39, 23))), 17: (PNK, ((0, 23), (1, 23))),
}


# Cells where the band behind the slope is shown without light spots: the map puts them both under
# a slope of that band and deep inside it, and plain is what joins best in both places.
PLAIN_BEHIND = (13, 14)


def bg_band_at(cell, x, y):
    g = BG_GEOMETRY[cell]
    if g[0] == "full":
        return g[1]
    top = slope_top(x) if g[0] == "up" else slope_top(BW - 1 - x)
    return g[1] if y >= top else g[2]


def wrap_stamp(x, y, marks, period_w, period_h):
    """True when (x, y) lies on one of the marks [(mx, my, pattern rows)] repeated with the period."""
    for mx, my, rows in marks:
        dy = (y - my) % period_h
        if dy < len(rows):
            dx = (x - mx) % period_w
            if dx < len(rows[dy]) and rows[dy][dx] != " ":
                return rows[dy][dx]
    return None


# Marks in the body of each band, repeated with the cell; "d" darker, "l" lighter.
BG_MARKS = {
    VIO: [(6, 5, ["l"]), (27, 15, ["l"]), (17, 21, ["l"])],
    GRN: [  # far-off trees
        (4, 3, [" l ", "ddd"]), (23, 9, [" l", "dd"]), (33, 18, [" l ", "ddd"]), (13, 16, ["l", "d"]),
    ],
    PNK: [  # scattered shrubs on the near hills
        (3, 4, ["l ", "dd"]), (21, 11, [" l", "ddd"]), (33, 2, ["d"]), (11, 18, ["l", "d"]),
        (29, 20, [" l ", "ddd"]), (16, 7, ["d"]),
    ],
}


def bg_texture(band, x, y):
    m = wrap_stamp(x, y, BG_MARKS.get(band, []), BW, BH)
    return -1 if m == "d" else (1 if m == "l" else 0)


SPOT_LEVELS = [  # depth below the ridge -> share of light pixels (ordered dither)
    (1, 1.0), (4, 1.0), (7, 0.5), (11, 0.25), (16, 0.125),
]


def spot_density(d):
    for limit, p in SPOT_LEVELS:
        if d < limit:
            return p
    return 0.0


def bg_scene(cells_map):
    """Renders the whole background map (wrapping horizontally) as one scene."""
    rows, cols = len(cells_map), len(cells_map[0])
    W, H = cols * BW, rows * BH
    band = [[SKY] * W for _ in range(H)]
    for cy in range(rows):
        for cx in range(cols):
            v = cells_map[cy][cx]
            cell = v - 1 if v > 0 else 0  # clouds are sky in the scene; they are painted apart
            for y in range(BH):
                for x in range(BW):
                    band[cy * BH + y][cx * BW + x] = bg_band_at(cell, x, y)
    # the top of each band (and of everything in front of it) per column
    tops = {}
    for b in (VIO, GRN, PNK):
        t = []
        for X in range(W):
            Y = 0
            while Y < H and band[Y][X] < b:
                Y += 1
            t.append(Y)
        tops[b] = t
    pic = Picture(W, H)
    for Y in range(H):
        for X in range(W):
            b = band[Y][X]
            if b == SKY:
                pic.set(X, Y, SKY_C)
                continue
            dark, base, light, rim = BAND[b]
            t = tops[b]
            d = Y - t[X]
            if d == 0:
                c = rim
            elif bayer(X, Y) < spot_density(d) and not (
                    b == VIO and cells_map[Y // BH][X // BW] - 1 in PLAIN_BEHIND):
                c = light
            else:
                m = bg_texture(b, X, Y) if d >= 10 else 0  # marks keep clear of the lit ridge
                c = dark if m < 0 else (light if m > 0 else base)
            pic.set(X, Y, c)
    for cy in range(rows):
        for cx in range(cols):
            v = cells_map[cy][cx]
            if v > 0 and v - 1 in BG_RIM_CORNERS:
                b, pts = BG_RIM_CORNERS[v - 1]
                for (x, y) in pts:
                    pic.set(cx * BW + x, cy * BH + y, BAND[b][3])
    return pic


def bg_cells_from_scene(cells_map, scene):
    """Each cell of the tile set is the per-pixel majority of all places where the map shows it."""
    rows, cols = len(cells_map), len(cells_map[0])
    votes = {}
    for cy in range(rows):
        for cx in range(cols):
            v = cells_map[cy][cx]
            if v <= 0:
                continue
            cell = v - 1
            tile = votes.setdefault(cell, [dict() for _ in range(BW * BH)])
            for y in range(BH):
                for x in range(BW):
                    c = scene.get(cx * BW + x, cy * BH + y)
                    tile[y * BW + x][c] = tile[y * BW + x].get(c, 0) + 1
    cells = {}
    conflicts = {}
    for cell, tile in votes.items():
        p = Picture(BW, BH)
        n = 0
        for i, counts in enumerate(tile):
            best = max(counts.items(), key=lambda kv: (kv[1], kv[0]))
            p.px[i] = best[0]
            if len(counts) > 1:
                n += 1
        cells[cell] = p
        conflicts[cell] = n
    return cells, conflicts


CLOUD_C = ((255, 255, 255), (238, 245, 253), (214, 229, 246), (190, 212, 238))  # light .. shadow


def cloud_shape(frame):
    """Ellipses (cx, cy, rx, ry) of the two pictures of the cloud, back to front; in the second the
    puffs have drifted and swelled a little, so that the cloud seems to breathe."""
    if frame == 0:
        return [(20.0, 16.5, 16.0, 4.0), (28.5, 12.5, 6.0, 5.0), (12.0, 13.5, 6.5, 4.6),
                (20.5, 10.5, 7.0, 6.5), (32.5, 15.5, 4.0, 3.0), (8.0, 16.0, 4.0, 3.2)]
    return [(20.0, 16.5, 16.5, 4.0), (29.0, 12.0, 6.0, 5.2), (11.5, 13.5, 6.5, 4.8),
            (21.0, 10.0, 7.2, 6.8), (33.0, 15.5, 4.0, 3.0), (7.5, 16.0, 4.2, 3.2)]


def paint_cloud(pic, frame):
    ells = cloud_shape(frame)

    def owner(x, y):
        found = None
        for i, (cx, cy, rx, ry) in enumerate(ells):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                found = i
        return found

    for y in range(BH):
        for x in range(BW):
            i = owner(x, y)
            if i is None:
                continue
            cx, cy, rx, ry = ells[i]
            u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            light = -(0.5 * u + 0.9 * v)
            if owner(x, y + 1) is None or y >= 19:
                c = CLOUD_C[3]                       # flat underside
            elif light > 0.45 or (owner(x, y - 1) is None and light > -0.2):
                c = CLOUD_C[0]
            elif light > -0.4:
                c = CLOUD_C[1]
            else:
                c = CLOUD_C[2]
            pic.set(x, y, c)


def paint_background():
    """The 240 x 120 background tile set."""
    cells_map = read_map("Back1Map")
    scene = bg_scene(cells_map)
    cells, conflicts = bg_cells_from_scene(cells_map, scene)
    uneven = {cell: n for cell, n in conflicts.items() if n}
    if uneven:  # a cell that differs between its places would show a seam somewhere
        print("paint.py: background cells that differ between their places (pixels): %s" % uneven, file=sys.stderr)
    sheet = Picture(240, 120)
    for k in range(30):
        x0, y0 = (k % 6) * BW, (k // 6) * BH
        if k in (25, 26):
            tile = Picture(BW, BH, SKY_C + (255,))
            paint_cloud(tile, k - 25)
        elif k in cells:
            tile = cells[k]
        elif k < 27:
            raise SystemExit("background cell %d is not used by the map" % k)
        else:
            continue  # 27 to 29 stay fully transparent
        sheet.blit(tile, x0, y0)
    return sheet


# ----------------------------------------------------------------------------------------------
# Foreground: "L1TileSet.png"

FW = 24  # foreground cell, 24 x 24

EARTH = {
    "K": (86, 38, 22),     # outline of the dark sides
    "k": (128, 60, 28),
    "d": (170, 88, 38),
    ".": (206, 118, 50),
    "l": (230, 150, 74),
    "h": (246, 188, 112),
    "x": (142, 100, 70),   # stone, dark
    "S": (196, 156, 110),  # stone
    "s": (232, 206, 160),  # stone, light
    "e": (150, 74, 32),    # shadow under the grass
}
GRASS = {
    "o": (30, 96, 38),     # outline
    "n": (52, 140, 44),
    "m": (86, 180, 54),
    "g": (140, 214, 76),
    "G": (198, 240, 118),
}

# The earth shared by every earth cell, periodic with the cell so that any two cells join.
EARTH_BASE = [
    "........................",
    "..........d.............",
    "....l..............l....",
    "...lld.........d........",
    "....d...................",
    ".................d......",
    "........d........dd.....",
    "..l.....................",
    "............l...........",
    "...........lld.....d....",
    "............d...........",
    "......d.................",
    "....................l...",
    "..d.................d...",
    "..dd.......l............",
    "...........d......l.....",
    ".................lld....",
    "......l...........d.....",
    ".....lld................",
    "......d.......d.........",
    "..........d.............",
    ".l.................l....",
    "...................d....",
    "........................",
]

# What each of the five earth cells (5 to 9) adds inside its edges (' ' keeps the earth).
EARTH_EXTRA = {
    5: [(12, 4, ["sS", "Sx"]), (7, 13, ["k", " k", " k"])],
    6: [],
    7: [(15, 10, [" sS ", "sSSx", "SSxx", " xx "])],
    8: [(10, 3, [" s", "sSx", " x"]), (13, 19, ["sS", "Sx"]), (15, 11, ["k", "k", " k", " k", "k"])],
    9: [(8, 11, ["s     s", "sSSSSSx", "x     x"])],
}


def earth_cell(variant=6):
    pic = Picture(FW, FW)
    for y in range(FW):
        for x in range(FW):
            pic.set(x, y, EARTH[EARTH_BASE[y][x]])
    for (ox, oy, rows) in EARTH_EXTRA.get(variant, []):
        # plain earth around the feature (the earth's own marks all lie off the cell's edges)
        for y in range(oy - 1, oy + len(rows) + 1):
            for x in range(ox - 1, ox + max(len(r) for r in rows) + 1):
                pic.set(x, y, EARTH["."])
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != " ":
                    pic.set(ox + dx, oy + dy, EARTH[ch])
    return pic


SIDE_SHADE = (0.62, 0.74, 0.88)  # multipliers of the three columns inside a dark side's outline


def dark_side(pic, right, top=0, bottom=FW):
    """Shades the left or right side of an earth cell from row `top`: an outline and three columns
    of shadow over the earth, so the earth's texture carries on into the shade."""
    for y in range(top, bottom):
        for i in range(4):
            x = FW - 1 - i if right else i
            c = pic.get(x, y)
            if i == 0:
                pic.set(x, y, EARTH["K"])
            else:
                f = SIDE_SHADE[i - 1]
                pic.set(x, y, (c[0] * f, c[1] * (f * 0.92), c[2] * (f * 0.85)))


def grass_layer(pic, top, bottom, blades=(), open_left=False, open_right=False, flip=False):
    """Paints grass over the cell: column x holds grass from row top[x] to row bottom[x] (None for
    none), with an outline on its lower edge (and on an open side), a light top, blades standing on
    it (x, height) and a line of shadow on the earth below. Beyond a side that is not open the
    grass is taken to go on as in the edge column. With flip, everything is mirrored left to right
    (the lists and the open sides are given as for the unmirrored cell)."""
    def is_grass(x, y):
        if x < 0:
            if open_left:
                return False
            x = 0
        if x >= FW:
            if open_right:
                return False
            x = FW - 1
        t, b = top[x], bottom[x]
        return t is not None and t <= y <= b

    def put(x, y, c):
        pic.set(FW - 1 - x if flip else x, y, c)

    for x in range(FW):
        t, b = top[x], bottom[x]
        if t is None:
            continue
        for y in range(t, b + 1):
            d = y - t
            if not is_grass(x, y + 1) or not is_grass(x - 1, y) or not is_grass(x + 1, y):
                c = GRASS["o"] if (is_grass(x, y - 1) or d > 1) else GRASS["n"]
            elif not is_grass(x, y + 2):
                c = GRASS["n"]
            elif d == 0:
                c = GRASS["g"] if 2 <= x <= FW - 3 and hash2(x, y, 5) % 5 == 0 else GRASS["G"]
            elif d == 1:
                c = GRASS["g"]
            elif d == 2:
                c = GRASS["g"] if (x + y) % 2 == 0 else GRASS["m"]
            else:
                c = GRASS["m"]
            put(x, y, c)
        if b + 1 < FW:  # the grass's shadow on the earth (or on the dark side) below it
            xx = FW - 1 - x if flip else x
            c = pic.get(xx, b + 1)
            if c[3] == 255:
                pic.set(xx, b + 1, (c[0] * 0.72, c[1] * 0.64, c[2] * 0.62))
    for (x, h) in blades:
        for k in range(1, h + 1):
            put(x, top[x] - k, GRASS["G"] if k == h else GRASS["g"])


def grass_profile(drips, base_bottom=6):
    """Bottom row per column of a grass top: `base_bottom` with rounded drips (x, width, depth)."""
    bottom = [base_bottom] * FW
    for (x0, w, depth) in drips:
        for i in range(w):
            edge = min(i, w - 1 - i)
            d = depth if edge >= 1 or w <= 2 else max(1, depth - 1)
            bottom[x0 + i] = max(bottom[x0 + i], base_bottom + d)
    return bottom


GRASS_TOP = 2
GRASS_A = dict(drips=[(4, 4, 2), (12, 3, 1), (16, 5, 3)], blades=[(3, 2), (4, 1), (9, 1), (12, 2), (13, 1), (18, 1), (20, 2)])
GRASS_B = dict(drips=[(2, 3, 1), (8, 5, 3), (17, 3, 2)], blades=[(2, 1), (6, 2), (7, 1), (11, 1), (15, 2), (16, 1), (21, 1)])


def grass_cell(style, earth_variant=6):
    pic = earth_cell(earth_variant)
    for y in range(GRASS_TOP):
        for x in range(FW):
            pic.set(x, y, (0, 0, 0, 0))
    top = [GRASS_TOP] * FW
    grass_layer(pic, top, grass_profile(style["drips"]), style["blades"])
    return pic


def corner_cell(right):
    """The top corner of a block: grass top rounding over the corner and hanging down the side,
    and the dark side below it (the left side, or the right side with right=True)."""
    pic = earth_cell(6)
    style = GRASS_B if right else GRASS_A
    dark_side(pic, right)
    # columns counted from the open side: the grass rounds off and hangs down the side
    top = [GRASS_TOP] * FW
    bottom = grass_profile([d for d in style["drips"] if d[0] >= 6])
    for i, (t, b) in enumerate([(4, 11), (3, 10), (2, 9), (2, 8), (2, 7)]):
        top[i], bottom[i] = t, max(b, bottom[i])
    # above the grass is air
    for i in range(FW):
        x = FW - 1 - i if right else i
        for y in range(top[i]):
            pic.set(x, y, (0, 0, 0, 0))
    blades = [(x, h) for (x, h) in style["blades"] if x >= 6]
    grass_layer(pic, top, bottom, blades, open_left=True, flip=right)
    return pic


def wall_cell(right, variant):
    pic = earth_cell(6 if variant == 0 else 5)
    dark_side(pic, right)
    if variant == 1:  # a root hanging in the shade
        for (x, y) in ((2, 5), (2, 6), (3, 7), (3, 8), (2, 9), (2, 10), (1, 11), (2, 15), (3, 16)):
            pic.set(x, y, EARTH["k"])
    return pic


def tuft_cell(right):
    """Earth at the foot of a wall, where the grass of the lower ground meets it: the grass runs on
    into the top corner on the side of that ground (the left, or the right with right=True), ends
    in a rounded cap under the wall and sends a few blades up in front of the wall's dark side."""
    pic = earth_cell(6)
    dark_side(pic, right, top=0, bottom=GRASS_TOP + 1)  # the wall's side reaches down to the grass
    top = [None] * FW
    bottom = [None] * FW
    for i, (t, b) in enumerate([(2, 6), (2, 6), (2, 6), (2, 7), (2, 7), (2, 6), (3, 6), (4, 5)]):
        top[i], bottom[i] = t, b
    grass_layer(pic, top, bottom, [(0, 1), (1, 2), (3, 2), (4, 1), (6, 1)], open_right=True, flip=right)
    return pic


BRICK = {
    "M": (84, 38, 34),     # mortar and the block's lower right edge
    "d": (128, 50, 38),
    ".": (166, 70, 48),
    "l": (198, 102, 70),
    "h": (230, 146, 104),
}


def brick_cell():
    """A red-brown brick block: three courses of bricks in mortar, lit from the top left."""
    pic = Picture(FW, FW)
    course_joints = {0: (11, 23), 1: (5, 17), 2: (11, 23)}
    for y in range(FW):
        course, r = divmod(y, 8)
        joints = course_joints[course]
        for x in range(FW):
            if r == 7 or x in joints:
                c = BRICK["M"]
            else:
                # position inside this brick
                left = max([j for j in joints if j < x], default=-1) + 1
                right = min([j for j in joints if j > x], default=FW) - 1
                if x < joints[0] and course == 1:
                    left = 0
                if r == 0 or x == left:
                    c = BRICK["l"]
                elif r == 6 or x == right:
                    c = BRICK["d"]
                else:
                    c = BRICK["."]
                if (r == 0 and x == left) or (r == 1 and x == left + 1):
                    c = BRICK["h"]
            pic.set(x, y, c)
    # the block's own edge: light along the top and left, dark along the bottom and right
    for i in range(FW):
        pic.set(i, 0, BRICK["h"] if i < FW - 1 else BRICK["l"])
        pic.set(0, i, BRICK["h"] if i < FW - 1 else BRICK["d"])
        pic.set(i, FW - 1, BRICK["M"])
        pic.set(FW - 1, i, BRICK["M"])
    # a few chips and specks
    for (x, y, ch) in ((4, 3, "d"), (15, 4, "l"), (8, 11, "d"), (20, 12, "d"), (3, 19, "l"), (16, 20, "d")):
        pic.set(x, y, BRICK[ch])
    return pic


BUSH = {
    "o": (22, 80, 38),
    "n": (40, 134, 48),
    "m": (70, 182, 58),
    "g": (124, 220, 76),
    "G": (196, 246, 122),
}


def bush_shape(frame):
    """Leaf clumps (cx, cy, r) of the two-cell bush, back to front; in the second picture the top
    clumps lean a little, as if in a breeze."""
    sway = 0.0 if frame == 0 else 1.0
    return [
        (24.0, 19.0, 12.0),
        (9.5 + sway * 0.5, 16.5, 7.0),
        (38.5 + sway * 0.5, 16.5, 7.0),
        (17.0 + sway, 11.5 - sway * 0.5, 8.0),
        (31.0 + sway, 11.0 + sway * 0.5, 8.5),
        (24.0 + sway * 1.5, 7.5, 6.0),
    ]


def paint_bush(frame):
    """The whole bush, 48 x 24, standing on the bottom row: round clumps of leaves, each lit from
    the top left, with a dark lower edge where it lies over the clump behind it."""
    clumps = bush_shape(frame)
    W, H = 2 * FW, FW

    def owner(x, y):
        if y >= H or x < 0 or x >= W or y < 0:
            return None
        found = None
        for i, (cx, cy, r) in enumerate(clumps):
            if (x + 0.5 - cx) ** 2 + ((y + 0.5 - cy) * 1.1) ** 2 <= r * r:
                found = i
        if found is None and 4 <= x <= 43 and y >= 19:
            found = 0
        return found

    # drop single pixels that stick out of the outline
    mask = {}
    for y in range(H):
        for x in range(W):
            i = owner(x, y)
            if i is not None:
                n = sum(owner(x + dx, y + dy) is not None for dx, dy in ((1, 0), (-1, 0), (0, -1), (0, 1)))
                if n >= 2 or y == H - 1:
                    mask[(x, y)] = i

    pic = Picture(W, H)
    for (x, y), i in mask.items():
        cx, cy, r = clumps[i]
        edge = any((x + dx, y + dy) not in mask for dx, dy in ((1, 0), (-1, 0), (0, -1), (0, 1)) if y + dy < H)
        below = mask.get((x, y + 1))
        hx, hy = cx - 0.38 * r, cy - 0.45 * r
        d = math.hypot(x + 0.5 - hx, (y + 0.5 - hy) * 1.1) / r
        if edge:
            c = BUSH["o"]
        elif below is not None and below < i and mask.get((x, y + 2), i) < i:
            c = BUSH["n"]            # the lower edge of a clump in front of another
        elif d < 0.32:
            c = BUSH["G"] if d < 0.2 or (x + y) % 2 == 0 else BUSH["g"]
        elif d < 0.72:
            c = BUSH["g"]
        elif d < 1.12:
            c = BUSH["m"]
        else:
            c = BUSH["n"]
        pic.set(x, y, c)
    # leaves: little light ticks on the darker parts, placed a little differently in each picture
    marks = [(11, 17), (21, 9), (33, 9), (37, 16), (16, 19), (29, 18), (24, 14), (7, 20), (41, 20), (18, 13)]
    for n, (x, y) in enumerate(marks):
        x += frame if n % 2 == 0 else 0
        y -= frame if n % 3 == 0 else 0
        here = pic.get(x, y)
        if (x, y) in mask and here[:3] in (BUSH["m"], BUSH["n"]) and (x + 1, y) in mask:
            pic.set(x, y, BUSH["g"])
            if (x + 1, y - 1) in mask and pic.get(x + 1, y - 1)[:3] != BUSH["o"]:
                pic.set(x + 1, y - 1, BUSH["g"])
    return pic


def paint_foreground():
    """The 240 x 48 foreground tile set."""
    cells = {
        0: brick_cell(),
        1: grass_cell(GRASS_A),
        2: grass_cell(GRASS_B),
        3: corner_cell(right=True),
        4: corner_cell(right=False),
        10: wall_cell(right=True, variant=0),
        11: wall_cell(right=False, variant=0),
        12: tuft_cell(right=False),
        13: tuft_cell(right=True),
        14: wall_cell(right=False, variant=1),
    }
    for k in range(5, 10):
        cells[k] = earth_cell(k)
    for frame in (0, 1):
        bush = paint_bush(frame)
        for half in (0, 1):
            tile = Picture(FW, FW)
            tile.blit(bush, 0, 0, half * FW, 0, FW, FW)
            cells[15 + frame + 2 * half] = tile
    sheet = Picture(240, 48)
    for k, tile in cells.items():
        x0, y0 = (k % 10) * FW, (k // 10) * FW
        bleed(tile)
        sheet.blit(tile, x0, y0)
    return sheet  # cell 19 stays fully transparent


def _check_earth_extras():
    """The earth's marks keep off the cell's edges, and so do the features of the five cells."""
    for y in range(FW):
        assert EARTH_BASE[y][0] == "." and EARTH_BASE[y][FW - 1] == "."
        assert EARTH_BASE[0][y] == "." and EARTH_BASE[FW - 1][y] == "."
    for variant, extras in EARTH_EXTRA.items():
        for (ox, oy, rows) in extras:
            assert 2 <= ox and ox + max(len(r) for r in rows) <= FW - 2, variant
            assert 2 <= oy and oy + len(rows) <= FW - 2, variant


# ----------------------------------------------------------------------------------------------
# The three ball pictures, 32 x 32

BALL = 32
BALL_R = 15.0  # the balls' physics radius: the disc fills the circle it is drawn on


def disc_coverage(x, y, r=BALL_R, n=4):
    """Share of pixel (x, y) inside the disc of radius r about the picture's centre (16, 16)."""
    inside = 0
    for i in range(n):
        for j in range(n):
            px = x + (i + 0.5) / n - BALL / 2
            py = y + (j + 0.5) / n - BALL / 2
            if px * px + py * py <= r * r:
                inside += 1
    return inside / (n * n)


def paint_ball(colour_at, n=4):
    """A disc with a soft rim: colour_at(u, v, r) gives the colour at a point of the unit disc; each
    pixel takes the mean of n x n samples inside the disc, and its share of the disc as alpha."""
    pic = Picture(BALL, BALL)
    for y in range(BALL):
        for x in range(BALL):
            total, count = [0.0, 0.0, 0.0], 0
            for i in range(n):
                for j in range(n):
                    u = (x + (i + 0.5) / n - BALL / 2) / BALL_R
                    v = (y + (j + 0.5) / n - BALL / 2) / BALL_R
                    r = math.hypot(u, v)
                    if r > 1.0:
                        continue
                    c = colour_at(u, v, r)
                    for k in range(3):
                        total[k] += c[k]
                    count += 1
            if count == 0:
                continue
            a = count / (n * n)
            pic.set(x, y, tuple(round(t / count) for t in total) + (round(255 * a),))
    bleed(pic)
    return pic


def eye(u, v, cx, cy, size, iris):
    """The colour of an eye at (u, v), or None outside it: white with a dark lid line, an iris and
    a pupil looking forwards (to +x), and a glint."""
    du, dv = (u - cx) / size, (v - cy) / size
    d = math.hypot(du, dv * 1.1)
    if d > 1.0:
        return None
    if d > 0.8:
        return (22, 26, 48)
    pu, pv = du - 0.28, dv + 0.05
    p = math.hypot(pu, pv)
    if math.hypot(pu + 0.22, pv + 0.26) < 0.2:
        return (255, 255, 255)
    if p < 0.3:
        return (14, 14, 24)
    if p < 0.5:
        return iris
    return (250, 250, 246) if dv < 0.45 else (212, 218, 232)


def blue_ball_colour(u, v, r):
    e = eye(u, v, 0.36, -0.12, 0.42, (40, 120, 200))
    if e is not None:
        return e
    # shaded by the distance from the centre only, so the picture may turn with its body
    centre, mid, edge = (120, 184, 250), (64, 128, 226), (30, 62, 156)
    if r < 0.6:
        c = mix(centre, mid, r / 0.6)
    else:
        c = mix(mid, edge, (r - 0.6) / 0.4)
    if r > 0.9:
        c = mix(c, (18, 32, 96), (r - 0.9) / 0.1)
    # a few darker spots, like a squid's skin
    for (su, sv, sr) in ((-0.42, -0.38, 0.13), (-0.22, 0.52, 0.11), (-0.64, 0.14, 0.09), (0.08, -0.64, 0.08)):
        if math.hypot(u - su, v - sv) < sr:
            c = mix(c, (30, 66, 160), 0.5)
    return c


def red_ball_colour(u, v, r):
    e = eye(u, v, 0.0, 0.0, 0.36, (70, 150, 60))
    if e is not None:
        return e
    angle = math.atan2(v, u)
    wedge = int(math.floor((angle + math.pi) / (math.pi / 3))) % 6
    red, white = (222, 44, 52), (246, 242, 236)
    c = red if wedge % 2 == 0 else white
    # seams between the wedges
    frac = ((angle + math.pi) / (math.pi / 3)) % 1.0
    if (frac < 0.04 or frac > 0.96) and r > 0.42:
        c = mix(c, (120, 30, 40), 0.5)
    if r > 0.75:
        c = mix(c, (96, 20, 32) if c[1] < 100 else (150, 146, 160), ((r - 0.75) / 0.25) ** 1.5 * 0.8)
    return c


def paint_reflect():
    """Translucent shading over a ball, never turned: light from the top left, a glint, and a
    darker lower side. No pixel is fully opaque."""
    pic = Picture(BALL, BALL)
    L = (-0.45, -0.65, 0.62)
    ln = math.sqrt(sum(c * c for c in L))
    L = tuple(c / ln for c in L)
    for y in range(BALL):
        for x in range(BALL):
            cov = disc_coverage(x, y)
            if cov <= 0:
                continue
            u = (x + 0.5 - BALL / 2) / BALL_R
            v = (y + 0.5 - BALL / 2) / BALL_R
            r2 = min(u * u + v * v, 0.999)
            n = (u, v, math.sqrt(1 - r2))
            diffuse = n[0] * L[0] + n[1] * L[1] + n[2] * L[2]
            # the glint: reflection of the light towards the viewer
            rz = 2 * diffuse * n[2] - L[2]
            shine = max(0.0, rz) ** 24
            light = max(0.0, diffuse - 0.55) * 1.1 + shine * 0.75
            shade = max(0.0, 0.35 - diffuse) * 0.85 + max(0.0, math.sqrt(r2) - 0.82) * 0.9
            if light >= shade:
                grey = 255
                a = min(0.82, light)
            else:
                grey = 24
                a = min(0.62, shade)
            a *= cov
            pic.set(x, y, (grey, grey, grey + (12 if grey < 128 else 0), round(255 * a)))
    bleed(pic)
    return pic


# ----------------------------------------------------------------------------------------------


def paint_all():
    _check_earth_extras()
    return {
        "BACK1TileSet.png": paint_background(),
        "L1TileSet.png": paint_foreground(),
        "blueBall.png": paint_ball(blue_ball_colour),
        "ball.png": paint_ball(red_ball_colour),
        "reflect.png": paint_reflect(),
    }


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=HERE, help="folder for the five PNG files (default: assets/)")
    ap.add_argument("--preview", metavar="DIR", help="also write the pictures zoomed x4 into DIR")
    args = ap.parse_args(argv)
    pictures = paint_all()
    os.makedirs(args.out, exist_ok=True)
    for name, pic in pictures.items():
        write_png(os.path.join(args.out, name), pic)
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        for name, pic in pictures.items():
            write_png(os.path.join(args.preview, "zoom_" + name), pic.scaled(4), fast=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
