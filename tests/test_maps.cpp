// The map file layer (maps/): Tiled's JSON and TMX readers and the JSON writer, on fixtures that
// Tiled itself wrote or converted (tests/data/maps/make_fixtures.py), on hand-made bad input, and
// through Tiled's own command line (label interop).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdlib.h>  // mkdtemp
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "maps/gid_mapper.hpp"
#include "maps/tiled_map.hpp"

namespace {

using namespace quorvale::tiled;
namespace fs = std::filesystem;

// The root comes from a macro that the build defines, so the fixtures are looked up from the
// source tree and not relative to the directory the test is started in.
const fs::path kDir = fs::path(QUORVALE_SOURCE_DIR) / "tests/data/maps";

// Short names keep the expected cells readable as tile | flips. The flips sit in high bits clear
// of the tile id: 2 | H is the number 2147483650, 3 | V is 1073741827 and 4 | D is 536870916.
constexpr uint32_t H = kFlippedHorizontally;
constexpr uint32_t V = kFlippedVertically;
constexpr uint32_t D = kFlippedDiagonally;

// The one layer of every enc-*, ext-* and embedded fixture: 4 x 3 cells over both tile sets.
const std::vector<uint32_t> kCells = {1, 2 | H, 3 | V, 4 | D, 9, 14, 0, 8, 5 | H | V, 0, 10, 1};

// Files in memory in front of the disk: what a test writes, or bad input made up on the spot.
struct MemoryFiles {
    // Keyed by the normalised path, both when storing and when looking up, so a file reached by a
    // roundabout name is still found: /mem/maps/../shared/b.tsj and /mem/shared/b.tsj are one
    // entry.
    std::map<fs::path, std::string> files;
    // The returned function holds a pointer to this object, so the MemoryFiles must outlive it. It
    // looks into the map at the moment of the call, so a Put made after Reader() is seen too.
    FileReader Reader() const {
        return [this](const fs::path& file) -> std::optional<std::string> {
            // lexically_normal works on the text of the path alone, which lets folders such as
            // /mem exist nowhere but here.
            auto found = files.find(file.lexically_normal());
            if (found != files.end()) return found->second;
            // What was not put in memory comes from the disk, so a map written in memory beside
            // the fixtures can still name real files there.
            return DiskReader()(file);
        };
    }
    // A second Put under the same path replaces the first text; tests that reuse one name in a
    // loop count on this.
    void Put(const fs::path& file, std::string text) { files[file.lexically_normal()] = std::move(text); }
};

// Nothing is caught here: a fixture that the reader refuses throws MapError out of the test body,
// which GoogleTest reports as a failure.
Map ReadFixture(const std::string& name) { return ReadMap(kDir / name, DiskReader()); }

// The message of the MapError that reading `file` throws, or "(no error)".
std::string RefusalOf(const MemoryFiles& files, const fs::path& file) {
    // Just MapError counts as a refusal. Another exception, such as one from the JSON library that
    // the reader let through, passes on and fails the test.
    try {
        ReadMap(file, files.Reader());
    } catch (const MapError& e) {
        return e.what();
    }
    // Input that was accepted gives a text no expected message equals, so the comparison fails and
    // shows what happened.
    return "(no error)";
}

// The reference points into `map`, so callers keep the map in a local variable and do not pass a
// temporary. If two layers share a name, the first in the list is returned; a missing one throws,
// which ends the test with its name in the report.
const Layer& LayerNamed(const Map& map, const std::string& name) {
    for (const Layer& l : map.layers) {
        if (l.name == name) return l;
    }
    throw std::runtime_error("no layer " + name);
}

// As with LayerNamed, the result lives as long as the layer does, and the first match wins.
const MapObject& ObjectNamed(const Layer& layer, const std::string& name) {
    for (const MapObject& o : layer.objects) {
        if (o.name == name) return o;
    }
    throw std::runtime_error("no object " + name);
}

// --- Layer encodings ------------------------------------------------------------------------------

TEST(MapsEncodings, EveryEncodingInBothFormatsGivesTheSameCells) {
    // One model is expected from the whole list, so a new encoding is covered by adding its
    // fixture here, provided it holds the same two tile sets and the same layer. The .tmx.gz entry
    // takes the path where the whole file is compressed, not just the cells.
    const std::vector<std::string> fixtures = {"enc-csv.tmx",
                                               "enc-xml.tmx",
                                               "enc-base64.tmx",
                                               "enc-zlib.tmx",
                                               "enc-gzip.tmx",
                                               "enc-gzip.tmx.gz",
                                               "enc-csv.tmj",
                                               "enc-base64.tmj",
                                               "enc-zlib.tmj",
                                               "enc-gzip.tmj",
                                               "ext-tsj.tmx",
                                               "ext-tsj.tmj",
                                               "embedded.tmx",
                                               "embedded.tmj"};
    for (const std::string& name : fixtures) {
        // The checks below run once per fixture on the same lines; the trace adds the file's name
        // to a failure.
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        EXPECT_EQ(map.width, 4);
        EXPECT_EQ(map.height, 3);
        EXPECT_EQ(map.tileWidth, 16);
        // ASSERT and not EXPECT, because layers[0] is taken next and would be out of range in an
        // empty list. It leaves the whole test, so the remaining fixtures are not tried after such
        // a failure.
        ASSERT_EQ(map.layers.size(), 1u);
        const Layer& layer = map.layers[0];
        EXPECT_EQ(layer.kind, Layer::Kind::Tiles);
        EXPECT_EQ(layer.name, "ground");
        EXPECT_EQ(layer.width, 4);
        EXPECT_EQ(layer.height, 3);
        // Comparing the whole list checks the order of the rows, the empty cells and the flip bits
        // at once.
        EXPECT_EQ(layer.gids, kCells);
        ASSERT_EQ(map.tilesets.size(), 2u);
        // Set a has 8 tiles and so takes gids 1 to 8, and b begins at 9. In kCells, 8 is therefore
        // the last tile of a, 9 the first of b and 14 the last of b's six.
        EXPECT_EQ(map.tilesets[0].firstGid, 1u);
        EXPECT_EQ(map.tilesets[1].firstGid, 9u);
    }
}

// gzip's members one after another, as `cat a.gz b.gz > c.gz` makes them: gunzip reads them as one
// stream, and so does the reader; bytes after a member that are no member are refused.
std::string Gzip(const std::string& text) {
    // Zeroed members matter: null allocator fields tell zlib to use its own allocation functions.
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own
    // zlib wrapper. The checks in this function are EXPECT because ASSERT needs a function that
    // returns void.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size this stream can need, so one deflate call with Z_FINISH
    // has room to complete and must answer Z_STREAM_END. It has to come after deflateInit2, as the
    // bound depends on the settings made there.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // zlib's input pointer is not const by default, but deflate does not write through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cut to what was really produced. Leftover zero bytes would otherwise stand between two
    // members once the results are joined.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(MapsEncodings, AGzipOfSeveralMembersIsReadAsOneStream) {
    std::ifstream in(kDir / "features.tmx", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is cut at 100 and 300. substr throws when its start lies past the end, and with
    // more than 300 bytes the third member also has something in it.
    ASSERT_GT(text.size(), 300u);
    const Map whole = ReadFixture("features.tmx");
    MemoryFiles files;
    const std::string thirds = Gzip(text.substr(0, 100)) + Gzip(text.substr(100, 200)) + Gzip(text.substr(300));
    // The file is placed in the fixtures' own folder so that relative names in it, of pictures and
    // tile sets, resolve to the same paths as in features.tmx. In another folder the two models
    // would differ.
    files.Put(kDir / "members.tmx.gz", thirds);
    EXPECT_EQ(ReadMap(kDir / "members.tmx.gz", files.Reader()), whole);
    // The first member is whole and valid here, so a reader that stopped at its end would accept
    // the file. The refusal shows that it looks at what follows.
    files.Put(kDir / "trailing.tmx.gz", Gzip(text) + "not a member");
    EXPECT_EQ(RefusalOf(files, kDir / "trailing.tmx.gz"),
              (kDir / "trailing.tmx.gz").generic_string() + ": gzip data is corrupt");
}

// --- Tile sets ------------------------------------------------------------------------------------

// Tile set a (embedded everywhere): properties, an animation and a tile with every collision shape.
void ExpectTilesetA(const Tileset& a) {
    EXPECT_EQ(a.name, "a");
    // An empty source means the tile set is embedded in the map; an external one keeps the name
    // the map gave it.
    EXPECT_TRUE(a.source.empty());
    EXPECT_EQ(a.tileCount, 8);
    EXPECT_EQ(a.columns, 4);
    // image is the text as the file has it, while imagePath is that text joined to the folder of
    // the file that names it. The writer needs the first and whoever opens the picture the second.
    EXPECT_EQ(a.image, "pictures/a.png");
    EXPECT_EQ(a.imagePath, kDir / "pictures/a.png");
    EXPECT_EQ(a.imageWidth, 64);
    EXPECT_EQ(a.imageHeight, 32);
    ASSERT_EQ(a.properties.size(), 1u);
    // A property is its name, its type, its value as text whatever the type, and last the name of
    // its class, which is empty unless the type is "class".
    EXPECT_EQ(a.properties[0], (Property{"kind", "string", "rock", ""}));
    // The list holds the tiles that carry something of their own, here two of the eight, so a
    // position in it is not a tile id. An ASSERT in this helper returns from the helper alone; the
    // calling test goes on.
    ASSERT_EQ(a.tiles.size(), 2u);
    const TileInfo& water = a.tiles[0];
    EXPECT_EQ(water.id, 1u);
    EXPECT_EQ(water.type, "water");
    // A frame is a tile id local to the set and a time in milliseconds: tile 1 for 100, then tile
    // 5 for 250.
    EXPECT_EQ(water.animation, (std::vector<AnimationFrame>{{1, 100}, {5, 250}}));
    ASSERT_EQ(water.properties.size(), 1u);
    EXPECT_EQ(water.properties[0], (Property{"solid", "bool", "false", ""}));
    const TileInfo& shaped = a.tiles[1];
    EXPECT_EQ(shaped.id, 2u);
    ASSERT_EQ(shaped.collision.size(), 5u);
    using S = MapObject::Shape;
    EXPECT_EQ(shaped.collision[0].shape, S::Rectangle);
    // Exact comparison of doubles is fine for these values, since whole numbers, halves and
    // quarters have an exact binary form.
    EXPECT_EQ(shaped.collision[0].width, 16.0);
    EXPECT_EQ(shaped.collision[0].height, 8.0);
    EXPECT_EQ(shaped.collision[1].shape, S::Ellipse);
    EXPECT_EQ(shaped.collision[1].x, 1.0);
    EXPECT_EQ(shaped.collision[1].height, 5.0);
    EXPECT_EQ(shaped.collision[2].shape, S::Polygon);
    EXPECT_EQ(shaped.collision[2].points, (std::vector<Point>{{0, 0}, {8, 0}, {0, 8}}));
    EXPECT_EQ(shaped.collision[3].shape, S::Polyline);
    EXPECT_EQ(shaped.collision[3].y, 16.0);
    // Points are relative to the object's own position. With y at 16, the middle point's -4 lies
    // at 12 in the tile.
    EXPECT_EQ(shaped.collision[3].points, (std::vector<Point>{{0, 0}, {8, -4}, {16, 0}}));
    EXPECT_EQ(shaped.collision[4].shape, S::Point);
    EXPECT_EQ(shaped.collision[4].x, 3.5);
    EXPECT_EQ(shaped.collision[4].y, 4.25);
}

// Tile set b: margin, spacing, a tile offset, a float property, an animation.
void ExpectTilesetB(const Tileset& b) {
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(b.margin, 1);
    EXPECT_EQ(b.spacing, 2);
    EXPECT_EQ(b.tileCount, 6);
    // The counts follow from the picture: two margins of 1, three tiles of 16 and two gaps of 2
    // make its width of 54.
    EXPECT_EQ(b.columns, 3);
    EXPECT_EQ(b.tileOffsetX, 2);
    EXPECT_EQ(b.tileOffsetY, -3);
    EXPECT_EQ(b.image, "pictures/b.png");
    EXPECT_EQ(b.imagePath, kDir / "pictures/b.png");
    EXPECT_EQ(b.imageWidth, 54);
    EXPECT_EQ(b.imageHeight, 36);
    ASSERT_EQ(b.properties.size(), 1u);
    EXPECT_EQ(b.properties[0], (Property{"friction", "float", "0.25", ""}));
    ASSERT_EQ(b.tiles.size(), 1u);
    EXPECT_EQ(b.tiles[0].id, 4u);
    // Both frames are within the six tiles, whose local ids run from 0 to 5.
    EXPECT_EQ(b.tiles[0].animation, (std::vector<AnimationFrame>{{4, 17}, {5, 33}}));
}

TEST(MapsTilesets, ExternalAndEmbeddedTileSetsReadAlikeInBothFormats) {
    struct Case {
        const char* file;
        const char* source;  // tile set b's source as the map names it
    };
    // The three ways to hold set b, in an XML file, in a JSON file and inside the map, are each
    // tried from both map formats. This includes a JSON map naming an XML tile set and an XML map
    // naming a JSON one.
    const Case cases[] = {{"enc-csv.tmx", "b.tsx"},
                          {"enc-csv.tmj", "b.tsx"},
                          {"ext-tsj.tmx", "b.tsj"},
                          {"ext-tsj.tmj", "b.tsj"},
                          {"embedded.tmx", ""},
                          {"embedded.tmj", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Map map = ReadFixture(c.file);
        ASSERT_EQ(map.tilesets.size(), 2u);
        ExpectTilesetA(map.tilesets[0]);
        ExpectTilesetB(map.tilesets[1]);
        // The source is the one thing that may differ between the cases, which is why it is
        // checked here and not in ExpectTilesetB.
        EXPECT_EQ(map.tilesets[1].source, c.source);
    }
}

TEST(MapsTilesets, ExternalTileSetsResolveAgainstTheFileThatNamesThem) {
    // The map in a folder of its own names ../shared/b.tsj, whose picture is relative to itself.
    MemoryFiles files;
    // The real fixture is copied into memory under another folder, so a picture path that still
    // points at the fixtures would be noticed.
    std::ifstream in(kDir / "b.tsj");
    std::stringstream tsj;
    tsj << in.rdbuf();
    files.Put("/mem/shared/b.tsj", tsj.str());
    files.Put("/mem/maps/m.tmj",
              R"({"type":"map","orientation":"orthogonal","width":1,"height":1,"tilewidth":16,"tileheight":16,
                  "tilesets":[{"firstgid":1,"source":"../shared/b.tsj"}],
                  "layers":[{"type":"tilelayer","name":"l","width":1,"height":1,"data":[6]}]})");
    const Map map = ReadMap("/mem/maps/m.tmj", files.Reader());
    ASSERT_EQ(map.tilesets.size(), 1u);
    // The source stays as the map wrote it, dots and all, so that it can be written back
    // unchanged.
    EXPECT_EQ(map.tilesets[0].source, "../shared/b.tsj");
    // fs::path compares element by element without looking at the disk, so
    // /mem/shared/../shared/pictures/b.png would not be equal: the reader has to hand out a
    // normalised path.
    EXPECT_EQ(map.tilesets[0].imagePath, fs::path("/mem/shared/pictures/b.png"));
    EXPECT_EQ(map.layers[0].gids, std::vector<uint32_t>{6});
}

TEST(MapsTilesets, ATileSetWithoutItsCountIsCountedFromItsPicture) {
    // b.tsx's picture: 54 x 36 pixels, 16-pixel tiles, margin 1, spacing 2: 3 x 2 tiles.
    MemoryFiles files;
    // Neither tilecount nor columns is given. The cell holds gid 6, the last of the six tiles, so
    // a count that came out too small would already refuse the map.
    files.Put("/mem/m.tmx", R"(<?xml version="1.0"?>
<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="b" tilewidth="16" tileheight="16" spacing="2" margin="1">
  <image source="b.png" width="54" height="36"/>
 </tileset>
 <layer id="1" name="l" width="1" height="1"><data encoding="csv">6</data></layer>
</map>
)");
    const Map map = ReadMap("/mem/m.tmx", files.Reader());
    // Across: 2 margins of 1 + 3 tiles of 16 + 2 gaps of 2 = 54. Down: 2 margins of 1 + 2 tiles of
    // 16 + 1 gap of 2 = 36. Hence 3 columns and 3 x 2 = 6 tiles.
    EXPECT_EQ(map.tilesets[0].columns, 3);
    EXPECT_EQ(map.tilesets[0].tileCount, 6);
    // Written back, the counted values must give the same model as counting them did. The folder
    // stays /mem so that the picture's path is the same too.
    files.Put("/mem/m.tmj", WriteMapJson(map));
    EXPECT_EQ(ReadMap("/mem/m.tmj", files.Reader()), map);

    // An animation is held to the counted tiles in both formats, as it is once the count is
    // written: frame 5 is the last tile, frame 6 is past it.
    struct Case {
        const char* file;
        const char* text;
    };
    // The word FRAME marks where the loop puts the tile id: inside quotes in the XML, bare in the
    // JSON, where it has to become a number.
    const Case animated[] = {
        {"/mem/a.tmx", R"(<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="b" tilewidth="16" tileheight="16" spacing="2" margin="1">
  <image source="b.png" width="54" height="36"/>
  <tile id="0"><animation><frame tileid="FRAME" duration="10"/></animation></tile>
 </tileset>
</map>)"},
        {"/mem/a.tmj", R"({"type": "map", "orientation": "orthogonal", "width": 1, "height": 1,
 "tilewidth": 16, "tileheight": 16, "layers": [],
 "tilesets": [{"firstgid": 1, "name": "b", "tilewidth": 16, "tileheight": 16, "spacing": 2,
   "margin": 1, "image": "b.png", "imagewidth": 54, "imageheight": 36,
   "tiles": [{"id": 0, "animation": [{"tileid": FRAME, "duration": 10}]}]}]})"},
    };
    for (const Case& c : animated) {
        SCOPED_TRACE(c.file);
        for (const int frame : {5, 6}) {
            std::string text = c.text;
            // find tells upper from lower case, so the elements named frame are passed over and
            // the five letters of the marker are replaced. The text is copied anew for each frame
            // number.
            text.replace(text.find("FRAME"), 5, std::to_string(frame));
            files.Put(c.file, text);
            if (frame == 5) {
                EXPECT_EQ(ReadMap(c.file, files.Reader()).tilesets[0].tiles[0].animation[0].tileId, 5u);
                continue;
            }
            try {
                ReadMap(c.file, files.Reader());
                // The check on the message stands in the catch block; without this line a reader
                // that accepted frame 6 would pass unnoticed.
                ADD_FAILURE() << "a frame past the counted tiles was taken";
            } catch (const MapError& e) {
                // Just this part is looked for, because the place in front of it is a line number
                // in one format and a JSON path in the other.
                EXPECT_NE(std::string(e.what()).find("shows tile 6, beyond the tile set's 6 tiles"), std::string::npos)
                    << e.what();
            }
        }
    }
}

// --- Groups, objects, properties ----------------------------------------------------------------

TEST(MapsFeatures, GroupsAreFlattenedAsTiledComposesThem) {
    for (const char* name : {"features.tmx", "features.tmj"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        std::vector<std::string> names;
        // The groups themselves must not appear, and the order of the rest is part of the check.
        for (const Layer& l : map.layers) names.push_back(l.name);
        EXPECT_EQ(names, (std::vector<std::string>{"back", "deeper", "front", "things", "sky"}));
        // back: in scenery (opacity 0.5, offset (10, -4), parallax (0.5, 0.25)); its own opacity
        // 0.8, offset x 2, parallax x 0.5.
        const Layer& back = LayerNamed(map, "back");
        // Opacity and parallax multiply down the groups and offsets add up: 0.5 x 0.8 = 0.4, 10 +
        // 2 = 12, 0.5 x 0.5 = 0.25. The opacity is compared with a tolerance, as 0.8 and 0.4 have
        // no exact binary form; the other values have one.
        EXPECT_DOUBLE_EQ(back.opacity, 0.4);
        EXPECT_TRUE(back.visible);
        EXPECT_EQ(back.offsetX, 12.0);
        EXPECT_EQ(back.offsetY, -4.0);
        EXPECT_EQ(back.parallaxX, 0.25);
        EXPECT_EQ(back.parallaxY, 0.25);
        EXPECT_EQ(back.gids,
                  (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
        // deeper: in the hidden group deep (parallax x 2) inside scenery.
        const Layer& deeper = LayerNamed(map, "deeper");
        // Visibility is combined as well: a layer inside a hidden group is hidden. Its other
        // values pass through both groups, so parallax x is 0.5 x 2 = 1 while y stays at scenery's
        // 0.25.
        EXPECT_FALSE(deeper.visible);
        EXPECT_DOUBLE_EQ(deeper.opacity, 0.5);
        EXPECT_EQ(deeper.offsetX, 10.0);
        EXPECT_EQ(deeper.parallaxX, 1.0);
        EXPECT_EQ(deeper.parallaxY, 0.25);
        EXPECT_EQ(deeper.gids.back(), 9u);
        const Layer& front = LayerNamed(map, "front");
        EXPECT_EQ(front.parallaxX, 1.0);
        EXPECT_EQ(front.offsetX, 0.0);
        // With eight digits, Tiled's colours put the alpha first: 80 is the alpha and ff0000 the
        // red.
        EXPECT_EQ(front.tintColor, "#80ff0000");
        // The first and last cells carry flips, so bits lost at either end of the data would show.
        EXPECT_EQ(front.gids.front(), 9u | V);
        EXPECT_EQ(front.gids.back(), 1u | H);
        // FindProperty gives a null pointer when there is no such property, and the next line
        // follows the pointer.
        ASSERT_NE(FindProperty(front.properties, "role"), nullptr);
        EXPECT_EQ(FindProperty(front.properties, "role")->value, "foreground");
        const Layer& sky = LayerNamed(map, "sky");
        EXPECT_EQ(sky.kind, Layer::Kind::Image);
        EXPECT_EQ(sky.image, "pictures/sky.png");
    }
}

TEST(MapsFeatures, ObjectsOfEveryShape) {
    using S = MapObject::Shape;
    for (const char* name : {"features.tmx", "features.tmj"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        const Layer& things = LayerNamed(map, "things");
        EXPECT_EQ(things.kind, Layer::Kind::Objects);
        // The six objects looked up by name below are the whole layer, so a stray or doubled one
        // fails here.
        ASSERT_EQ(things.objects.size(), 6u);
        const MapObject& box = ObjectNamed(things, "box");
        EXPECT_EQ(box.shape, S::Rectangle);
        EXPECT_EQ(box.type, "crate");
        EXPECT_EQ(box.id, 1);
        EXPECT_EQ(box.x, 16.0);
        EXPECT_EQ(box.width, 32.0);
        EXPECT_EQ(box.rotation, 45.0);
        const MapObject& ring = ObjectNamed(things, "ring");
        EXPECT_EQ(ring.shape, S::Ellipse);
        EXPECT_EQ(ring.height, 6.0);
        const MapObject& player = ObjectNamed(things, "player");
        EXPECT_EQ(player.shape, S::Point);
        EXPECT_EQ(player.x, 24.5);
        EXPECT_EQ(player.y, 40.0);
        // Properties are compared in order, with numbers as text: the speed is "1.5" and not a
        // double.
        EXPECT_EQ(player.properties, (Properties{{"facing", "string", "left", ""}, {"speed", "float", "1.5", ""}}));
        const MapObject& roof = ObjectNamed(things, "roof");
        EXPECT_EQ(roof.shape, S::Polygon);
        EXPECT_EQ(roof.points, (std::vector<Point>{{0, 0}, {32, 0}, {16, -12}}));
        const MapObject& rope = ObjectNamed(things, "rope");
        EXPECT_EQ(rope.shape, S::Polyline);
        EXPECT_FALSE(rope.visible);
        EXPECT_EQ(rope.points, (std::vector<Point>{{0, 0}, {10, 20}, {-5, 30}}));
        const MapObject& sign = ObjectNamed(things, "sign");
        // An object that shows a tile keeps the flips in its gid just as a cell does.
        EXPECT_EQ(sign.gid, 9u | H);
        EXPECT_EQ(sign.y, 48.0);
    }
}

// Writes `map` beside the fixtures (in memory) as NAME.tmj with its external tile sets, and reads
// it back.
Map WrittenAndRead(const Map& map, const std::string& name) {
    // A fresh store for this one trip, so calls that use the same name do not see each other's
    // files.
    MemoryFiles files;
    for (const Tileset& t : map.tilesets) {
        // The tile sets go under the names the map uses, in front of the disk's copies; without
        // this the fixture would be read again and the tile set writer would go untested. JSON is
        // stored even under a name such as b.tsx, so reading it back requires that the reader does
        // not go by the ending.
        if (!t.source.empty()) files.Put(kDir / t.source, WriteTilesetJson(t));
    }
    // The fixtures' folder is needed for equality: paths in the model are resolved against the
    // folder of the file that was read.
    files.Put(kDir / (name + ".tmj"), WriteMapJson(map));
    return ReadMap(kDir / (name + ".tmj"), files.Reader());
}

// Text, templates' instances, the layer's colour and class properties: kept in both formats, the
// same model from each, and written back as they were read.
TEST(MapsFeatures, ObjectLayersKeepTextTemplatesAndColour) {
    for (const char* name : {"objects.tmx", "objects.tmj"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        const Layer& things = LayerNamed(map, "things");
        EXPECT_EQ(things.color, "#ff8000");
        ASSERT_EQ(things.objects.size(), 4u);
        const MapObject& label = ObjectNamed(things, "label");
        // The next lines read through the optional, which is undefined when it is empty.
        ASSERT_TRUE(label.text.has_value());
        EXPECT_EQ(label.text->text, "Mind the gap");
        EXPECT_EQ(label.text->fontFamily, "Sans");
        EXPECT_EQ(label.text->pixelSize, 12);
        EXPECT_TRUE(label.text->wrap && label.text->bold && label.text->kerning);
        EXPECT_FALSE(label.text->italic);
        EXPECT_EQ(label.text->hAlign, "center");
        EXPECT_EQ(label.text->vAlign, "bottom");
        EXPECT_EQ(label.text->color, "#102030");
        const MapObject& big = ObjectNamed(things, "big");
        EXPECT_EQ(big.templateFile, "crate.tx");
        EXPECT_EQ(big.rotation, 30.0);
        EXPECT_EQ(big.width, 0.0);  // the template's own size stays in the template
        EXPECT_EQ(things.objects[1].templateFile, "crate.tx");
        const MapObject& hinge = ObjectNamed(things, "hinge");
        // The value of an object property is the id of another object, kept as text like the rest.
        EXPECT_EQ(hinge.properties, (Properties{{"a", "object", "3", ""}, {"joint", "string", "pivot", ""}}));
        ASSERT_EQ(map.properties.size(), 1u);
        // A class property holds its members together in its one value; ClassMembers lays them out
        // as ordinary properties, each with a type and a text value.
        EXPECT_EQ(ClassMembers(map.properties[0]),
                  (Properties{{"bouncy", "bool", "true", ""}, {"density", "float", "0.002", ""}}));
        EXPECT_EQ(WrittenAndRead(map, "written"), map);
    }
    // The comparisons above treat each format alone; this one also covers fields that none of them
    // names.
    EXPECT_EQ(ReadFixture("objects.tmx"), ReadFixture("objects.tmj"));
    // The instance is written with only what it changes, or it would override the template.
    const std::string written = WriteMapJson(ReadFixture("objects.tmx"));
    // The first "template" in the text belongs to the first instance written. Its JSON object is
    // then cut out from the last { before that key to the next } after it, which is enough as long
    // as no nested object stands in between.
    const size_t instance = written.find("\"template\"");
    ASSERT_NE(instance, std::string::npos);
    const std::string around =
        written.substr(written.rfind('{', instance), written.find('}', instance) - written.rfind('{', instance));
    EXPECT_EQ(around.find("\"width\""), std::string::npos) << around;
    EXPECT_EQ(around.find("\"ellipse\""), std::string::npos) << around;
    // What an instance does say comes back: a shape, a text, a size.
    Map changed = ReadFixture("objects.tmj");
    // By position: the third object of the first layer. The reference stays valid because nothing
    // below adds a layer or an object.
    MapObject& big = changed.layers[0].objects[2];
    big.shape = MapObject::Shape::Polygon;
    big.points = {{0, 0}, {5, 0}, {0, 5}};
    big.text = ObjectText{};
    big.text->text = "crate";
    // The width stays 0, so a size that is given in one direction alone has to survive too.
    big.height = 12;
    big.visible = false;
    EXPECT_EQ(WrittenAndRead(changed, "written"), changed);
}

TEST(MapsFeatures, MapPropertiesOfEveryType) {
    // One property of each simple type, with the value as the text the model keeps. The line break
    // in "note" has to come through XML as well as through JSON, and "target" holds an object's
    // id.
    const Properties expected = {{"dark", "bool", "true", ""},
                                 {"gravity", "float", "600.5", ""},
                                 {"lives", "int", "3", ""},
                                 {"music", "file", "sounds/theme.ogg", ""},
                                 {"note", "string", "two\nlines", ""},
                                 {"target", "object", "3", ""},
                                 {"tint", "color", "#ff804020", ""},
                                 {"title", "string", "Caves", ""}};
    for (const char* name : {"features.tmx", "features.tmj"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        EXPECT_EQ(map.properties, expected);
        EXPECT_EQ(map.backgroundColor, "#102030");
        // The next free ids are kept so that an editor which opens the written map can go on
        // numbering without using an id twice.
        EXPECT_EQ(map.nextLayerId, 9);
        EXPECT_EQ(map.nextObjectId, 12);
    }
}

TEST(MapsFeatures, TheTwoFormatsGiveTheSameModel) {
    const std::vector<std::pair<std::string, std::string>> pairs = {{"features.tmx", "features.tmj"},
                                                                    {"infinite.tmx", "infinite.tmj"},
                                                                    {"embedded.tmx", "embedded.tmj"},
                                                                    {"enc-zlib.tmx", "enc-zlib.tmj"},
                                                                    {"ext-tsj.tmx", "ext-tsj.tmj"}};
    for (const auto& [tmx, tmj] : pairs) {
        SCOPED_TRACE(tmx);
        // Whole models are compared, including the resolved paths, so a field that one reader
        // fills and the other forgets is caught without naming it.
        EXPECT_EQ(ReadFixture(tmx), ReadFixture(tmj));
    }
}

// --- Infinite maps --------------------------------------------------------------------------------

TEST(MapsInfinite, ChunksAreGatheredIntoOneRectanglePerLayer) {
    for (const char* name : {"infinite.tmx", "infinite.tmj"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        EXPECT_TRUE(map.infinite);
        // Chunks at (-16, 0) and (16, 32) in one layer, (0, -16) in the other.
        EXPECT_EQ(map.width, 48);
        // The map spans the chunks of both layers, each 16 x 16. x runs from -16 to 16 + 16 = 32,
        // which is 48 columns; y runs from -16 in one layer to 32 + 16 = 48 in the other, which is
        // 64 rows.
        EXPECT_EQ(map.height, 64);
        const Layer& sparse = LayerNamed(map, "sparse");
        EXPECT_EQ(sparse.startX, -16);
        EXPECT_EQ(sparse.startY, 0);
        // `at` works out its index from this width, so a wrong one must stop the test before a
        // cell is read.
        ASSERT_EQ(sparse.width, 48);
        ASSERT_EQ(sparse.height, 48);
        // Turns map coordinates into an index by subtracting the layer's start, which may be
        // negative; the cast comes after that. For (21, 32): (32 - 0) x 48 + (21 + 16) = 1573.
        auto at = [&sparse](int x, int y) {
            return sparse.gids[static_cast<size_t>((y - sparse.startY) * sparse.width + (x - sparse.startX))];
        };
        EXPECT_EQ(at(-16, 0), 1u);
        EXPECT_EQ(at(-15, 1), 2u | H);
        EXPECT_EQ(at(-1, 15), 3u);
        EXPECT_EQ(at(21, 32), 9u);
        // The four cells looked at above must be the only ones filled. That shows the area between
        // the chunks to be empty cells and not repeated or shifted data.
        size_t filled = 0;
        for (uint32_t g : sparse.gids) filled += g != 0;
        EXPECT_EQ(filled, 4u);
        const Layer& packed = LayerNamed(map, "packed");
        EXPECT_EQ(packed.startX, 0);
        EXPECT_EQ(packed.startY, -16);
        // A single chunk, so 16 x 16 = 256 cells and no gaps.
        EXPECT_EQ(packed.gids, std::vector<uint32_t>(256, 4u));
    }
}

// --- Writing --------------------------------------------------------------------------------------

TEST(MapsWriter, ReadWriteReadGivesAnEqualModel) {
    // XML sources are written as JSON here as well, so this also shows that nothing the XML reader
    // put in the model is lost in the other format.
    for (const char* name : {"features.tmx",
                             "features.tmj",
                             "infinite.tmj",
                             "embedded.tmj",
                             "enc-gzip.tmj",
                             "ext-tsj.tmx",
                             "enc-xml.tmx"}) {
        SCOPED_TRACE(name);
        const Map map = ReadFixture(name);
        EXPECT_EQ(WrittenAndRead(map, "written"), map);
    }
}

TEST(MapsWriter, PropertiesOfEveryKindSurviveTheRoundTrip) {
    // Its tile sets are embedded, so properties added to their tiles travel inside the map file.
    Map map = ReadFixture("embedded.tmj");
    // The values are chosen to be hard to write: the smallest 32-bit integer, a large exponent,
    // quotes, a backslash, a tab, a two-byte UTF-8 letter and control characters. They are
    // compared as text, so 1e+300 has to come back in that spelling. The names are not in
    // alphabetical order, which a reader or writer that sorted them would give away.
    map.properties = {{"b", "bool", "false", ""},
                      {"c", "color", "#00000000", ""},
                      {"f", "float", "0.1", ""},
                      {"big", "float", "1e+300", ""},
                      {"file", "file", "../x y.png", ""},
                      {"i", "int", "-2147483648", ""},
                      {"o", "object", "0", ""},
                      {"s", "string", "quote \" backslash \\ tab \t unicode \xC3\xA9", ""},
                      {"marker", "string", "\x01quorvale-data-0\x01", ""},
                      {"k", "class", R"({"hp":3,"name":"x"})", "Stats"}};
    map.layers[0].properties = {{"role", "string", "background", ""}};
    // The same property type at a third level, after the map and the layer: a single tile.
    map.tilesets[0].tiles[0].properties.push_back({"n", "int", "7", ""});
    Layer objects;
    objects.kind = Layer::Kind::Objects;
    objects.id = 2;
    objects.name = "o";
    MapObject point;
    point.id = 1;
    point.name = "p";
    point.shape = MapObject::Shape::Point;
    // Neither 0.1 nor 1e-7 is exact in binary, and the models are compared exactly, so the writer
    // has to print enough digits to get the very same double back.
    point.x = 0.1;
    point.y = 1e-7;
    point.properties = {{"q", "float", "2.5", ""}};
    // push_back stores a copy, so the point must be complete by now; the same holds for the layer
    // below.
    objects.objects.push_back(point);
    map.layers.push_back(objects);
    EXPECT_EQ(WrittenAndRead(map, "props"), map);
}

TEST(MapsWriter, EdgeCasesFoundByFuzzingSurviveTheRoundTrip) {
    // No expected model is spelled out. The texts are odd but accepted, and the test asks that
    // whatever the reader makes of them survives being written and read again.
    const std::vector<std::string> texts = {
        // A picture's size without the picture.
        R"(<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="t" tilewidth="16" tileheight="16" tilecount="4" columns="2">
  <image width="32" height="32"/>
 </tileset>
</map>)",
        // An infinite map's layer whose data holds no cells, and one of chunks of no size.
        R"(<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16" infinite="1">
 <layer id="1" name="a" width="5" height="0"><data encoding="csv"></data></layer>
 <layer id="2" name="b" width="5" height="5"><data encoding="csv"><chunk x="3" y="4" width="0" height="2"></chunk></data></layer>
</map>)",
    };
    for (const std::string& text : texts) {
        // The inputs have no names, so the text itself marks which one failed.
        SCOPED_TRACE(text);
        MemoryFiles files;
        files.Put(kDir / "edge.tmx", text);
        const Map map = ReadMap(kDir / "edge.tmx", files.Reader());
        EXPECT_EQ(WrittenAndRead(map, "edge"), map);
    }
}

TEST(MapsWriter, AnExternalTileSetIsReferencedAndAnEmbeddedOneWrittenWhole) {
    // This fixture has both kinds of tile set side by side.
    const Map map = ReadFixture("enc-csv.tmx");  // a embedded, b from b.tsx
    const nlohmann::json written = nlohmann::json::parse(WriteMapJson(map));
    const nlohmann::json& tilesets = written.at("tilesets");
    ASSERT_EQ(tilesets.size(), 2u);
    EXPECT_EQ(tilesets[0].at("name"), "a");
    EXPECT_EQ(tilesets[0].at("tiles").size(), 2u);
    // The whole object is compared, which also proves that nothing but the first gid and the name
    // is written; a copy of the tiles in the map could come to disagree with the file.
    EXPECT_EQ(tilesets[1], (nlohmann::json{{"firstgid", 9}, {"source", "b.tsx"}}));
    const nlohmann::json tileset = nlohmann::json::parse(WriteTilesetJson(map.tilesets[1]));
    EXPECT_EQ(tileset.at("type"), "tileset");
    EXPECT_EQ(tileset.at("margin"), 1);
    // The first gid belongs to the map that uses the set, and two maps may give the same file
    // different ones.
    EXPECT_FALSE(tileset.contains("firstgid"));
    // Layer data a row to a line, as Tiled writes it.
    EXPECT_NE(WriteMapJson(map).find("1, 2147483650, 1073741827, 536870916,\n"), std::string::npos);
}

// --- Refusals -------------------------------------------------------------------------------------

// A finite JSON map with one tile set of 4 tiles and the given layers.
const char* const kJsonTileset = R"({"firstgid":1,"name":"t","tilewidth":16,"tileheight":16,"tilecount":4,
    "columns":2,"image":"t.png","imagewidth":32,"imageheight":32})";

std::string JsonMap(const std::string& layers, const std::string& extra = "",
                    const std::string& tilesets = kJsonTileset) {
    // `extra` is put between two members, so it must end with a comma of its own; `layers` and
    // `tilesets` are the insides of arrays. Nothing is checked here, as most callers want a faulty
    // map.
    return R"({"type":"map","orientation":"orthogonal","width":2,"height":2,"tilewidth":16,"tileheight":16,)" + extra +
           R"("tilesets":[)" + tilesets + R"(],"layers":[)" + layers + "]}";
}

std::string TmxMap(const std::string& body, const std::string& attributes = R"(orientation="orthogonal")") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + attributes +
           " width=\"2\" height=\"2\" tilewidth=\"16\" tileheight=\"16\">\n"
           " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" columns=\"2\">\n"
           "  <image source=\"t.png\" width=\"32\" height=\"32\"/>\n"
           " </tileset>\n" +
           body + "</map>\n";
}

std::string TmxLayer(const std::string& data, int width = 2, int height = 2) {
    return " <layer id=\"1\" name=\"l\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\">\n  " + data + "\n </layer>\n";
}

// Tiled's transparent colour: TMX's trans="rrggbb" and JSON's "#rrggbb" are one colour in the
// model, written back as JSON's; what is no colour is refused with its place.
TEST(MapsTilesets, TheTransparentColourIsReadInBothFormatsAndWrittenBack) {
    std::string tmx = TmxMap(TmxLayer(R"(<data encoding="csv">1,2,3,4</data>)"));
    // Seven is the length of "<image ", which is put back with the attribute added. The mixed case
    // is on purpose: the model has to hold #ff00ff in lower case.
    tmx.replace(tmx.find("<image "), 7, "<image trans=\"FF00ff\" ");
    std::string json = JsonMap(R"({"type":"tilelayer","name":"l","width":2,"height":2,"data":[1,2,3,4]})");
    // The closing quote in the search keeps it to the key "image" and away from "imagewidth".
    json.replace(json.find(R"("image")"), 7, R"("transparentcolor":"#ff00ff","image")");
    for (const auto& [file, text] : {std::pair{"m.tmx", tmx}, std::pair{"m.tmj", json}}) {
        SCOPED_TRACE(file);
        MemoryFiles files;
        files.Put(file, text);
        const Map map = ReadMap(file, files.Reader());
        ASSERT_EQ(map.tilesets.size(), 1u);
        EXPECT_EQ(map.tilesets[0].transparentColor, "#ff00ff");
        files.Put("back.tmj", WriteMapJson(map));
        EXPECT_NE(files.files[fs::path("back.tmj")].find(R"("transparentcolor": "#ff00ff")"), std::string::npos);
        // Just the tile sets are compared, as the colour belongs to them.
        EXPECT_EQ(ReadMap("back.tmj", files.Reader()).tilesets, map.tilesets);
    }
    MemoryFiles bad;
    tmx.replace(tmx.find("FF00ff"), 6, "pink");
    bad.Put("m.tmx", tmx);
    EXPECT_EQ(RefusalOf(bad, "m.tmx"), "m.tmx: line 4: transparent colour 'pink': expected rrggbb in hexadecimal");
}

TEST(MapsRefusals, BadInputIsRefusedWithOneLineNamingTheFileAndThePlace) {
    struct Case {
        const char* file;
        std::string text;
        std::string message;
    };
    // Left open on purpose: each case adds its data and the closing brace. The layer is 2 x 2, so
    // the fourth cell, index 3, is reported as cell (1, 1).
    const std::string tile = R"({"type":"tilelayer","name":"l","width":2,"height":2,)";
    // Messages have to match exactly, place included: a path such as layers[0].data in JSON and a
    // line in XML. JsonMap's tile set covers gids 1 to 4, so 5 is the first one beyond it. The two
    // chunks far apart span from -2000000000 to 2000000001, which is 4000000001 columns; that does
    // not fit 32 bits, so the size must be worked out in a wider type before it is held to the
    // limit.
    const std::vector<Case> cases = {
        // JSON
        {"m.tmj", "{\"type\":\"map\",\n\"width\":", "m.tmj: line 2: syntax error while parsing value..."},
        {"m.tmj", JsonMap(tile + R"("data":[1,2,3]})"), "m.tmj: layers[0].data: 3 cells for a 2 x 2 layer"},
        {"m.tmj", JsonMap(tile + R"("data":[1,2,3,4,1]})"), "m.tmj: layers[0].data: 5 cells for a 2 x 2 layer"},
        {"m.tmj",
         JsonMap(tile + R"("data":[1,2,3,5]})"),
         "m.tmj: layers[0].data: cell (1, 1) holds tile 5, beyond every tile set"},
        {"m.tmj", JsonMap(tile + R"("data":[1,2,3,"x"]})"), "m.tmj: layers[0].data[3]: expected a tile id"},
        {"m.tmj",
         JsonMap(tile + R"("encoding":"base64","compression":"zstd","data":""})"),
         "m.tmj: layers[0].compression: zstd-compressed layer data is not supported"},
        {"m.tmj",
         JsonMap(tile + R"("encoding":"base64","data":"AQAAAA=="})"),
         "m.tmj: layers[0].data: 1 cells for a 2 x 2 layer"},
        {"m.tmj",
         JsonMap(tile + R"("encoding":"base64","compression":"zlib","data":"eJxjZAABAAAJAAI="})"),
         "m.tmj: layers[0].data: zlib data is corrupt"},
        {"m.tmj",
         JsonMap(R"({"type":"tilelayer","name":"l","width":5000,"height":2,"data":[]})"),
         "m.tmj: layers[0]: 5000 x 2 cells is beyond the 4096 x 4096 a layer may have"},
        {"m.tmj",
         R"({"type":"map","orientation":"isometric","width":1,"height":1,"tilewidth":16,"tileheight":8})",
         "m.tmj: orientation: isometric maps are not supported (orthogonal only)"},
        {"m.tmj",
         JsonMap(R"({"type":"group","layers":[{"type":"dots"}]})"),
         "m.tmj: layers[0].layers[0].type: unknown layer type 'dots'"},
        {"m.tmj",
         JsonMap(R"({"type":"objectgroup","objects":[{"id":1,"gid":7}]})"),
         "m.tmj: layers[0].objects[0].gid: tile 7 is beyond every tile set"},
        {"m.tmj",
         JsonMap("", R"("properties":[{"name":"p","type":"int","value":"3"}],)"),
         "m.tmj: properties[0].value: expected a whole number value"},
        {"m.tmj",
         JsonMap("", R"("properties":[{"name":"p","type":"int","value":18446744073709551615}],)"),
         "m.tmj: properties[0].value: a whole number beyond 64 bits"},
        {"m.tmj",
         R"({"type":"map","width":1,"height":1,"tilewidth":16,"tileheight":16,
                      "tilesets":[{"firstgid":1,"source":"gone.tsj"}]})",
         "m.tmj: tilesets[0].source: tile set 'gone.tsj' cannot be read (missing?)"},
        {"m.tmj", std::string(200, '[') + std::string(200, ']'), "m.tmj: nested more than 128 deep"},
        // Tile set b starts at 3 with one tile: gid 4 is past its end although a has 4 tiles.
        {"m.tmj",
         JsonMap(tile + R"("data":[1,2,3,4]})", "", R"(
              {"firstgid":1,"name":"a","tilewidth":16,"tileheight":16,"tilecount":4,"columns":2},
              {"firstgid":3,"name":"b","tilewidth":16,"tileheight":16,"tilecount":1,"columns":1})"),
         "m.tmj: layers[0].data: cell (1, 1) holds tile 4, beyond every tile set"},
        {"m.tmj",
         JsonMap(R"({"type":"tilelayer","name":"l","chunks":[
              {"x":-2000000000,"y":0,"width":1,"height":1,"data":[1]},
              {"x":2000000000,"y":0,"width":1,"height":1,"data":[1]}]})",
                 R"("infinite":true,)"),
         "m.tmj: layers[0].chunks: 4000000001 x 1 cells is beyond the 4096 x 4096 a layer may have"},
        {"m.tmj",
         JsonMap("", "", R"({"firstgid":1,"name":"t","tilewidth":16,"tileheight":16,"tilecount":4,
              "columns":2,"image":"t.png","imagewidth":9000,"imageheight":32})"),
         "m.tmj: tilesets[0]: a 9000 x 32 picture is beyond the 8192 x 8192 a tile set may have"},
        // TMX: the line of the element at fault.
        {"m.tmx", "<?xml version=\"1.0\"?>\n<map width=\"2\"\n <layer>", "m.tmx: line 3: Error parsing..."},
        {"m.tmx",
         TmxMap("", R"(orientation="hexagonal")"),
         "m.tmx: line 2: hexagonal maps are not supported (orthogonal only)"},
        {"m.tmx", TmxMap(TmxLayer(R"(<data encoding="csv">1,2,3</data>)")), "m.tmx: line 7: 3 cells for a 2 x 2 layer"},
        {"m.tmx",
         TmxMap(TmxLayer("<data>\n<tile gid=\"1\"/><tile/><tile/><tile/><tile/></data>")),
         "m.tmx: line 7: 5 cells for a 2 x 2 layer"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="csv">1,2,3,5</data>)")),
         "m.tmx: line 7: cell (1, 1) holds tile 5, beyond every tile set"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="csv">1,2,x,4</data>)")),
         "m.tmx: line 7: CSV data holds 'x', not a tile id"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="base64" compression="zstd">AAAA</data>)")),
         "m.tmx: line 7: zstd-compressed layer data is not supported"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="base64">AQAA!AAA</data>)")),
         "m.tmx: line 7: base64 data holds a character that is not base64"},
        // 400,000 zero bytes in 548 characters: inflated no further than the layer's 16 bytes.
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="base64" compression="zlib">eNrtwTEBAAAAwqD1T20KP6)" +
                         std::string(515, 'A') + "ADgbxraAAE=</data>")),
         "m.tmx: line 7: more than 4 cells for a 2 x 2 layer"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="base64" compression="gzip">AAAA</data>)")),
         "m.tmx: line 7: gzip data is corrupt"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="csv"/>)", 5000)),
         "m.tmx: line 6: 5000 x 2 cells is beyond the 4096 x 4096 a layer may have"},
        {"m.tmx",
         TmxMap(TmxLayer(R"(<data encoding="csv"/>)", -1)),
         "m.tmx: line 6: width=\"-1\": expected a whole number from 0 to 2147483647"},
        // Objects: the limits hold before anything is read.
        {"m.tmx",
         TmxMap(" <objectgroup id=\"2\">\n  <object id=\"1\"><polygon points=\"" +
                [] {
                    std::string points;
                    // 4,097 pairs, one more than the limit.
                    for (int i = 0; i < 4097; ++i) points += std::to_string(i) + ",0 ";
                    return points;
                }() +
                "\"/></object>\n </objectgroup>\n"),
         "m.tmx: line 7: 4,097 points: a polygon or polyline has at most 4,096"},
        {"m.tmj",
         JsonMap(R"({"type":"objectgroup","objects":[{"id":1,"polyline":[)" +
                 [] {
                     std::string points;
                     // The comma goes before each point but the first, because JSON allows none
                     // after the last.
                     for (int i = 0; i < 4100; ++i)
                         points += std::string(i ? "," : "") + "{\"x\":" + std::to_string(i) + ",\"y\":0}";
                     return points;
                 }() +
                 "]}]}"),
         "m.tmj: layers[0].objects[0].polyline: 4,100 points: a polygon or polyline has at most 4,096"},
        {"m.tmj",
         JsonMap(R"({"type":"objectgroup","objects":[)" +
                 [] {
                     std::string objects;
                     // An empty object is enough, since the limit is on their number. 40,000 are
                     // still allowed, so this layer alone is not refused.
                     for (int i = 0; i < 40000; ++i) objects += std::string(i ? "," : "") + "{}";
                     return objects;
                 }() +
                 R"(]},{"type":"objectgroup","objects":[)" +
                 [] {
                     std::string objects;
                     // The limit counts both layers together: 65,536 - 40,000 leaves 25,536 for
                     // this one, at indices 0 to 25535, so the first object too many has index
                     // 25536.
                     for (int i = 0; i < 30000; ++i) objects += std::string(i ? "," : "") + "{}";
                     return objects;
                 }() +
                 "]}"),
         "m.tmj: layers[1].objects[25536]: more than 65,536 objects and collision shapes in all"},
        {"m.tmx",
         TmxMap(" <tileset firstgid=\"5\" source=\"gone.tsx\"/>\n"),
         "m.tmx: line 6: tile set 'gone.tsx' cannot be read (missing?)"},
        {"m.tmx",
         TmxMap(" <tileset firstgid=\"5\" source=\"bad.tsx\"/>\n"),
         "bad.tsx: line 2: tilewidth=\"sixteen\": expected a whole number from 1 to 8192"},
        {"m.tmx",
         TmxMap([] {
             std::string groups;
             for (int i = 0; i < 70; ++i) groups += "<group>";
             for (int i = 0; i < 70; ++i) groups += "</group>";
             return groups + "\n";
         }()),
         "m.tmx: line 6: groups nested too deep"},
        {"m.tmx", TmxMap(" <objectgroup id=\"2\" name=\"caf\xE9\"/>\n"), "m.tmx: line 6: not UTF-8 text"},
        {"m.tmx", TmxMap(" <objectgroup id=\"2\" name=\"\xED\xA0\x80\"/>\n"), "m.tmx: line 6: not UTF-8 text"},
        {"m.tmx", TmxMap(" <objectgroup id=\"2\" name=\"&#xD800;\"/>\n"), "m.tmx: line 6: name: not UTF-8 text"},
        {"m.tmx.gz", "not gzip", "m.tmx.gz: gzip data is corrupt"},
        {"m.txt", "{}", "m.txt: not a map file Quorvale reads (.tmj, .json, .tmx, .tmx.gz)"},
        {"gone.tmj", "", "gone.tmj: cannot be read (missing?)"},
    };
    for (const Case& c : cases) {
        // Some of the texts run to more than a hundred thousand characters, and the start is
        // enough to recognise the case.
        SCOPED_TRACE(c.text.substr(0, 200));
        MemoryFiles files;
        // Left out of the store, so the lookup falls through to the disk, where no file of that
        // name is expected either.
        if (std::string(c.file) != "gone.tmj") files.Put(c.file, c.text);
        files.Put("bad.tsx",
                  "<?xml version=\"1.0\"?>\n<tileset name=\"b\" tilewidth=\"sixteen\" tileheight=\"16\"/>\n");
        // A message ending in "..." is matched up to there (the rest is the library's own words).
        const std::string refusal = RefusalOf(files, c.file);
        if (c.message.ends_with("...")) {
            // Three is the length of the dots. Only the text before them is ours; the parser's
            // words after it may change with its version.
            EXPECT_EQ(refusal.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3));
            // A library's message could contain a line break, which this form of comparison would
            // miss. The exact comparison below rules it out by itself.
            EXPECT_EQ(refusal.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(refusal, c.message);
        }
    }
}

// --- Gids both ways -------------------------------------------------------------------------------

// Two tile sets with a gap of unused gids between them, as a map that dropped a tile set has.
std::vector<Tileset> GappedTileSets() {
    // Set a takes gids 1 to 4 and b takes 10 to 12, so 5 to 9 belong to no tile.
    Tileset a, b;
    a.firstGid = 1;
    a.tileCount = 4;
    b.firstGid = 10;
    b.tileCount = 3;
    return {a, b};
}

TEST(MapsGids, AGidNamesTheTileOfTheSetWithTheGreatestFirstGidNotAboveIt) {
    // The list is a temporary that ends with this statement, so the lookups below cannot rest on a
    // reference to it.
    const GidMapper gids(GappedTileSets());
    struct Case {
        uint32_t gid;
        // The index of the set in the list, the tile's local id in that set, and the flips;
        // nullopt means the cell shows no tile.
        std::optional<TileCell> cell;
    };
    // For 12, the greatest first gid not above it is 10, which gives set 1 and local id 12 - 10 =
    // 2. For 5 it is 1, and local id 4 is not below a's count of 4, so there is no tile.
    const Case cases[] = {
        {0, std::nullopt},           // an empty cell
        {H | V, std::nullopt},       // flips of an empty cell
        {1, TileCell{0, 0, 0}},      // the first tile of the first set
        {4, TileCell{0, 3, 0}},      // its last
        {5, std::nullopt},           // past its count, before the next set
        {9, std::nullopt},           // the gap's last gid
        {10, TileCell{1, 0, 0}},     // the second set begins
        {12, TileCell{1, 2, 0}},     // and ends
        {13, std::nullopt},          // past every set
        {2 | H, TileCell{0, 1, H}},  // each flip rides along
        {11 | H | D, TileCell{1, 1, H | D}},
        {3 | kRotatedHexagonal120, TileCell{0, 2, 0}},  // the hexagonal turn is no flip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        EXPECT_EQ(gids.CellOf(c.gid), c.cell);
    }
}

TEST(MapsGids, EveryTileTurnedEveryWayComesBackAsTheGidItWasWrittenAs) {
    const std::vector<Tileset> sets = GappedTileSets();
    const GidMapper gids(sets);
    for (size_t set = 0; set < sets.size(); ++set) {
        for (uint32_t local = 0; local < static_cast<uint32_t>(sets[set].tileCount); ++local) {
            // The eight combinations of the three flips, from none to all.
            for (uint32_t flips : {0u, H, V, D, H | V, H | D, V | D, H | V | D}) {
                const TileCell cell{set, local, flips};
                const uint32_t gid = gids.GidOf(cell);
                // Or-ing the flips in is the same as adding them, because they share no bit with
                // the gid. Tile 2 of set b turned by H is 12 | H.
                EXPECT_EQ(gid, (sets[set].firstGid + local) | flips);
                EXPECT_EQ(gids.CellOf(gid), cell);
            }
        }
    }
    // A tile its set lacks, or a set the map lacks, has no gid.
    EXPECT_EQ(gids.GidOf({0, 4, 0}), 0u);
    // The list has sets 0 and 1, so index 2 is outside it. The answer 0 is also the gid of an
    // empty cell.
    EXPECT_EQ(gids.GidOf({2, 0, 0}), 0u);
}

TEST(MapsGids, ATileSetAddedBeginsAfterTheLastTileOfEverySet) {
    // With no sets the first free gid is 1, because 0 stands for an empty cell.
    EXPECT_EQ(GidMapper(std::vector<Tileset>{}).EndGid(), 1u);
    EXPECT_EQ(GidMapper(GappedTileSets()).EndGid(), 13u);
    // Past the greatest gid a cell can hold: the caller sees that no gid is left.
    Tileset last;
    // Its four tiles would take kMaxGid - 1 to kMaxGid + 2, so the end is kMaxGid + 3. The sum is
    // given as it is, neither wrapped nor cut, and a caller can compare it with kMaxGid.
    last.firstGid = kMaxGid - 1;
    last.tileCount = 4;
    EXPECT_EQ(GidMapper(std::vector<Tileset>{last}).EndGid(), uint64_t{kMaxGid} + 3);
}

}  // namespace

// --- Tiled itself (label interop) ---------------------------------------------------------------

namespace interop {

// A folder of its own that goes away with the object, also when a failed ASSERT leaves the test
// early. Keep it a plain local: the destructor of a copy would remove the folder too.
class TempDir {
public:
    TempDir() {
        // mkdtemp needs the six X at the end and overwrites them in place with the name it chose,
        // so the pattern is a writable string and is read again after the call.
        std::string pattern = (fs::temp_directory_path() / "quorvale-maps-XXXXXX").string();
        // GoogleTest's ASSERT cannot be used in a constructor, so a failure is thrown.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code does not report a failed removal by throwing, which in a
        // destructor would end the program.
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    // ASSERT leaves just this function, so the caller goes on after a failed write, with the
    // failure recorded.
    ASSERT_TRUE(out.good()) << file;
}

// Tiled's command line converting `from` into `to` (the format by `to`'s ending); 0 on success.
int TiledExport(const fs::path& from, const fs::path& to) {
    // The offscreen platform lets Qt start without a display, and the time limit keeps a hanging
    // program from blocking the tests. Single quotes hold a path with spaces together.
    const std::string command = "QT_QPA_PLATFORM=offscreen timeout 180 tiled --export-map '" + from.string() + "' '" +
                                to.string() + "' >/dev/null 2>&1";
    // The result is the shell's status and not a plain exit code; callers compare it with 0 alone.
    // Running out of time also gives something other than 0.
    return std::system(command.c_str());
}

}  // namespace interop

TEST(MapsInterop, TiledOpensWhatTheWriterWritesAndConvertsItToTheSameMap) {
    using namespace interop;
    // The program is optional on a machine that runs the tests, so its absence skips the test and
    // does not fail it.
    if (std::system("command -v tiled >/dev/null 2>&1") != 0) GTEST_SKIP() << "tiled is not installed";
    for (const char* fixture : {"features.tmx", "embedded.tmj", "enc-csv.tmx", "infinite.tmx", "objects.tmx"}) {
        SCOPED_TRACE(fixture);
        // A new folder per fixture, so a conversion that wrote nothing cannot be hidden by a file
        // left from the round before.
        TempDir dir;
        // The map names its pictures and the template relative to itself, so they must lie beside
        // it. Without a recursive option this copies the files directly in the folder, not those
        // in folders below it.
        fs::copy(kDir / "pictures", dir.Path() / "pictures");
        fs::copy(kDir / "crate.tx", dir.Path() / "crate.tx");
        Map map = ReadFixture(fixture);
        // Tiled keeps a class property's members only for a class its project defines; there is none.
        if (std::string(fixture) == "objects.tmx") map.properties.clear();
        // Tiled tells a tile set's format by its file's ending: the writer's tile sets are .tsj.
        for (Tileset& t : map.tilesets) {
            if (t.source.empty()) continue;
            // The loop holds a reference, so the map itself is changed. This must come before
            // WriteMapJson, or the map would name a file that was not written.
            t.source = fs::path(t.source).replace_extension(".tsj").string();
            WriteFile(dir.Path() / t.source, WriteTilesetJson(t));
        }
        const fs::path written = dir.Path() / "written.tmj";
        WriteFile(written, WriteMapJson(map));
        // The yardstick is the written file read back, and not `map`: its paths point into the
        // temporary folder, as those of Tiled's output do, while `map` still holds paths of the
        // fixtures.
        const Map ours = ReadMap(written, DiskReader());
        for (const char* converted : {"tiled.tmx", "tiled.tmj"}) {
            SCOPED_TRACE(converted);
            // Without a converted file there is nothing to read, so the test stops here.
            ASSERT_EQ(TiledExport(written, dir.Path() / converted), 0);
            EXPECT_EQ(ReadMap(dir.Path() / converted, DiskReader()), ours);
        }
    }
}
