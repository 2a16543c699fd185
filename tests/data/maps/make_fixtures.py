#!/usr/bin/env python3
"""Writes the map readers' test fixtures: TMX files by hand, their JSON forms by Tiled itself.

    QT_QPA_PLATFORM=offscreen tests/data/maps/make_fixtures.py

Every .tmj/.tsj here that has a .tmx/.tsx of the same name was written by `tiled --export-map`
(or --export-tileset), so the readers are tested on Tiled's own output."""
import base64, gzip, os, struct, subprocess, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
H, V, D = 0x80000000, 0x40000000, 0x20000000

# The encoding fixtures' one layer: 4 x 3 cells, both tile sets, flips.
CELLS = [1, 2 | H, 3 | V, 4 | D,
         9, 14, 0, 8,
         5 | H | V, 0, 10, 1]


def png(path, width, height):
    """A grey picture of the given size (the readers never decode it; Tiled wants it there)."""
    rows = b"".join(b"\0" + bytes([128, 128, 128]) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    body = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(body)


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def raw(cells):
    return b"".join(struct.pack("<I", c) for c in cells)


def data_element(encoding, cells, width):
    if encoding == "csv":
        rows = [",".join(str(c) for c in cells[i:i + width]) for i in range(0, len(cells), width)]
        return '<data encoding="csv">\n' + ",\n".join(rows) + "\n</data>"
    if encoding == "xml":
        return "<data>\n" + "".join('   <tile gid="%d"/>\n' % c if c else "   <tile/>\n" for c in cells) + "  </data>"
    packed = {"base64": raw(cells), "zlib": zlib.compress(raw(cells)), "gzip": gzip.compress(raw(cells))}[encoding]
    compression = "" if encoding == "base64" else ' compression="%s"' % encoding
    return '<data encoding="base64"%s>\n   %s\n  </data>' % (compression, base64.b64encode(packed).decode())


TILESET_A = """ <tileset firstgid="1" name="a" tilewidth="16" tileheight="16" tilecount="8" columns="4">
  <properties>
   <property name="kind" value="rock"/>
  </properties>
  <image source="pictures/a.png" width="64" height="32"/>
  <tile id="1" type="water">
   <properties>
    <property name="solid" type="bool" value="false"/>
   </properties>
   <animation>
    <frame tileid="1" duration="100"/>
    <frame tileid="5" duration="250"/>
   </animation>
  </tile>
  <tile id="2">
   <objectgroup draworder="index" id="2">
    <object id="1" x="0" y="0" width="16" height="8"/>
    <object id="2" x="1" y="2" width="4" height="5">
     <ellipse/>
    </object>
    <object id="3" x="8" y="8">
     <polygon points="0,0 8,0 0,8"/>
    </object>
    <object id="4" x="0" y="16">
     <polyline points="0,0 8,-4 16,0"/>
    </object>
    <object id="5" x="3.5" y="4.25">
     <point/>
    </object>
   </objectgroup>
  </tile>
 </tileset>
"""

TILESET_B = """<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="b" tilewidth="16" tileheight="16" spacing="2" margin="1" tilecount="6" columns="3">
 <tileoffset x="2" y="-3"/>
 <properties>
  <property name="friction" type="float" value="0.25"/>
 </properties>
 <image source="pictures/b.png" width="54" height="36"/>
 <tile id="4">
  <animation>
   <frame tileid="4" duration="17"/>
   <frame tileid="5" duration="33"/>
  </animation>
 </tile>
</tileset>
"""


def map_head(width, height, infinite=0, next_layer=2, next_object=1):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
            'width="%d" height="%d" tilewidth="16" tileheight="16" infinite="%d" nextlayerid="%d" nextobjectid="%d">\n'
            % (width, height, infinite, next_layer, next_object))


def encodings_map(encoding, tileset_b="b.tsx"):
    return (map_head(4, 3) + TILESET_A + ' <tileset firstgid="9" source="%s"/>\n' % tileset_b
            + ' <layer id="1" name="ground" width="4" height="3">\n  %s\n </layer>\n</map>\n'
            % data_element(encoding, CELLS, 4))


FEATURES = map_head(6, 4, next_layer=9, next_object=12).replace('infinite="0"', 'infinite="0" backgroundcolor="#102030"') + """ <properties>
  <property name="dark" type="bool" value="true"/>
  <property name="gravity" type="float" value="600.5"/>
  <property name="lives" type="int" value="3"/>
  <property name="music" type="file" value="sounds/theme.ogg"/>
  <property name="note" value="two&#10;lines"/>
  <property name="target" type="object" value="3"/>
  <property name="tint" type="color" value="#ff804020"/>
  <property name="title" value="Caves"/>
 </properties>
""" + TILESET_A + """ <tileset firstgid="9" source="b.tsx"/>
 <group id="5" name="scenery" opacity="0.5" offsetx="10" offsety="-4" parallaxx="0.5" parallaxy="0.25">
  <layer id="1" name="back" width="6" height="4" opacity="0.8" offsetx="2" parallaxx="0.5">
   %s
  </layer>
  <group id="6" name="deep" visible="0" parallaxx="2">
   <layer id="2" name="deeper" width="6" height="4">
    %s
   </layer>
  </group>
 </group>
 <layer id="3" name="front" width="6" height="4" tintcolor="#80ff0000">
  <properties>
   <property name="role" value="foreground"/>
  </properties>
  %s
 </layer>
 <objectgroup id="4" name="things">
  <object id="1" name="box" type="crate" x="16" y="8" width="32" height="16" rotation="45"/>
  <object id="2" name="ring" x="40" y="20" width="10" height="6">
   <ellipse/>
  </object>
  <object id="3" name="player" x="24.5" y="40">
   <properties>
    <property name="facing" value="left"/>
    <property name="speed" type="float" value="1.5"/>
   </properties>
   <point/>
  </object>
  <object id="4" name="roof" x="0" y="0">
   <polygon points="0,0 32,0 16,-12"/>
  </object>
  <object id="5" name="rope" x="50" y="10" visible="0">
   <polyline points="0,0 10,20 -5,30"/>
  </object>
  <object id="6" name="sign" gid="%d" x="64" y="48" width="16" height="16"/>
 </objectgroup>
 <imagelayer id="8" name="sky">
  <image source="pictures/sky.png" width="8" height="8"/>
 </imagelayer>
</map>
""" % (data_element("csv", [1, 2, 3, 4, 5, 6] * 4, 6), data_element("csv", [0] * 23 + [9], 6),
       data_element("base64", [9 | V] + [0] * 22 + [1 | H], 6), 9 | H)


# What an object layer may hold beyond shapes: its colour, text, a template's instance (which says
# only what it changes), class and object properties. (Tiled 1.8 drops what it was not told to
# change on export: a class property's type without a project, an instance's changed size.)
CRATE_TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<template>
 <object type="crate" width="24" height="24"/>
</template>
"""

OBJECTS = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="4" height="4" tilewidth="16" tileheight="16" infinite="0" nextlayerid="3" nextobjectid="5">
 <properties>
  <property name="crate" type="class">
   <properties>
    <property name="density" type="float" value="0.002"/>
    <property name="bouncy" type="bool" value="true"/>
   </properties>
  </property>
 </properties>
 <objectgroup id="2" name="things" color="#ff8000">
  <object id="1" name="label" x="8" y="4" width="60" height="20">
   <text fontfamily="Sans" pixelsize="12" wrap="1" color="#102030" bold="1" halign="center" valign="bottom">Mind the gap</text>
  </object>
  <object id="2" template="crate.tx" x="30" y="40"/>
  <object id="3" template="crate.tx" name="big" x="60" y="40" rotation="30"/>
  <object id="4" name="hinge" x="10" y="50">
   <properties>
    <property name="a" type="object" value="3"/>
    <property name="joint" value="pivot"/>
   </properties>
   <point/>
  </object>
 </objectgroup>
</map>
"""


def chunked(encoding, chunks):
    parts = []
    for (x, y, cells) in chunks:
        inner = data_element(encoding, cells, 16)
        body = inner[inner.index(">") + 1:inner.rindex("<")]
        parts.append('   <chunk x="%d" y="%d" width="16" height="16">%s</chunk>' % (x, y, body))
    head = data_element(encoding, [0], 1)
    return head[:head.index(">") + 1] + "\n" + "\n".join(parts) + "\n  </data>"


def infinite_map():
    first = [0] * 256
    first[0], first[17], first[255] = 1, 2 | H, 3
    second = [0] * 256
    second[5] = 9
    third = [4] * 256
    return (map_head(30, 20, infinite=1, next_layer=3) + TILESET_A + ' <tileset firstgid="9" source="b.tsx"/>\n'
            + ' <layer id="1" name="sparse" width="30" height="20">\n  %s\n </layer>\n' % chunked("csv", [(-16, 0, first), (16, 32, second)])
            + ' <layer id="2" name="packed" width="30" height="20">\n  %s\n </layer>\n' % chunked("zlib", [(0, -16, third)])
            + '</map>\n')


def tiled(*args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["tiled", *args], cwd=HERE, env=env, check=True, stderr=subprocess.DEVNULL, timeout=120)


def main():
    os.makedirs(os.path.join(HERE, "pictures"), exist_ok=True)
    png(os.path.join(HERE, "pictures", "a.png"), 64, 32)
    png(os.path.join(HERE, "pictures", "b.png"), 54, 36)
    png(os.path.join(HERE, "pictures", "sky.png"), 8, 8)
    write("b.tsx", TILESET_B)
    tiled("--export-tileset", "b.tsx", "b.tsj")
    for encoding in ["csv", "xml", "base64", "zlib", "gzip"]:
        write("enc-%s.tmx" % encoding, encodings_map(encoding))
        if encoding != "xml":  # JSON has no XML form; Tiled would write it as CSV
            tiled("--export-map", "enc-%s.tmx" % encoding, "enc-%s.tmj" % encoding)
    with open(os.path.join(HERE, "enc-gzip.tmx.gz"), "wb") as f:
        f.write(gzip.compress(encodings_map("gzip").encode(), mtime=0))
    write("ext-tsj.tmx", encodings_map("csv", "b.tsj"))
    tiled("--export-map", "ext-tsj.tmx", "ext-tsj.tmj")
    tiled("--export-map", "--embed-tilesets", "enc-csv.tmx", "embedded.tmx")
    tiled("--export-map", "--embed-tilesets", "enc-csv.tmx", "embedded.tmj")
    write("features.tmx", FEATURES)
    tiled("--export-map", "features.tmx", "features.tmj")
    write("crate.tx", CRATE_TEMPLATE)
    write("objects.tmx", OBJECTS)
    tiled("--export-map", "objects.tmx", "objects.tmj")
    write("infinite.tmx", infinite_map())
    tiled("--export-map", "infinite.tmx", "infinite.tmj")


if __name__ == "__main__":
    main()
