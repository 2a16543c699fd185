#!/usr/bin/env python3
"""Writes the built-in levels beyond level 0 as Tiled maps, with their tile sets and pictures.

    python3 levels/make_levels.py            # rewrites levels/*.tmj, *.tsj, *.png
    python3 levels/make_levels.py --check    # only checks that every open part can be reached

Only Python 3's standard library is used, and assets/paint.py paints the pictures (its earth,
grass and brick cells, cut into slopes here). The output is deterministic. The build does not run
this program: what it writes is checked in and compiled into the game.

The levels, each a different kind of play:

  cavern   a tall cave, 44 x 112 cells: four chambers stacked on one shaft that goes through
           their floors and on through 30 rows of rock into the deepest chamber; the squid falls
           through it and the camera scrolls down with it. Collision from a bounds layer of side codes.
  slopes   a wide hill country, 200 x 32 cells: rolling ground whose slopes are the bound codes'
           diagonals, so balls roll down them and the squid climbs and slides.
  shapes   towers and islands, 96 x 48 cells, with no bounds layer at all: its collision is the
           collision shapes of its tile set's tiles (rectangles, triangles, and round boulders
           drawn as ellipses), as a map made in any editor would carry it.
  workshop a floor of 43 x 32 cells (one window) with a pit, and an object layer of contraptions: a seesaw, a
           ramp with a wheel, a rope bridge over the pit, a pendulum, a stack of crates (tile
           objects), a row of dominoes, an L-shaped block, an egg, a shelf and a rain point.

Every map has a point object `player` (where the squid starts) and a point object `goal` (a far
point of the level that the end-to-end tests steer the squid to; the game does not read it).

Reachability: a cell is open when it holds no rock (a slope cell counts as rock). The squid
(a body of radius 12 with its tentacle trailing) fits where a 3 x 3 block of cells is open; the
check floods those blocks from the start and asks that every open cell touch a reached block,
so no pocket of the level is closed to the player. The program fails if one is.
"""

import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "assets"))
import paint  # noqa: E402

T = 24  # foreground cell

# ----------------------------------------------------------------------------------------------
# Tile sets

# The terrain picture's cells, left to right (local ids).
GRASS_A, GRASS_B, EARTH_1, EARTH_2, EARTH_3, RISE, FALL, BRICK, BOULDER, RISE_GRASS, FALL_GRASS = range(11)
TERRAIN_CELLS = 11

# Bound codes: side bits, and the two diagonals.
TOP, LEFT, BOTTOM, RIGHT = 1, 2, 4, 8
FALLING, RISING = -127, -128
BOUND_CODES = list(range(1, 16)) + [FALLING, RISING]


def masked(pic, keep):
    out = paint.Picture(T, T)
    for y in range(T):
        for x in range(T):
            if keep(x, y):
                out.set(x, y, pic.get(x, y))
    return out


def rising_keep(x, y):  # rock below the line from the bottom left to the top right
    return x + y >= T - 1


def falling_keep(x, y):  # rock below the line from the top left to the bottom right
    return y >= x


def slope_rim(pic, rising):
    """A grass rim along the diagonal, two pixels thick, as the flat cells' grass tops."""
    light, dark = paint.GRASS["g"], paint.GRASS["o"]
    for x in range(T):
        y0 = T - 1 - x if rising else x
        for k in range(3):
            y = y0 + k
            if 0 <= y < T:
                pic.set(x, y, dark if k == 0 or k == 2 else light)
    return pic


def boulder_cell():
    """A round stone filling the cell: the brick's colours, shaded from the top left."""
    pic = paint.Picture(T, T)
    c = (T - 1) / 2.0
    r = T / 2.0
    for y in range(T):
        for x in range(T):
            dx, dy = x - c, y - c
            if dx * dx + dy * dy <= r * r:
                light = max(0.0, min(1.0, 0.75 - (dx + dy) / (2.5 * r)))
                base = (150, 120, 100)
                pic.set(x, y, tuple(int(v * (0.6 + 0.6 * light)) for v in base))
    return pic


def terrain_picture():
    earth = paint.earth_cell(6)
    cells = [
        paint.grass_cell(paint.GRASS_A),
        paint.grass_cell(paint.GRASS_B),
        paint.earth_cell(6),
        paint.earth_cell(7),
        paint.earth_cell(8),
        masked(earth, rising_keep),
        masked(earth, falling_keep),
        paint.brick_cell(),
        boulder_cell(),
        slope_rim(masked(earth, rising_keep), True),
        slope_rim(masked(earth, falling_keep), False),
    ]
    sheet = paint.Picture(T * len(cells), T)
    for i, cell in enumerate(cells):
        sheet.blit(cell, i * T, 0)
    return sheet


def bounds_picture():
    """The bound-code tiles, each drawn as the sides it makes solid (red on a faint grey)."""
    sheet = paint.Picture(T * len(BOUND_CODES), T)
    red = (230, 40, 40, 255)
    for i, code in enumerate(BOUND_CODES):
        x0 = i * T
        for y in range(T):
            for x in range(T):
                sheet.set(x0 + x, y, (128, 128, 128, 60))
        for k in range(T):
            for w in range(3):
                if code == FALLING:
                    sheet.set(x0 + k, min(T - 1, k + w), red)
                elif code == RISING:
                    sheet.set(x0 + k, max(0, T - 1 - k - w), red)
                else:
                    if code & TOP:
                        sheet.set(x0 + k, w, red)
                    if code & LEFT:
                        sheet.set(x0 + w, k, red)
                    if code & BOTTOM:
                        sheet.set(x0 + k, T - 1 - w, red)
                    if code & RIGHT:
                        sheet.set(x0 + T - 1 - w, k, red)
    return sheet


def rect(oid, x, y, w, h):
    return {"id": oid, "name": "", "type": "", "rotation": 0, "visible": True, "x": x, "y": y, "width": w, "height": h}


def polygon(oid, points):
    o = rect(oid, 0, 0, 0, 0)
    o["polygon"] = [{"x": px, "y": py} for px, py in points]
    return o


def ellipse(oid):
    o = rect(oid, 0, 0, T, T)
    o["ellipse"] = True
    return o


def terrain_shapes():
    """The collision shape of each terrain tile, as Tiled's tile collision editor stores it."""
    shapes = {}
    for tile in (GRASS_A, GRASS_B, EARTH_1, EARTH_2, EARTH_3, BRICK):
        shapes[tile] = [rect(1, 0, 0, T, T)]
    for tile in (RISE, RISE_GRASS):
        shapes[tile] = [polygon(1, [(0, T), (T, 0), (T, T)])]
    for tile in (FALL, FALL_GRASS):
        shapes[tile] = [polygon(1, [(0, 0), (T, T), (0, T)])]
    shapes[BOULDER] = [ellipse(1)]
    return shapes


def tileset(name, image, width, height, tile_w, tile_h, count, tiles=None, properties=None):
    ts = {
        "type": "tileset",
        "version": "1.8",
        "tiledversion": "1.8.2",
        "name": name,
        "image": image,
        "imagewidth": width,
        "imageheight": height,
        "tilewidth": tile_w,
        "tileheight": tile_h,
        "tilecount": count,
        "columns": width // tile_w,
        "margin": 0,
        "spacing": 0,
    }
    if tiles:
        ts["tiles"] = tiles
    if properties:
        ts["properties"] = properties
    return ts


def terrain_tileset(name, with_shapes):
    tiles = None
    if with_shapes:
        tiles = [
            {"id": tile, "objectgroup": {"type": "objectgroup", "name": "", "draworder": "index", "opacity": 1,
                                         "visible": True, "x": 0, "y": 0, "objects": objs}}
            for tile, objs in sorted(terrain_shapes().items())
        ]
    return tileset(name, "terrain.png", T * TERRAIN_CELLS, T, T, T, TERRAIN_CELLS, tiles)


def bounds_tileset():
    tiles = [{"id": i, "properties": [{"name": "code", "type": "int", "value": code}]}
             for i, code in enumerate(BOUND_CODES)]
    return tileset("bounds", "bounds.png", T * len(BOUND_CODES), T, T, T, len(BOUND_CODES), tiles,
                   [{"name": "bound_codes", "type": "bool", "value": True}])


def background_tileset():
    # Level 0's background picture (assets/BACK1TileSet.png), its clouds animated as in level 0:
    # cells 26 and 27 trade places every 48 draws (800 ms).
    frames = lambda a, b: [{"tileid": a, "duration": 800}, {"tileid": b, "duration": 800}]  # noqa: E731
    tiles = [{"id": 25, "animation": frames(25, 26)}, {"id": 26, "animation": frames(26, 25)}]
    return tileset("BACK1", "BACK1TileSet.png", 240, 120, 40, 24, 30, tiles)


# ----------------------------------------------------------------------------------------------
# Level grids: '#' rock, '.' open, '/' a rising slope (rock at the lower right), '\\' a falling
# slope (rock at the lower left), 'o' a boulder (shapes level), 'b' brick.

def empty(w, h, c="."):
    return [[c] * w for _ in range(h)]


def fill(g, x0, y0, x1, y1, c="#"):
    for y in range(max(0, y0), min(len(g), y1)):
        for x in range(max(0, x0), min(len(g[0]), x1)):
            g[y][x] = c


def cavern():
    w, h = 44, 112  # a little wider than the window, so no background shows beside it
    g = empty(w, h)
    fill(g, 0, 0, w, 1)          # ceiling
    fill(g, 0, 0, 2, h)          # walls
    fill(g, w - 2, 0, w, h)
    fill(g, 0, h - 2, w, h)      # floor
    # Four chambers of 16 rows stacked on one shaft: each floor is two rows of rock with a gap of
    # 8 cells over the shaft below (cells 7 to 14), and rock stumps stand on the floors and hang
    # under them away from the shaft.
    shaft = (7, 15)
    chambers = 4
    for i in range(chambers):
        floor = 16 * (i + 1)
        fill(g, 2, floor, w - 2, floor + 2)
        fill(g, shaft[0], floor, shaft[1], floor + 2, ".")
        for sx in range(shaft[1] + 4 + 2 * i, w - 9, 9):
            fill(g, sx, floor - 2, sx + 2, floor)          # a stump on the floor
            fill(g, sx + 4, floor + 2, sx + 5, floor + 4)  # a stalactite under it
    # The shaft goes on below the last chamber through 30 rows of rock.
    top = 16 * chambers + 2
    bottom = top + 30
    fill(g, 2, top, w - 2, bottom)
    fill(g, shaft[0], top, shaft[1], bottom, ".")
    # The deepest chamber, from the shaft's foot across to the right wall.
    fill(g, 2, bottom, w - 2, h - 2, ".")
    start = (20 * T, 8 * T)
    goal = ((w - 5) * T, (h - 4) * T)
    return g, start, goal


def hill_tops(w):
    """The top row of the ground in each column: flats joined by runs of slopes one cell a column."""
    plan = [(12, 22), (6, -1), (8, 16), (5, +1), (10, 21), (9, -1), (6, 12), (9, +1), (7, 21),
            (4, -1), (10, 17), (4, +1), (12, 21), (8, -1), (6, 13), (6, +1), (14, 19), (5, -1),
            (8, 14), (7, +1), (w, 21)]
    tops = []
    level = 22
    for length, what in plan:
        for _ in range(length):
            if len(tops) >= w:
                break
            if what in (-1, +1):
                level += what
            else:
                level = what if not tops else level
            tops.append(level)
        if what not in (-1, +1) and tops:
            level = tops[-1]
    return tops[:w]


def slopes():
    w, h = 200, 32
    g = empty(w, h)
    tops = hill_tops(w)
    for x, t in enumerate(tops):
        fill(g, x, t, x + 1, h)
    for x, t in enumerate(tops):
        left = tops[x - 1] if x > 0 else t
        right = tops[x + 1] if x + 1 < w else t
        if left == t + 1 and right <= t:
            g[t][x] = "/"
        elif right == t + 1 and left <= t:
            g[t][x] = "\\"
    start = (5 * T, (tops[5] - 4) * T)
    goal = ((w - 3) * T, (tops[w - 3] - 3) * T)
    return g, start, goal


def shapes():
    w, h = 96, 48
    g = empty(w, h)
    fill(g, 0, h - 3, w, h)  # the ground
    # Brick towers with open floors, climbed inside.
    for x0, height in ((14, 30), (44, 38), (74, 26)):
        fill(g, x0, h - 3 - height, x0 + 1, h - 3, "b")
        fill(g, x0 + 9, h - 3 - height, x0 + 10, h - 6, "b")
        for y in range(h - 3 - height, h - 6, 8):
            fill(g, x0 + 1, y, x0 + 6, y + 1, "b")
        fill(g, x0, h - 4 - height, x0 + 10, h - 3 - height, "b")
    # Floating islands with sloped sides, and boulders along the ground.
    for x0, y, n in ((26, 12, 10), (58, 9, 12), (3, 16, 8), (84, 14, 8)):
        g[y][x0] = "/"
        fill(g, x0 + 1, y, x0 + n - 1, y + 2)
        g[y][x0 + n - 1] = "\\"
        g[y + 1][x0] = "."
        g[y + 1][x0 + n - 1] = "."
    for x in (6, 30, 36, 62, 67, 88):
        g[h - 4][x] = "o"
    start = (5 * T, (h - 8) * T)
    goal = ((w - 4) * T, 6 * T)
    return g, start, goal


def workshop():
    w, h = 43, 32  # the window's width: every contraption in view at once
    g = empty(w, h)
    fill(g, 0, h - 3, w, h)  # the floor
    fill(g, 19, h - 3, 27, h)  # the pit, open to the bottom: what falls in leaves the level
    start = (3 * T, 8 * T)
    goal = ((w - 3) * T, (h - 5) * T)
    return g, start, goal


def obj(oid, name, x, y, **fields):
    """An object as Tiled 1.8 writes it; `props` a list of prop()s."""
    o = {"id": oid, "name": name, "type": fields.pop("type", ""), "rotation": fields.pop("rotation", 0),
         "visible": True, "x": x, "y": y, "width": fields.pop("width", 0), "height": fields.pop("height", 0)}
    props = fields.pop("props", None)
    if props:
        o["properties"] = props
    o.update(fields)
    return o


def workshop_objects(first_terrain):
    """The workshop's contraptions, in the order they become bodies. The floor's top is at 696."""
    floor = 29 * T
    brick = first_terrain + BRICK
    objects = []
    def add(name, x, y, **fields):
        objects.append(obj(len(objects) + 3, name, x, y, **fields))
        return len(objects) + 2
    # The seesaw: a static wedge, a plank hinged to the level on the wedge's tip, a crate on its left end.
    add("fulcrum", 176, floor, polygon=[{"x": 0, "y": 0}, {"x": 24, "y": -48}, {"x": 48, "y": 0}],
        props=[prop("body", "static")])
    plank = add("plank", 100, floor - 64, width=200, height=16, props=[prop("density", 0.0005, "float")])
    add("hinge", 200, floor - 56, point=True, props=[prop("a", plank, "object"), prop("joint", "pivot")])
    add("crate", 104, floor - 64 - 32, width=32, height=32, type="crate", props=crate_props())
    # The ramp, down to the right towards the pit, and a wheel at its top.
    add("ramp", 320, floor, polygon=[{"x": 0, "y": 0}, {"x": 0, "y": -80}, {"x": 136, "y": 0}],
        props=[prop("body", "static"), prop("friction", 0.9, "float")])
    add("wheel", 322, floor - 80 - 34, width=32, height=32, ellipse=True, props=[prop("color", "#ff5a8fd8", "color")])
    # The rope bridge over the pit, held by the level at both ends.
    add("bridge", 456, floor, polyline=[{"x": 0, "y": 0}, {"x": 192, "y": 0}],
        props=[prop("a", True, "bool"), prop("b", True, "bool"), prop("rope", True, "bool")])
    # The pendulum: a ball on a pin to the level, let go from the side.
    bob = add("bob", 740, floor - 310, width=40, height=40, ellipse=True, props=[prop("density", 0.001, "float")])
    add("pivot", 700, floor - 420, point=True, props=[prop("a", bob, "object"), prop("joint", "pin")])
    # A stack of crates, each a tile object drawn with the brick tile at twice its size.
    for k in range(3):
        add("crate", 770, floor - 48 * k, width=48, height=48, gid=brick, type="crate", props=crate_props())
    # A row of dominoes for the player to knock over.
    for k in range(4):
        add("domino", 850 + 36 * k, floor - 64, width=16, height=64, type="domino", props=domino_props())
    # An L-shaped block (concave: two convex parts), an egg, a shelf (a static chain) and rain.
    add("corner", 16, floor - 48, polygon=[{"x": 0, "y": 0}, {"x": 64, "y": 0}, {"x": 64, "y": 16},
                                          {"x": 16, "y": 16}, {"x": 16, "y": 48}, {"x": 0, "y": 48}])
    add("egg", 392, floor - 300, width=36, height=48, ellipse=True, rotation=20)
    add("shelf", 230, floor - 250, polyline=[{"x": 0, "y": 0}, {"x": 100, "y": 20}, {"x": 140, "y": 20}])
    add("rain", 280, floor - 330, point=True, props=[prop("rain", 240, "int")])
    return objects


# What crates and dominoes are made of, on each of them: Tiled 1.8 keeps a class property's members
# only for a class its project defines, and the built-in maps come without a project.
def crate_props():
    return [prop("color", "#ffb8793a", "color"), prop("density", 0.0004, "float"), prop("friction", 0.8, "float")]


def domino_props():
    return [prop("color", "#fff2f2ea", "color"), prop("density", 0.0003, "float"), prop("elasticity", 0.0, "float"),
            prop("friction", 0.6, "float")]


# ----------------------------------------------------------------------------------------------
# Reachability

def solid(g, x, y):
    if x < 0 or y < 0 or y >= len(g) or x >= len(g[0]):
        return True
    return g[y][x] != "."


def unreached_cells(g, start):
    w, h = len(g[0]), len(g)

    def fits(x, y):  # the 3 x 3 block centred on (x, y) is open
        return all(not solid(g, x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1))

    sx, sy = int(start[0] // T), int(start[1] // T)
    if not fits(sx, sy):
        raise SystemExit("the start (%d, %d) has no room for the squid" % (sx, sy))
    seen = {(sx, sy)}
    todo = [(sx, sy)]
    while todo:
        x, y = todo.pop()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (nx, ny) not in seen and 0 <= nx < w and 0 <= ny < h and fits(nx, ny):
                seen.add((nx, ny))
                todo.append((nx, ny))
    touched = {(x + dx, y + dy) for (x, y) in seen for dy in (-1, 0, 1) for dx in (-1, 0, 1)}
    return [(x, y) for y in range(h) for x in range(w) if g[y][x] == "." and (x, y) not in touched], seen


# ----------------------------------------------------------------------------------------------
# Layers

def terrain_tile(g, x, y):
    """The terrain picture's cell for a rock cell: grass where open air is above, else earth."""
    c = g[y][x]
    if c == "/":
        return RISE_GRASS
    if c == "\\":
        return FALL_GRASS
    if c == "b":
        return BRICK
    if c == "o":
        return BOULDER
    if not solid(g, x, y - 1) or (y > 0 and g[y - 1][x] == "o"):
        return GRASS_A if (x * 7 + y * 3) % 2 else GRASS_B
    return (EARTH_1, EARTH_2, EARTH_3)[(x * 5 + y * 11) % 3]


def full_rock(g, x, y):
    if x < 0 or y < 0 or y >= len(g) or x >= len(g[0]):
        # Rock is closed at the map's edge too: the game tells rock from open air by counting the
        # sides a line straight up crosses (where a squid may be released).
        return False
    return g[y][x] not in ".o"


def bound_code(g, x, y):
    c = g[y][x]
    if c == "/":
        return RISING
    if c == "\\":
        return FALLING
    if c == ".":
        return 0
    code = 0
    # A side is solid where its neighbour is open air; a slope's flat sides are rock.
    if not full_rock(g, x, y - 1):
        code |= TOP
    if not full_rock(g, x - 1, y):
        code |= LEFT
    if not full_rock(g, x, y + 1):
        code |= BOTTOM
    if not full_rock(g, x + 1, y):
        code |= RIGHT
    return code


def tile_layer(lid, name, data, w, h, properties=None, **extra):
    layer = {"id": lid, "name": name, "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h,
             "opacity": 1, "visible": True, "data": data}
    layer.update(extra)
    if properties:
        layer["properties"] = properties
    return layer


def prop(name, value, kind="string"):
    return {"name": name, "type": kind, "value": value}


def background_data():
    rows = paint.read_map("Back1Map")
    data = []
    for row in rows:
        for v in row:
            # Level 0's tables count tiles from 1 and name the two cloud sequences -1 and -2; the
            # clouds are the animated tiles 25 and 26 of the tile set here.
            if v == -1:
                data.append(26)
            elif v == -2:
                data.append(27)
            else:
                data.append(v)
    return data, len(rows[0]), len(rows)


def level_map(g, start, goal, with_bounds, parallax_y, things=None):
    w, h = len(g[0]), len(g)
    first_bg, first_terrain = 1, 31
    tilesets = [{"firstgid": first_bg, "source": "BACK1.tsj"}]
    terrain_source = "terrain.tsj" if with_bounds else "terrain-shapes.tsj"
    tilesets.append({"firstgid": first_terrain, "source": terrain_source})
    bg, bw, bh = background_data()
    layers = [tile_layer(1, "background", bg, bw, bh,
                         [prop("role", "background"), prop("repeat_x", "wrap"), prop("repeat_y", "hold")],
                         offsety=-20, parallaxx=1 / 3, parallaxy=parallax_y)]
    fg = []
    for y in range(h):
        for x in range(w):
            fg.append(0 if g[y][x] == "." else first_terrain + terrain_tile(g, x, y))
    layers.append(tile_layer(2, "foreground", fg, w, h, [prop("role", "foreground")]))
    next_id = 3
    if with_bounds:
        first_bounds = first_terrain + TERRAIN_CELLS
        tilesets.append({"firstgid": first_bounds, "source": "bounds.tsj"})
        data = []
        for y in range(h):
            for x in range(w):
                code = bound_code(g, x, y)
                data.append(0 if code == 0 else first_bounds + BOUND_CODES.index(code))
        layer = tile_layer(next_id, "bounds", data, w, h, [prop("role", "bounds")])
        layer["visible"] = False
        layers.append(layer)
        next_id += 1
    points = [{"id": 1, "name": "player", "type": "", "point": True, "rotation": 0, "visible": True,
               "x": start[0], "y": start[1], "width": 0, "height": 0},
              {"id": 2, "name": "goal", "type": "", "point": True, "rotation": 0, "visible": True,
               "x": goal[0], "y": goal[1], "width": 0, "height": 0}]
    layers.append({"id": next_id, "name": "places", "type": "objectgroup", "draworder": "topdown",
                   "opacity": 1, "visible": True, "x": 0, "y": 0, "objects": points})
    next_object = 3
    extra = {}
    if things:
        objects = things(first_terrain)
        next_id += 1
        layers.append({"id": next_id, "name": "things", "type": "objectgroup", "color": "#e8b04c",
                       "draworder": "topdown", "opacity": 1, "visible": True, "x": 0, "y": 0, "objects": objects})
        next_object = max(o["id"] for o in objects) + 1
    return {
        "type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
        "renderorder": "right-down", "infinite": False, "compressionlevel": -1,
        "width": w, "height": h, "tilewidth": T, "tileheight": T,
        "nextlayerid": next_id + 1, "nextobjectid": next_object,
        "tilesets": tilesets, "layers": layers, **extra,
    }


LEVELS = [
    # name, grid maker, bounds layer (else collision shapes), background's vertical parallax
    ("cavern", cavern, True, 1 / 3),
    ("slopes", slopes, True, -1 / 3),
    ("shapes", shapes, False, 1 / 3),
    ("workshop", workshop, False, 1 / 3),
]
THINGS = {"workshop": workshop_objects}


def write_json(path, value):
    text = json.dumps(value, indent=1)
    # Lists of plain numbers (layer data) on one line each, as Tiled writes them.
    text = re.sub(r"\[\s*(-?\d+(?:,\s*-?\d+)*)\s*\]", lambda m: "[" + re.sub(r"\s+", "", m.group(1)) + "]", text)
    with open(path, "w") as f:
        f.write(text + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=HERE)
    ap.add_argument("--check", action="store_true", help="only check reachability")
    ap.add_argument("--show", action="store_true", help="print each level's grid")
    args = ap.parse_args()
    failed = False
    for name, make, with_bounds, parallax_y in LEVELS:
        g, start, goal = make()
        left, seen = unreached_cells(g, start)
        gx, gy = int(goal[0] // T), int(goal[1] // T)
        if (gx, gy) not in seen:
            print("%s: the goal (%d, %d) cannot be reached" % (name, gx, gy), file=sys.stderr)
            failed = True
        if left:
            print("%s: %d open cells cannot be reached, first %s" % (name, len(left), left[:5]), file=sys.stderr)
            failed = True
        if not left:
            print("%s: %d x %d cells, %d open, all reached" % (name, len(g[0]), len(g), sum(r.count(".") for r in g)))
        if args.show:
            print("\n".join("".join(r) for r in g))
        if not args.check:
            write_json(os.path.join(args.out, name + ".tmj"),
                       level_map(g, start, goal, with_bounds, parallax_y, THINGS.get(name)))
    if failed:
        return 1
    if not args.check:
        write_json(os.path.join(args.out, "terrain.tsj"), terrain_tileset("terrain", False))
        write_json(os.path.join(args.out, "terrain-shapes.tsj"), terrain_tileset("terrain-shapes", True))
        write_json(os.path.join(args.out, "bounds.tsj"), bounds_tileset())
        write_json(os.path.join(args.out, "BACK1.tsj"), background_tileset())
        paint.write_png(os.path.join(args.out, "terrain.png"), terrain_picture())
        paint.write_png(os.path.join(args.out, "bounds.png"), bounds_picture())
        with open(os.path.join(ROOT, "assets", "BACK1TileSet.png"), "rb") as src:
            data = src.read()
        with open(os.path.join(args.out, "BACK1TileSet.png"), "wb") as dst:
            dst.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
