// A map past any one of its limits is refused in one line naming the file, the place and the
// limit, and cheaply: the limit is checked before the cost it bounds is paid (segments made,
// objects and points read, pictures decoded, files read or inflated). Each map here is small
// text that, without its limit, would hang or swamp the program.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

#include "level/tiled_level.hpp"
#include "maps/tiled_map.hpp"
#include "platform/picture.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// A picture of 4 x 2 tiles of 16 pixels, as the tile set "a" below describes it.
std::string TilePicture() {
    Picture p;
    p.width = 64;
    p.height = 32;
    p.rgba.assign(static_cast<size_t>(p.width * p.height * 4), 200);
    const std::vector<std::uint8_t> png = EncodePng(p);
    return std::string(png.begin(), png.end());
}

// The first bytes of a PNG that says it is width x height: its signature, its header chunk (with
// the checksum libpng checks) and the start of a data chunk. Nothing a decoder could draw.
std::string PngHeaderClaiming(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{
            static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(static_cast<uint32_t>(crc)) + be32(1000) +
           "IDAT" + std::string(64, '\0');
}

// A JSON map of one w x h foreground drawn with tile set "a" (8 tiles, firstgid 1) and the
// bound-code tile set (firstgid 9), with what a case adds.
struct MapText {
    int w = 4, h = 4;
    std::string cells;       // the foreground's data; all tile 1 when empty
    std::string bounds;      // a bounds layer's data, when not empty
    std::string tiles;       // tile set a's "tiles" array
    std::string objects;     // an object layer's "objects" array, when not empty
    std::string properties;  // the map's "properties" array
    std::string tilesets;    // more tile sets, after the two
    std::string layerName = "fg";
    std::string image = "a.png";
};

MapText Sized(int w, int h) {
    MapText m;
    m.w = w;
    m.h = h;
    return m;
}

std::string AllCells(int count, const std::string& value) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * (value.size() + 1));
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + value;
    return text;
}

std::string Json(const MapText& m) {
    const std::string cells = m.cells.empty() ? AllCells(m.w * m.h, "1") : m.cells;
    auto layer = [&](const std::string& name, const std::string& data) {
        return R"({"type":"tilelayer","name":")" + name + R"(","width":)" + std::to_string(m.w) + R"(,"height":)" +
               std::to_string(m.h) + R"(,"data":[)" + data + "]}";
    };
    std::string layers = layer(m.layerName, cells);
    if (!m.bounds.empty()) layers += "," + layer("bounds", m.bounds);
    if (!m.objects.empty()) layers += R"(,{"type":"objectgroup","name":"things","objects":[)" + m.objects + "]}";
    return R"({"type":"map","orientation":"orthogonal","width":)" + std::to_string(m.w) + R"(,"height":)" +
           std::to_string(m.h) + R"(,"tilewidth":16,"tileheight":16,"properties":[)" + m.properties +
           R"(],"tilesets":[{"firstgid":1,"name":"a","image":")" + m.image +
           R"(","imagewidth":64,"imageheight":32,"tilewidth":16,"tileheight":16,"tilecount":8,"columns":4,"tiles":[)" +
           m.tiles +
           R"(]},{"firstgid":9,"name":"bounds","image":"a.png","imagewidth":64,"imageheight":32,"tilewidth":16,)"
           R"("tileheight":16,"tilecount":17,"columns":6,"properties":[{"name":"bound_codes","type":"bool","value":true}]})" +
           m.tilesets + R"(],"layers":[)" + layers + "]}";
}

// Every other cell holds the bound-code tile of code 15 (all four sides solid).
std::string AlternateSolid(int w, int h) {
    std::string text;
    for (int i = 0; i < w * h; ++i) text += std::string(i ? "," : "") + (((i % w) + (i / w)) % 2 == 0 ? "23" : "0");
    return text;
}

std::string Polygon(int points, double radius = 7.0) {
    std::string text = "[";
    for (int k = 0; k < points; ++k) {
        const double a = 2.0 * std::numbers::pi * k / points;
        text += (k ? "," : "") + std::string(R"({"x":)") + std::to_string(8 + radius * std::cos(a)) + R"(,"y":)" +
                std::to_string(8 + radius * std::sin(a)) + "}";
    }
    return text + "]";
}

std::string CollisionTile(int id, const std::string& objects) {
    return R"({"id":)" + std::to_string(id) + R"(,"objectgroup":{"type":"objectgroup","objects":[)" + objects + "]}}";
}

std::string Animation(int id, int frames) {
    std::string text = R"({"id":)" + std::to_string(id) + R"(,"animation":[)";
    for (int k = 0; k < frames; ++k)
        text += std::string(k ? "," : "") + R"({"tileid":)" + std::to_string(k % 8) + R"(,"duration":100})";
    return text + "]}";
}

std::string Repeated(int count, const std::string& item) { return AllCells(count, item); }

std::string Player(const std::string& x) { return R"({"name":"player","point":true,"x":)" + x + R"(,"y":10})"; }

std::string Gravity(const std::string& axis, const std::string& value) {
    return R"({"name":"gravity_)" + axis + R"(","type":"float","value":)" + value + "}";
}

// A TMX map of one w x w foreground of tile 1, in CSV, and an object layer holding `objects`.
std::string Tmx(const std::string& layerName, int w, const std::string& objects) {
    const std::string side = std::to_string(w);
    return "<map orientation=\"orthogonal\" width=\"" + side + "\" height=\"" + side +
           "\" tilewidth=\"16\" tileheight=\"16\">\n"
           " <tileset firstgid=\"1\" name=\"a\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"8\" columns=\"4\">"
           "<image source=\"a.png\" width=\"64\" height=\"32\"/></tileset>\n"
           " <layer name=\"" +
           layerName + "\" width=\"" + side + "\" height=\"" + side + "\"><data encoding=\"csv\">" +
           AllCells(w * w, "1") +
           "</data></layer>\n"
           " <objectgroup name=\"things\">\n"
           "  " +
           objects +
           "\n"
           " </objectgroup>\n"
           "</map>\n";
}

struct Files {
    std::map<fs::path, std::string> files;
    tiled::FileReader Reader() const {
        return [this](const fs::path& file) -> std::optional<std::string> {
            auto found = files.find(file.lexically_normal());
            if (found != files.end()) return found->second;
            return tiled::DiskReader()(file);
        };
    }
};

// The one line a map is refused with, reading it and making its level, or "(played)".
std::string RefusalOf(const fs::path& file, const Files& files) {
    try {
        const tiled::Map map = tiled::ReadMap(file, files.Reader());
        LevelFromMap(map, file.generic_string(), files.Reader());
    } catch (const tiled::MapError& e) {
        return e.what();
    }
    return "(played)";
}

std::string RefusalOf(const std::string& text, std::map<fs::path, std::string> more = {}) {
    Files files;
    files.files = std::move(more);
    files.files["m.tmj"] = text;
    if (!files.files.count("a.png")) files.files["a.png"] = TilePicture();
    return RefusalOf("m.tmj", files);
}

struct Case {
    const char* what;
    std::string text;
    std::string refusal;
    std::map<fs::path, std::string> files = {};
};

// Each case is refused at once: none may take the seconds (or gigabytes) it took unbounded.
void ExpectRefusedQuickly(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RefusalOf(c.text, c.files), c.refusal) << c.what;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 30.0) << c.what << " (a loaded machine under the sanitizers takes a few)";
    }
}

TEST(MapLimits, CollisionSegmentsAreCountedBeforeOneIsMade) {
    MapText alternate = Sized(1024, 1024);
    alternate.bounds = AlternateSolid(1024, 1024);
    MapText painted = Sized(1024, 1024);
    painted.tiles = CollisionTile(0, R"({"x":0,"y":0,"polygon":)" + Polygon(2000) + "}");
    // At the limit and one past it: 256 x 256 cells, half of them solid on four sides.
    MapText atLimit = Sized(256, 256);
    atLimit.bounds = AlternateSolid(256, 256);
    MapText diamonds = Sized(1024, 1025);
    diamonds.tiles = CollisionTile(0, R"({"polygon":[{"x":8,"y":0},{"x":16,"y":8},{"x":8,"y":16},{"x":0,"y":8}]})");
    MapText squares = Sized(1024, 1024);
    squares.tiles = CollisionTile(0, R"({"x":0,"y":0,"width":16,"height":16})");
    MapText crowded = Sized(32, 1);
    crowded.tiles = CollisionTile(0, R"({"polygon":)" + Polygon(4096) + "}");
    MapText slanted = Sized(1, 1);
    slanted.tiles = CollisionTile(0, R"({"polyline":[{"x":0,"y":0},{"x":70000,"y":70000}]})");
    MapText pastLimit = atLimit;
    pastLimit.w = 257;
    pastLimit.cells.clear();
    pastLimit.bounds = AlternateSolid(257, 256);
    ExpectRefusedQuickly({
        {"a 1,024-cell square of alternate solid cells",
         Json(alternate),
         "m.tmj: layer 'fg': its bound codes and tile collision shapes make 2097152 segments; at most 131072 are made"},
        {"a 2,000-point polygon painted over 1,024 x 1,024 cells",
         Json(painted),
         "m.tmj: layer 'fg': its cells' collision shapes have 2097152000 edges; at most 4194304 are read"},
        {"one column past the limit",
         Json(pastLimit),
         "m.tmj: layer 'fg': its bound codes and tile collision shapes make 131584 segments; at most 131072 are made"},
        {"at the limit", Json(atLimit), "(played)"},
        {"a diamond in each of 1,024 x 1,025 cells: 4,198,400 edges",
         Json(diamonds),
         "m.tmj: layer 'fg': its cells' collision shapes have 4198400 edges; at most 4194304 are read"},
        {"a square in each of 1,024 x 1,024 cells: the edges all shared, joined into four runs",
         Json(squares),
         "(played)"},
        {"a polygon of 4,096 points on 32 cells: few segments, crowded",
         Json(crowded),
         "m.tmj: layer 'fg': more than 50000000 pairs of its collision segments share cells of the world's 30-pixel "
         "grid"},
        {"one slanted segment across 2,334 x 2,334 cells of the grid",
         Json(slanted),
         "m.tmj: layer 'fg': its collision segments cover more than 4194304 cells of the world's 30-pixel grid"},
    });
}

TEST(MapLimits, ObjectsPointsAndFramesAreCountedAsTheyAreRead) {
    MapText manyObjects;
    manyObjects.objects = Repeated(65537, "{}");
    MapText enoughObjects;
    enoughObjects.objects = Repeated(65536, "{}");
    MapText longPolygon;
    longPolygon.tiles = CollisionTile(0, R"({"polygon":)" + Polygon(4097) + "}");
    MapText manyPoints;  // 65 polylines of 4,096 points: each fits, not all together
    manyPoints.objects = Repeated(65, R"({"polyline":)" + Polygon(4096) + "}");
    MapText longAnimation;
    longAnimation.tiles = Animation(0, 1025);
    MapText manyFrames;  // one frame in tile set a, then 64 tiles of 1,024 frames in b
    manyFrames.tiles = Animation(0, 1);
    std::string tiles;
    for (int id = 0; id < 64; ++id) tiles += (id ? "," : "") + Animation(id, 1024);
    manyFrames.tilesets = R"(,{"firstgid":26,"name":"b","image":"a.png","imagewidth":64,"imageheight":32,)"
                          R"("tilewidth":16,"tileheight":16,"tilecount":64,"columns":4,"tiles":[)" +
                          tiles + "]}";
    MapText manyTileSets;
    std::string sets;
    for (int k = 0; k < 255; ++k) {
        sets +=
            R"(,{"firstgid":)" + std::to_string(100 + k * 10) +
            R"(,"name":"s","tilewidth":16,"tileheight":16,"tilecount":8,"image":"a.png","imagewidth":64,"imageheight":32})";
    }
    manyTileSets.tilesets = sets;
    ExpectRefusedQuickly({
        {"a million empty objects, cut short",
         Json(manyObjects),
         "m.tmj: layers[1].objects[65536]: more than 65,536 objects and collision shapes in all"},
        {"as many objects as may be", Json(enoughObjects), "(played)"},
        {"a polygon of 4,097 points",
         Json(longPolygon),
         "m.tmj: tilesets[0].tiles[0].objectgroup.objects[0].polygon: 4,097 points: a polygon or polyline has at "
         "most 4,096"},
        {"points in all",
         Json(manyPoints),
         "m.tmj: layers[1].objects[64]: more than 262,144 polygon and polyline points in all"},
        {"an animation of 1,025 frames",
         Json(longAnimation),
         "m.tmj: tilesets[0].tiles[0].animation: 1,025 frames: an animation has at most 1,024"},
        {"animation frames in all, over two tile sets",
         Json(manyFrames),
         "m.tmj: tilesets[2].tiles[63].animation: more than 65,536 animation frames in all"},
        {"257 tile sets", Json(manyTileSets), "m.tmj: tilesets: 257 tile sets; a map has at most 256"},
    });
}

TEST(MapLimits, EveryNumberIsWithinTheWorldsReach) {
    auto withObject = [](const std::string& object) {
        MapText m;
        m.objects = object;
        return Json(m);
    };
    auto withProperty = [](const std::string& property) {
        MapText m;
        m.properties = property;
        return Json(m);
    };
    MapText farShape;
    farShape.tiles = CollisionTile(0, R"({"polygon":[{"x":0,"y":0},{"x":1e15,"y":0},{"x":0,"y":-1e15}]})");
    const std::string beyond = " is beyond the 33,554,432 pixels an object may reach";
    const std::string tmxPlayer = Tmx("fg", 4, R"(<object name="player" x="1e308" y="10"><point/></object>)");
    {
        Files files;
        files.files["m.tmx"] = tmxPlayer;
        files.files["a.png"] = TilePicture();
        EXPECT_EQ(RefusalOf("m.tmx", files), "m.tmx: line 5: x 1e+308" + beyond) << "the same player as TMX";
    }
    ExpectRefusedQuickly({
        {"a player at x = 1e308", withObject(Player("1e308")), "m.tmj: layers[1].objects[0]: x 1e+308" + beyond},
        {"a player one pixel past the reach",
         withObject(Player("-33554433")),
         "m.tmj: layers[1].objects[0]: x -33554433" + beyond},
        {"a player at the reach", withObject(Player("33554432")), "(played)"},
        {"a huge rectangle",
         withObject(R"({"width":1e20,"height":4})"),
         "m.tmj: layers[1].objects[0]: width 1e+20" + beyond},
        {"a turn past the reach",
         withObject(R"({"rotation":-1e300})"),
         "m.tmj: layers[1].objects[0]: rotation -1e+300" + beyond},
        {"collision points of 1e15",
         Json(farShape),
         "m.tmj: tilesets[0].tiles[0].objectgroup.objects[0]: point 1e+15,0" + beyond},
        {"gravity_x = -1e20",
         withProperty(Gravity("x", "-1e20")),
         "m.tmj: map property 'gravity_x': -1e+20 is beyond the 100000 pixels per second squared gravity may have"},
        {"gravity_y = 1e308",
         withProperty(Gravity("y", "1e308")),
         "m.tmj: map property 'gravity_y': 1e+308 is beyond the 100000 pixels per second squared gravity may have"},
        {"gravity at the limit", withProperty(Gravity("x", "-100000") + "," + Gravity("y", "100000")), "(played)"},
    });
}

TEST(MapLimits, TextIsScannedOnceForDepthValuesAndLengthBeforeItIsParsed) {
    MapText longName;
    longName.layerName = std::string(65537, 'n');
    MapText nameAtLimit;
    nameAtLimit.layerName = std::string(65536, 'n');
    MapText manyValues;  // a member the reader does not read, holding ten million numbers
    std::string text = Json(manyValues);
    text.insert(1, R"("unread":[)" + AllCells(10000000, "0") + "],");
    auto tmx = [](const std::string& map) {
        Files files;
        files.files["m.tmx"] = map;
        files.files["a.png"] = TilePicture();
        return RefusalOf("m.tmx", files);
    };
    EXPECT_EQ(tmx(Tmx(std::string(65537, 'n'), 4, "")),
              "m.tmx: line 3: a text of 65,537 bytes; at most 65,536 are read");
    EXPECT_EQ(tmx(Tmx("fg", 256, "")), "(played)") << "layer data of 131 KB is not a string the limit holds";
    ExpectRefusedQuickly({
        {"a name of 65,537 bytes", Json(longName), "m.tmj: a string of 65537 bytes; at most 65536 are read"},
        {"a name at the limit", Json(nameAtLimit), "(played)"},
        {"more values than a file may hold", text, "m.tmj: more than 10000000 values"},
        {"nested too deep", std::string(129, '[') + std::string(129, ']'), "m.tmj: nested more than 128 deep"},
        {"a parse error keeps its line",
         "{\n\"a\": [1,\n2,,3]}",
         "m.tmj: line 3: syntax error while parsing value - unexpected ','; expected '[', '{', or a literal"},
    });
}

// Parsing is linear: ten times the objects take about ten times as long (not a hundred).
TEST(MapLimits, ParsingTimeGrowsInProportionToTheText) {
    auto secondsToRefuse = [](int objects) {
        MapText m;
        m.objects = Repeated(objects, R"({"properties":[]})");
        const std::string text = Json(m);
        const auto start = std::chrono::steady_clock::now();
        RefusalOf(text);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The larger is refused past 65,536 objects, after the whole text has been scanned and parsed.
    const double small = secondsToRefuse(50000), large = secondsToRefuse(500000);
    EXPECT_LT(large, 30.0 * std::max(small, 0.05)) << small << " s for 50,000 objects, " << large << " s for 500,000";
}

TEST(MapLimits, PicturesAreMeasuredByTheirHeaderBeforeDecoding) {
    MapText claimed;
    claimed.image = "big.png";
    MapText two;
    two.cells = AllCells(15, "1") + ",26";  // the last cell from the tile set of the second picture
    two.tilesets = R"(,{"firstgid":26,"name":"b","image":"b.png","imagewidth":4096,"imageheight":4096,)"
                   R"("tilewidth":16,"tileheight":16,"tilecount":65536,"columns":256})";
    ExpectRefusedQuickly({
        {"a 100-byte PNG claiming 16,384 x 16,384",
         Json(claimed),
         "m.tmj: tile set 'a': its picture is 16384 x 16384, larger than 8192 x 8192",
         {{"big.png", PngHeaderClaiming(16384, 16384)}}},
        {"two pictures past the pixels in all",
         Json(two),
         "m.tmj: tile set 'b': the map's pictures hold more than 16777216 pixels in all",
         {{"b.png", PngHeaderClaiming(4096, 4096)}}},
    });
}

TEST(MapLimits, FilesAreBoundedBeforeOrWhileTheyAreRead) {
    test::TempDir dir;
    // A 300 MB map: sparse on the disk, refused once 64 MiB of it have been read.
    const fs::path big = dir.Path() / "big.tmj";
    { std::ofstream(big) << "{"; }
    fs::resize_file(big, 300u * 1024u * 1024u);
    // A .tmx.gz that inflates to 1 GiB of spaces after its first element.
    const fs::path bomb = dir.Path() / "bomb.tmx.gz";
    {
        gzFile out = gzopen(bomb.c_str(), "wb9");
        ASSERT_NE(out, nullptr);
        gzputs(out, "<map>");
        const std::string spaces(1 << 20, ' ');
        for (int i = 0; i < 1024; ++i) gzwrite(out, spaces.data(), static_cast<unsigned>(spaces.size()));
        gzclose(out);
    }
    Files files;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RefusalOf(big, files), big.generic_string() + ": larger than 67,108,864 bytes");
    EXPECT_EQ(RefusalOf(bomb, files), bomb.generic_string() + ": inflates beyond the file size limit");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
}

}  // namespace
}  // namespace quorvale
