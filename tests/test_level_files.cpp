// Levels as data and as Tiled maps: level 0 built from its description is the world built from its
// tables; descriptions become maps and maps descriptions (roles, parallax, animations, flips, bound
// codes, collision shapes, properties); the level's camera and drawing follow each layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "level/builtin_levels.hpp"
#include "level/level0_tables.hpp"
#include "level/tiled_level.hpp"
#include "objects/player_start.hpp"
#include "objects/squid.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "support/world_fixture.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

struct Segment {
    CPVect a, b;
    int32_t type;
    float radius;
    bool operator==(const Segment&) const = default;
};

std::vector<Segment> StaticSegmentsInOrder(const CPSpace& space) {
    std::vector<std::pair<uint32_t, Segment>> found;
    space.EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment)
            found.push_back({s.hashId, {s.a, s.b, s.collisionType, s.radius}});
    });
    std::sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<Segment> out;
    for (auto& [id, seg] : found) out.push_back(seg);
    return out;
}

std::vector<Segment> WorldSegments(const TLevel& level) { return StaticSegmentsInOrder(*level._FGLayer->spaceMap); }

// What the layers draw in one frame at a given camera target, primitive by primitive.
struct DrawnTile {
    int32_t imageId, frame;
    float x, y, alpha;
    int32_t blend;
    bool operator==(const DrawnTile&) const = default;
};

std::vector<DrawnTile> DrawLayers(TLevel& level, CPVect target) {
    Cls();
    level.update(target);
    level.Draw();
    std::vector<DrawnTile> out;
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        out.push_back({p.imageId, p.frame, p.corners[0].x, p.corners[0].y, p.alpha, p.blend});
    }
    return out;
}

class LevelFiles : public ::testing::Test {
protected:
    void SetUp() override { testing::OpenTestWindow(); }
    void TearDown() override { ChooseLevel({nullptr, kLevel0Name}); }

    static std::shared_ptr<TLevel> Build(const LevelDescription& description) {
        cpResetShapeIdCounter();
        auto level = std::make_shared<TLevel>();
        level->Init(kSubStepsPerFrame);
        const std::string problem = DescriptionProblem(description);
        EXPECT_EQ(problem, "");
        level->LoadDescription(std::make_shared<const LevelDescription>(description));
        return level;
    }
};

// --- Level 0 ---------------------------------------------------------------------------------

// The world as the level built it from its tables before descriptions existed: the background's
// layer, then the foreground's, each with its bound map.
TEST_F(LevelFiles, LevelZeroFromItsDescriptionHasTheTablesSegmentsInOrder) {
    cpResetShapeIdCounter();
    auto backTiles = CreateBack1TileSet();
    auto back = CreateBack1Layer(backTiles);
    auto foreTiles = CreateL1TileSet();
    auto fore = CreateL1Layer(foreTiles);
    const std::vector<Segment> before = StaticSegmentsInOrder(*fore->spaceMap);
    const std::vector<Segment> beforeBack = StaticSegmentsInOrder(*back->spaceMap);

    auto level = Build(Level0Description());
    EXPECT_EQ(WorldSegments(*level), before);
    EXPECT_EQ(StaticSegmentsInOrder(*level->_BGLayer->spaceMap), beforeBack);
    // 102 bricks of four sides, 55 + 47 + 55 single sides, 10 + 11 pairs, then the border.
    EXPECT_EQ(before.size(), 102u * 4 + 55 + 47 + 55 + 2 * (10 + 11) + 4);
    EXPECT_EQ(level->_FGLayer->spaceMap->GetGravity(), Vec2(0, 600));
    EXPECT_EQ(level->_BGLayer->ShiftY, 20);
    EXPECT_EQ(level->_BGLayer->HorzRepPat, kRepeatWrap);
    EXPECT_EQ(level->_BGLayer->VertRepPat, kRepeatHold);
    EXPECT_EQ(level->_maxScrollW, 992);
}

// The described level 0 draws what Load(0) draws, frame for frame, as the camera moves; the
// background follows at a third across and a third the other way down (integer division).
TEST_F(LevelFiles, LevelZeroDescribedDrawsAsLoadZero) {
    cpResetShapeIdCounter();
    auto plain = std::make_shared<TLevel>();
    plain->Init(kSubStepsPerFrame);
    plain->Load(0);
    auto described = Build(Level0Description());
    for (CPVect target : {Vec2(0, 0), Vec2(10, 0), Vec2(500, 0), Vec2(1500, 0), Vec2(77, 0)}) {
        EXPECT_EQ(DrawLayers(*plain, target), DrawLayers(*described, target)) << target.x;
        EXPECT_EQ(described->_BGLayer->ScrollX, described->_FGLayer->ScrollX / 3);
    }
    // A taller level shows the vertical rule: scroll 100 down gives the background -33.
    ParallaxFactor down{-1, 3};
    EXPECT_EQ(down.Apply(100), -33);
    EXPECT_EQ(down.Apply(-100), 33);
    EXPECT_EQ((ParallaxFactor{1, 3}.Apply(2)), 0);
}

// --- Conversion cases ------------------------------------------------------------------------

TEST(LevelConversion, AnimationMillisecondsAndDrawsRoundTrip) {
    EXPECT_EQ(MillisecondsFromDraws(48), 800u);
    EXPECT_EQ(MillisecondsFromDraws(32), 533u);
    EXPECT_EQ(DrawsFromMilliseconds(533), 32);
    EXPECT_EQ(DrawsFromMilliseconds(800), 48);
    EXPECT_EQ(DrawsFromMilliseconds(100), 6);
    EXPECT_EQ(DrawsFromMilliseconds(1), 1);  // a frame shorter than a draw still shows
    EXPECT_EQ(DrawsFromMilliseconds(0), 0);
    for (int32_t draws = 1; draws <= 20000; ++draws) {
        ASSERT_EQ(DrawsFromMilliseconds(MillisecondsFromDraws(draws)), draws);
    }
}

TEST(LevelConversion, ParallaxFactorsFromWrittenDecimals) {
    const std::pair<double, ParallaxFactor> cases[] = {
        {1.0, {1, 1}},
        {0.333333, {1, 3}},
        {-0.3333333333, {-1, 3}},
        {0.5, {1, 2}},
        {0.0, {0, 1}},
        {2.0, {2, 1}},
        {0.666667, {2, 3}},
        {0.37, {3700, 10000}},
    };
    for (const auto& [value, factor] : cases) EXPECT_EQ(ParallaxFromDouble(value), factor) << value;
}

// A 24 x 24 tile set of four cells in one row, each a flat colour with one marked corner.
std::vector<std::uint8_t> FourCellPicture(int32_t margin = 0, int32_t spacing = 0) {
    Picture p;
    p.width = 2 * margin + 4 * 24 + 3 * spacing;
    p.height = 2 * margin + 24;
    p.rgba.assign(static_cast<size_t>(p.width * p.height * 4), 0);
    for (int32_t cell = 0; cell < 4; ++cell) {
        const int32_t ox = margin + cell * (24 + spacing), oy = margin;
        for (int32_t y = 0; y < 24; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                std::uint8_t* px = &p.rgba[static_cast<size_t>(((oy + y) * p.width + ox + x) * 4)];
                const bool corner = x < 4 && y < 4;  // top left
                px[0] = static_cast<std::uint8_t>(40 * (cell + 1));
                px[1] = corner ? 255 : 0;
                px[2] = 0;
                px[3] = 255;
            }
        }
    }
    return EncodePng(p);
}

tiled::Tileset FourCellTileset(uint32_t firstGid, int32_t margin = 0, int32_t spacing = 0) {
    tiled::Tileset set;
    set.firstGid = firstGid;
    set.name = "cells" + std::to_string(firstGid);
    set.tileWidth = set.tileHeight = 24;
    set.margin = margin;
    set.spacing = spacing;
    set.tileCount = 4;
    set.columns = 4;
    set.image = set.name + ".png";
    set.imagePath = set.image;
    return set;
}

tiled::Layer TileLayer(const std::string& name, int32_t w, int32_t h, std::vector<uint32_t> gids,
                       const std::string& role = "") {
    tiled::Layer layer;
    layer.name = name;
    layer.width = w;
    layer.height = h;
    layer.gids = std::move(gids);
    if (!role.empty()) layer.properties.push_back({"role", "string", role, ""});
    return layer;
}

tiled::Map SmallMap() {
    tiled::Map map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = map.tileHeight = 24;
    map.tilesets.push_back(FourCellTileset(1));
    return map;
}

// Reads the pictures the maps name from a table of names.
tiled::FileReader ReaderOf(std::map<std::string, std::vector<std::uint8_t>> files) {
    return [files](const std::filesystem::path& path) -> std::optional<std::string> {
        const auto it = files.find(path.generic_string());
        if (it == files.end()) return std::nullopt;
        return std::string(it->second.begin(), it->second.end());
    };
}

tiled::FileReader SmallReader() {
    return ReaderOf(
        {{"cells1.png", FourCellPicture()}, {"cells5.png", FourCellPicture()}, {"spaced1.png", FourCellPicture(2, 3)}});
}

TEST(LevelConversion, LayerRolesByPropertyElseByOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> layers;  // name, role
        std::vector<std::pair<std::string, LayerRole>> expected;  // drawing order
    };
    const Case cases[] = {
        {"one layer is the foreground", {{"a", ""}}, {{"a", LayerRole::Foreground}}},
        {"of two, background then foreground",
         {{"a", ""}, {"b", ""}},
         {{"a", LayerRole::Background}, {"b", LayerRole::Foreground}}},
        {"a third is decoration, in map order",
         {{"a", ""}, {"b", ""}, {"c", ""}},
         {{"a", LayerRole::Background}, {"b", LayerRole::Foreground}, {"c", LayerRole::Decoration}}},
        {"roles say otherwise",
         {{"a", "foreground"}, {"b", ""}, {"c", "background"}},
         {{"a", LayerRole::Foreground}, {"b", LayerRole::Decoration}, {"c", LayerRole::Background}}},
        {"a layer named bounds is not drawn", {{"bounds", ""}, {"a", ""}}, {{"a", LayerRole::Foreground}}},
    };
    for (const Case& c : cases) {
        tiled::Map map = SmallMap();
        for (const auto& [name, role] : c.layers) map.layers.push_back(TileLayer(name, 3, 2, {1, 0, 0, 0, 0, 0}, role));
        if (c.layers.front().first == "bounds") map.layers.front().gids.assign(6, 0);
        const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
        std::vector<std::pair<std::string, LayerRole>> got;
        for (const LayerDescription& l : level.level.layers) got.emplace_back(l.name, l.role);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(LevelConversion, MapsThatCannotBeLevelsAreRefusedWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(tiled::Map&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"no tile layer", [](tiled::Map& m) { m.layers.clear(); }, "m.tmj: layers: no tile layer to play on"},
        {"two foregrounds",
         [](tiled::Map& m) { m.layers.push_back(TileLayer("b", 3, 2, std::vector<uint32_t>(6, 0), "foreground")); },
         "a second foreground layer"},
        {"an unknown role", [](tiled::Map& m) { m.layers[0].properties[0].value = "sky"; }, "'sky' is not a role"},
        {"a tile beyond every tile set",
         [](tiled::Map& m) { m.layers[0].gids[0] = 9; },
         "tile 9 belongs to no tile set"},
        {"a missing picture",
         [](tiled::Map& m) { m.tilesets[0].imagePath = "gone.png"; },
         "its picture 'cells1.png' cannot be read"},
        {"a bad repeat",
         [](tiled::Map& m) {
             m.layers[0].properties.push_back({"repeat_x", "string", "loop", ""});
         },
         "'loop' is not a repeat mode"},
        {"a bad gravity",
         [](tiled::Map& m) {
             m.properties.push_back({"gravity_y", "string", "down", ""});
         },
         "'down' is not a number"},
        {"an isometric map", [](tiled::Map& m) { m.orientation = "isometric"; }, "only orthogonal maps"},
        {"a layer short of cells",
         [](tiled::Map& m) { m.layers[0].gids.pop_back(); },
         "its cells do not fill its size"},
    };
    for (const Case& c : cases) {
        tiled::Map map = SmallMap();
        map.layers.push_back(TileLayer("a", 3, 2, {1, 2, 0, 0, 0, 0}, "foreground"));
        c.change(map);
        try {
            LevelFromMap(map, "m.tmj", SmallReader());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const tiled::MapError& error) {
            const std::string line = error.what();
            EXPECT_NE(line.find(c.message), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(line.rfind("m.tmj: ", 0), 0u) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
}

// Flipped tiles, a second tile set and a picture with margin and spacing all make the layer's own
// picture: one cell per different tile as it is shown.
TEST(LevelConversion, FlipsSeveralTileSetsAndSpacingComposeOnePicture) {
    tiled::Map map = SmallMap();
    map.tilesets[0].name = "spaced1";
    map.tilesets[0].image = "spaced1.png";
    map.tilesets[0].imagePath = "spaced1.png";
    map.tilesets[0].margin = 2;
    map.tilesets[0].spacing = 3;
    map.tilesets.push_back(FourCellTileset(5));
    const uint32_t h = tiled::kFlippedHorizontally, v = tiled::kFlippedVertically, d = tiled::kFlippedDiagonally;
    map.layers.push_back(TileLayer("a", 3, 2, {2, 2 | h, 2 | v, 2 | d, 8, 2}));
    const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
    const LayerDescription& layer = level.level.layers.at(0);
    // Five different tiles: cell 2 plain and three ways turned, and the other set's fourth cell.
    EXPECT_EQ(layer.tiles, (IntTable{{1, 2, 3}, {4, 5, 1}}));
    EXPECT_EQ(layer.tileSet.tileCount, 5);
    const Picture picture = DecodePng(layer.tileSet.picture.png.data(), layer.tileSet.picture.png.size());
    ASSERT_FALSE(picture.empty());
    auto at = [&](int32_t cell, int32_t x, int32_t y) {
        const size_t i = static_cast<size_t>(((y)*picture.width + cell * 24 + x) * 4);
        return std::array<int, 2>{picture.rgba[i], picture.rgba[i + 1]};
    };
    // The marked corner is top left in the plain cell, top right flipped across, bottom left
    // flipped down, and stays top left transposed.
    EXPECT_EQ(at(0, 1, 1), (std::array<int, 2>{80, 255}));
    EXPECT_EQ(at(0, 22, 1), (std::array<int, 2>{80, 0}));
    EXPECT_EQ(at(1, 22, 1), (std::array<int, 2>{80, 255}));
    EXPECT_EQ(at(1, 1, 1), (std::array<int, 2>{80, 0}));
    EXPECT_EQ(at(2, 1, 22), (std::array<int, 2>{80, 255}));
    EXPECT_EQ(at(3, 1, 1), (std::array<int, 2>{80, 255}));
    EXPECT_EQ(at(4, 1, 1), (std::array<int, 2>{160, 255}));  // cell 4 of the plain set
}

// A hand-written tile set that names its picture but not its tile count or the picture's size:
// the tiles are counted from the picture as Tiled counts them, margin and spacing taken off.
TEST(LevelConversion, ATileSetWithoutCountOrPictureSizeIsCountedFromItsPicture) {
    for (const uint32_t gid : {4u, 5u}) {
        tiled::Map map = SmallMap();
        tiled::Tileset& set = map.tilesets[0];
        set.image = set.imagePath = "spaced1.png";  // four cells, margin 2, spacing 3
        set.margin = 2;
        set.spacing = 3;
        set.tileCount = set.columns = 0;
        ASSERT_TRUE(tiled::TileCountUnknown(set));
        map.layers.push_back(TileLayer("a", 3, 2, {1, gid, 0, 0, 0, 0}));
        if (gid == 5) {
            EXPECT_THROW(
                {
                    try {
                        LevelFromMap(map, "m.tmj", SmallReader());
                    } catch (const tiled::MapError& e) {
                        EXPECT_STREQ(e.what(), "m.tmj: layer 'a': tile 5 belongs to no tile set");
                        throw;
                    }
                },
                tiled::MapError);
            continue;
        }
        const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
        const LayerDescription& layer = level.level.layers.at(0);
        EXPECT_EQ(layer.tiles, (IntTable{{1, 2, 0}, {0, 0, 0}}));
        EXPECT_EQ(layer.tileSet.tileCount, 2);  // the two tiles shown, composed without the spacing
    }
}

// Collision drawn as shapes: two full squares side by side lose the side they share, so a ball
// rolls across; a polyline stays open; an ellipse is a polygon.
TEST(LevelConversion, CollisionShapesBecomeSegmentsWithoutSharedEdges) {
    tiled::Map map = SmallMap();
    tiled::TileInfo square;
    square.id = 0;
    tiled::MapObject box;
    box.width = box.height = 24;
    square.collision.push_back(box);
    tiled::TileInfo ramp;
    ramp.id = 1;
    tiled::MapObject line;
    line.shape = tiled::MapObject::Shape::Polyline;
    line.points = {{0, 24}, {24, 0}};
    ramp.collision.push_back(line);
    tiled::TileInfo round;
    round.id = 2;
    tiled::MapObject ellipse;
    ellipse.shape = tiled::MapObject::Shape::Ellipse;
    ellipse.width = ellipse.height = 24;
    round.collision.push_back(ellipse);
    map.tilesets[0].tiles = {square, ramp, round};

    struct Case {
        const char* what;
        std::vector<uint32_t> gids;
        size_t segments;
    };
    const Case cases[] = {
        // Edges on one line end to end are one segment: a straight run of ground is one.
        {"one square", {1, 0, 0, 0, 0, 0}, 4},
        {"two squares side by side", {1, 1, 0, 0, 0, 0}, 4},
        {"three squares in a row", {1, 1, 1, 0, 0, 0}, 4},
        {"two squares one above the other", {1, 0, 0, 1, 0, 0}, 4},
        {"an L of three", {1, 1, 0, 1, 0, 0}, 6},
        {"two squares with a gap between", {1, 0, 1, 0, 0, 0}, 8},
        {"two squares corner to corner", {1, 0, 0, 0, 1, 0}, 6},
        {"a square beside a ramp", {1, 2, 0, 0, 0, 0}, 5},
        {"a ramp", {0, 2, 0, 0, 0, 0}, 1},
        {"an ellipse", {3, 0, 0, 0, 0, 0}, 16},
    };
    for (const Case& c : cases) {
        map.layers = {TileLayer("a", 3, 2, c.gids)};
        const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
        EXPECT_EQ(CollisionSegments(*level.level.Foreground()).size(), c.segments) << c.what;
        EXPECT_TRUE(level.notes.empty()) << c.what;
    }
    // The ramp of cell (1, 0) in world pixels, flipped across: it falls instead of rising.
    map.layers = {TileLayer("a", 3, 2, {0, 2 | tiled::kFlippedHorizontally, 0, 0, 0, 0})};
    const SegmentDescription s = CollisionSegments(*LevelFromMap(map, "m.tmj", SmallReader()).level.Foreground()).at(0);
    EXPECT_EQ(s, (SegmentDescription{48, 24, 24, 0}));

    // Written back, the shapes ride on their tiles and give the same segments again: as the map
    // it was read from (the same tile set, the ramp's gid flipped as it was), and as a level of its
    // own (the turned ramp on a cell of the layer's own picture).
    map.layers = {TileLayer("a", 3, 2, {1, 1, 3, 2 | tiled::kFlippedVertically, 2, 0})};
    const MapLevel first = LevelFromMap(map, "m.tmj", SmallReader());
    for (const bool asItsMap : {true, false}) {
        SCOPED_TRACE(asItsMap ? "as its map" : "as a level of its own");
        LevelDescription level = first.level;
        if (!asItsMap) level.mapTilesets.clear();
        const ExportedLevel exported = MapFromLevel(level);
        EXPECT_EQ(exported.keptTilesets, asItsMap ? 1u : 0u);
        std::map<std::string, std::vector<std::uint8_t>> files = {{"cells1.png", FourCellPicture()}};
        for (const auto& [name, bytes] : exported.pictures) files[name] = bytes;
        tiled::Map written = exported.map;
        for (tiled::Tileset& set : written.tilesets) set.imagePath = set.image;
        if (asItsMap) {
            EXPECT_EQ(written.layers.at(0).gids, map.layers.at(0).gids);
        }
        const MapLevel again = LevelFromMap(written, "again.tmj", ReaderOf(files));
        EXPECT_EQ(CollisionSegments(*again.level.Foreground()), CollisionSegments(*first.level.Foreground()));
    }
    // The two squares' outline (its top and bottom joined), the ellipse, the two ramps.
    EXPECT_EQ(CollisionSegments(*first.level.Foreground()).size(), 4u + 16 + 1 + 1);
}

// The player's start is held to the rule every squid is made by: a map whose squid would start
// outside it, in rock, against its border or on a map too small to hold it is refused at load with
// one line naming the start; a start with room is accepted.
TEST_F(LevelFiles, APlayerStartWithoutRoomForTheSquidIsRefused) {
    struct Case {
        const char* what;
        int32_t cells, cellPixels;  // a square map of cells x cells, each cellPixels a side
        bool solid;                 // every cell a full square of collision
        std::optional<tiled::Point> player;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"room in open air", 40, 24, false, tiled::Point{480, 480}, ""},
        {"the default start in open air", 40, 24, false, std::nullopt, ""},
        {"outside the map",
         40,
         24,
         false,
         tiled::Point{-5000, 300},
         "m.tmj: object 'player': no room for the player's squid at (-5000, 300): it is outside the 960 x 960 map"},
        {"inside rock",
         40,
         24,
         true,
         tiled::Point{480, 480},
         "m.tmj: object 'player': no room for the player's squid at (480, 480): rock or the border is in the way"},
        {"a map of one cell (a 0 x 0 layer)",
         0,
         24,
         false,
         tiled::Point{12, 12},
         "m.tmj: object 'player': no room for the player's squid at (12, 12): rock or the border is in the way"},
        {"one-pixel tiles",
         40,
         1,
         false,
         tiled::Point{20, 20},
         "m.tmj: object 'player': no room for the player's squid at (20, 20): rock or the border is in the way"},
        {"a small map without a player point",
         8,
         24,
         false,
         std::nullopt,
         "m.tmj: map: no room for the player's squid at the default start (450, 300): it is outside the 192 x 192 "
         "map (add a point object named 'player' where it fits)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiled::Map map = SmallMap();
        map.tileWidth = map.tileHeight = c.cellPixels;
        tiled::Tileset& set = map.tilesets[0];
        set.tileWidth = set.tileHeight = c.cellPixels;
        set.tileCount = set.columns = 1;
        tiled::TileInfo square;
        tiled::MapObject box;
        box.width = box.height = c.cellPixels;
        square.collision.push_back(box);
        set.tiles = {square};
        const size_t cells = static_cast<size_t>(c.cells) * static_cast<size_t>(c.cells);
        map.layers.push_back(TileLayer("a", c.cells, c.cells, std::vector<uint32_t>(cells, c.solid ? 1u : 0u)));
        if (c.player) {
            tiled::Layer objects;
            objects.kind = tiled::Layer::Kind::Objects;
            tiled::MapObject point;
            point.name = "player";
            point.shape = tiled::MapObject::Shape::Point;
            point.x = c.player->x;
            point.y = c.player->y;
            objects.objects.push_back(point);
            map.layers.push_back(objects);
        }
        const std::vector<std::uint8_t> picture =
            EncodePng(Picture{c.cellPixels,
                              c.cellPixels,
                              std::vector<std::uint8_t>(static_cast<size_t>(c.cellPixels * c.cellPixels * 4), 255)});
        const MapLevel level = LevelFromMap(map, "m.tmj", ReaderOf({{"cells1.png", picture}}));
        const std::string problem = PlayerStartProblem(level);
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.substr(0, std::string(c.refusal).size()), c.refusal);
            EXPECT_EQ(problem.find('\n'), std::string::npos);
        }
    }
}

// The start is asked of the collision around it alone (a large map's world is not made twice):
// at points all over every built-in level (bound codes, slopes, shapes; near edges, in rock, in
// air), that window gives the answer the whole built world gives.
TEST_F(LevelFiles, TheCollisionAroundAPointAnswersAsTheWholeWorld) {
    const float reach = PlayerSquidReach();
    EXPECT_GT(reach, 14 * 8.0f);  // at least its tentacle's segments side by side
    for (const std::string& name : BuiltInLevelNames()) {
        SCOPED_TRACE(name);
        const LevelDescription description = BuiltInLevel(name).level;
        auto level = Build(description);
        const TLayer& whole = *level->_FGLayer;
        int fits = 0, refused = 0;
        for (int32_t y = -30; y <= whole.maxLevelH + 30; y += 41) {
            for (int32_t x = -30; x <= whole.maxLevelW + 30; x += 53) {
                const CPVect p = Vec2(static_cast<float>(x), static_cast<float>(y));
                const CollisionWindow window = CollisionAround(*description.Foreground(), p, reach);
                const CPVect q = Vec2(p.x - window.origin.x, p.y - window.origin.y);
                const bool inside = x >= 0 && y >= 0 && x <= whole.maxLevelW && y <= whole.maxLevelH;
                const auto a = TSquid::TentacleDirectionAt(whole, p, kPlayerSquid.count, kPlayerSquid.radius);
                const auto b =
                    inside ? TSquid::TentacleDirectionAt(*window.layer, q, kPlayerSquid.count, kPlayerSquid.radius)
                           : std::nullopt;
                ASSERT_EQ(a.has_value(), b.has_value()) << x << ", " << y;
                if (a) {
                    EXPECT_EQ(*a, *b) << x << ", " << y;
                }
                (a ? fits : refused) += 1;
            }
        }
        EXPECT_GT(fits, 20);
        EXPECT_GT(refused, 20);
    }
}

// A ball dropped on two joined squares of shape collision rests on their top, 24 px down, and
// rolls across the joint when pushed: no edge is left standing between them.
TEST_F(LevelFiles, ABallRollsAcrossJoinedShapeTiles) {
    tiled::Map map = SmallMap();
    map.width = 12;
    map.height = 4;
    tiled::TileInfo square;
    tiled::MapObject box;
    box.width = box.height = 24;
    square.collision.push_back(box);
    map.tilesets[0].tiles = {square};
    std::vector<uint32_t> gids(48, 0);
    for (int32_t c = 0; c < 12; ++c) gids[static_cast<size_t>(24 + c)] = 1;  // row 2 solid
    map.layers = {TileLayer("a", 12, 4, gids)};
    const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
    // The row's top and bottom each one segment across all twelve cells, and its two ends.
    const std::vector<SegmentDescription> expected = {
        {0, 48, 288, 48}, {0, 72, 288, 72}, {0, 48, 0, 72}, {288, 48, 288, 72}};
    EXPECT_EQ(CollisionSegments(*level.level.Foreground()), expected);
    auto world = Build(level.level);
    auto body = CPBody::Create(1.0f, cpMomentForCircle(1.0f, 0.0f, 8.0f, ZeroVect));
    body->SetPosition(Vec2(30, 20));
    auto ball = CPCircleShape::Create(body, 8.0f, ZeroVect);
    ball->SetFriction(0.0f);
    CPSpace& space = *world->_FGLayer->spaceMap;
    space.AddBody(body);
    space.AddShape(ball);
    for (int32_t i = 0; i < 180; ++i) space.DoStep(1.0f / 180.0f);
    EXPECT_NEAR(body->GetPosition().y, 48.0f - 8.0f, 0.5f);  // on the row's top at y = 48
    body->SetVelocity(Vec2(200, 0));
    for (int32_t i = 0; i < 180; ++i) space.DoStep(1.0f / 180.0f);
    // Frictionless on a flat floor it keeps its speed: a second at 200 px/s over the joints.
    EXPECT_NEAR(body->GetPosition().x, 230.0f, 2.0f);
    EXPECT_NEAR(body->GetVelocity().x, 200.0f, 1.0f);
    ball->Free();
    body->Free();
}

// An infinite map's layers cover rectangles of their own: the world starts at the foreground's top
// left cell, and the bounds, the other layers and the player's start keep their places against it.
TEST(LevelConversion, AnInfiniteMapsWorldStartsAtItsForeground) {
    tiled::Map map = SmallMap();
    map.infinite = true;
    map.tilesets.push_back(FourCellTileset(5));
    map.tilesets.back().properties.push_back({"bound_codes", "bool", "true", ""});
    tiled::Layer back = TileLayer("back", 2, 1, {1, 1});
    back.startX = -4;
    tiled::Layer fore = TileLayer("fore", 3, 2, {1, 0, 0, 0, 0, 2});
    fore.startX = -2;
    fore.startY = 1;
    tiled::Layer bounds = TileLayer("bounds", 2, 2, {5, 0, 0, 8});  // top at (-3, 1), bottom at (-2, 2)
    bounds.startX = -3;
    bounds.startY = 1;
    tiled::Layer things;
    things.kind = tiled::Layer::Kind::Objects;
    tiled::MapObject player;
    player.name = "player";
    player.x = -36;
    player.y = 30;
    things.objects.push_back(player);
    map.layers = {back, fore, bounds, things};
    const LevelDescription level = LevelFromMap(map, "m.tmj", SmallReader()).level;
    EXPECT_EQ(level.layers[0].shiftX, 48);  // begins two cells left of the world
    EXPECT_EQ(level.layers[1].shiftX, 0);
    EXPECT_EQ(level.Foreground()->bounds, (IntTable{{0, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(level.playerStart, Vec2(12, 6));
}

TEST(LevelConversion, AMapWithoutCollisionSaysSoOnce) {
    tiled::Map map = SmallMap();
    map.layers = {TileLayer("a", 3, 2, {1, 2, 3, 4, 0, 0})};
    const MapLevel level = LevelFromMap(map, "m.tmj", SmallReader());
    ASSERT_EQ(level.notes.size(), 1u);
    EXPECT_EQ(level.notes[0], "m.tmj: no bounds layer and no tile collision shapes: the level has its border only");
}

// --- Level 0 through a map and back ----------------------------------------------------------

tiled::FileReader ExportedReader(const ExportedLevel& exported) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [name, bytes] : exported.pictures) files[name] = bytes;
    return ReaderOf(files);
}

// The writer's files are read back with their paths resolved, as the readers do.
tiled::Map AsRead(tiled::Map map) {
    for (tiled::Tileset& set : map.tilesets) set.imagePath = set.image;
    return map;
}

TEST_F(LevelFiles, LevelZeroThroughAMapIsTheSameLevel) {
    const LevelDescription level0 = Level0Description();
    const ExportedLevel exported = MapFromLevel(level0);
    const tiled::Map& map = exported.map;
    ASSERT_EQ(map.tilesets.size(), 3u);  // BACK1, L1, bounds
    EXPECT_EQ(map.tilesets[0].image, "BACK1TileSet.png");
    EXPECT_EQ(map.tilesets[1].firstGid, 29u);
    EXPECT_EQ(map.tilesets[2].name, "bounds");
    // The background's parallax as Tiled writes it, and its shift as the layer's offset.
    EXPECT_NEAR(map.layers[0].parallaxX, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(map.layers[0].parallaxY, -1.0 / 3.0, 1e-12);
    EXPECT_EQ(map.layers[0].offsetY, -20.0);
    // The clouds' and the bushes' sequences ride on the tile of their first step.
    ASSERT_EQ(map.tilesets[0].tiles.size(), 2u);
    EXPECT_EQ(map.tilesets[0].tiles[0].id, 25u);
    EXPECT_EQ(map.tilesets[0].tiles[0].animation[0].durationMs, 800u);
    EXPECT_EQ(map.tilesets[1].tiles[1].id, 17u);
    EXPECT_EQ(map.tilesets[1].tiles[1].animation[1].durationMs, 533u);

    const MapLevel read = LevelFromMap(AsRead(map), "level0.tmj", ExportedReader(exported));
    EXPECT_TRUE(read.notes.empty());
    const LevelDescription& back = read.level;
    ASSERT_EQ(back.layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const LayerDescription &a = level0.layers[i], &b = back.layers[i];
        EXPECT_EQ(a.role, b.role);
        EXPECT_EQ(a.tiles, b.tiles);
        EXPECT_EQ(a.mapW, b.mapW);
        EXPECT_EQ(a.shiftX, b.shiftX);
        EXPECT_EQ(a.shiftY, b.shiftY);
        EXPECT_EQ(a.repeatX, b.repeatX);
        EXPECT_EQ(a.repeatY, b.repeatY);
        EXPECT_EQ(a.parallaxX, b.parallaxX);
        EXPECT_EQ(a.parallaxY, b.parallaxY);
        EXPECT_EQ(a.tileSet.tileCount, b.tileSet.tileCount);
        EXPECT_EQ(a.tileSet.picture.builtIn + "", a.tileSet.name + "TileSet.png");
        const auto builtIn = BuiltInResource(a.tileSet.picture.builtIn);
        ASSERT_TRUE(builtIn);
        EXPECT_TRUE(
            std::equal(builtIn->begin(), builtIn->end(), b.tileSet.picture.png.begin(), b.tileSet.picture.png.end()));
    }
    EXPECT_EQ(back.layers[1].bounds, level0.layers[1].bounds);
    EXPECT_EQ(back.gravity, level0.gravity);
    EXPECT_EQ(back.playerStart, level0.playerStart);

    // Built, the two are one world: the same segments in order and the same frames, clouds and
    // bushes changing on the same draws.
    auto a = Build(level0);
    auto b = Build(back);
    EXPECT_EQ(WorldSegments(*a), WorldSegments(*b));
    for (int32_t frame = 0; frame < 100; ++frame) {
        const CPVect target = Vec2(static_cast<float>(frame * 13), 0);
        ASSERT_EQ(DrawLayers(*a, target), DrawLayers(*b, target)) << frame;
    }
}

// Through the files themselves: the writer's .tmj and .tsj read back by the map reader.
TEST_F(LevelFiles, LevelZeroThroughItsWrittenFilesIsTheSameWorld) {
    const ExportedLevel exported = MapFromLevel(Level0Description());
    std::map<std::string, std::vector<std::uint8_t>> files;
    auto keep = [&files](const std::string& name, const std::string& text) {
        files["out/" + name].assign(text.begin(), text.end());
    };
    keep("level0.tmj", tiled::WriteMapJson(exported.map));
    for (const tiled::Tileset& set : exported.map.tilesets) keep(set.source, tiled::WriteTilesetJson(set));
    for (const auto& [name, bytes] : exported.pictures) files["out/" + name] = bytes;
    const tiled::FileReader reader = ReaderOf(files);
    const MapLevel read = LevelFromMap(tiled::ReadMap("out/level0.tmj", reader), "out/level0.tmj", reader);
    auto a = Build(Level0Description());
    auto b = Build(read.level);
    EXPECT_EQ(WorldSegments(*a), WorldSegments(*b));
    EXPECT_EQ(b->_FGLayer->spaceMap->GetGravity(), Vec2(0, 600));
    for (int32_t frame = 0; frame < 100; ++frame) {
        const CPVect target = Vec2(static_cast<float>(frame * 17 % 1200), 0);
        ASSERT_EQ(DrawLayers(*a, target), DrawLayers(*b, target)) << frame;
    }
}

// A built-in map level is read from the program's resources ("levels/<file>"), its tile sets and
// pictures found beside it there; level 0 stored so is level 0.
TEST_F(LevelFiles, AMapAmongTheResourcesIsReadAsABuiltInLevelIs) {
    EXPECT_EQ(BuiltInLevelNames().front(), "level0");
    EXPECT_TRUE(IsBuiltInLevel("level0"));
    EXPECT_FALSE(IsBuiltInLevel("levels/level0.tmj"));
    const ExportedLevel exported = MapFromLevel(Level0Description());
    // Registered bytes must last the whole run.
    static std::map<std::string, std::string> stored;
    stored["levels/stored0.tmj"] = tiled::WriteMapJson(exported.map);
    for (const tiled::Tileset& set : exported.map.tilesets)
        stored["levels/" + set.source] = tiled::WriteTilesetJson(set);
    for (const auto& [name, bytes] : exported.pictures) stored["levels/" + name].assign(bytes.begin(), bytes.end());
    for (const auto& [name, bytes] : stored) {
        RegisterResource(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    const MapLevel level = LevelFromResources("levels/stored0.tmj");
    EXPECT_TRUE(level.notes.empty());
    EXPECT_EQ(WorldSegments(*Build(level.level)), WorldSegments(*Build(Level0Description())));
    EXPECT_THROW(LevelFromResources("levels/none.tmj"), tiled::MapError);
}

TEST_F(LevelFiles, BoundTilesAreTheBoundCodesAndUnknownPropertiesAreKept) {
    LevelDescription level = Level0Description();
    // Every code the bound tile set has, one per cell of the foreground's first row, and a code
    // that selects top through its remainder.
    const std::vector<int32_t>& codes = BoundTileSetCodes();
    for (size_t k = 0; k < codes.size(); ++k) level.layers[1].bounds[0][k] = codes[k];
    level.layers[1].bounds[0][20] = 257;
    level.properties.push_back({"author", "string", "someone", ""});
    level.layers[0].properties.push_back({"mood", "int", "3", ""});
    level.layers[1].tileSet.properties.push_back({"look", "color", "#ff00ff00", ""});
    level.gravity = Vec2(0, 300);
    level.playerStart = Vec2(100, 50);
    const ExportedLevel exported = MapFromLevel(level);
    const tiled::Layer& bounds = exported.map.layers.at(2);
    EXPECT_EQ(bounds.name, "bounds");
    const uint32_t first = exported.map.tilesets[2].firstGid;
    for (size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(bounds.gids[k], first + k);
    EXPECT_EQ(bounds.gids[20], first);

    const LevelDescription back = LevelFromMap(AsRead(exported.map), "x.tmj", ExportedReader(exported)).level;
    for (size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(back.layers[1].bounds[0][k], codes[k]);
    EXPECT_EQ(SidesOfBoundCode(back.layers[1].bounds[0][20]).count, 1);
    EXPECT_EQ(back.properties, level.properties);
    EXPECT_EQ(back.layers[0].properties, level.layers[0].properties);
    EXPECT_EQ(back.layers[1].tileSet.properties, level.layers[1].tileSet.properties);
    EXPECT_EQ(back.gravity, Vec2(0, 300));
    EXPECT_EQ(back.playerStart, Vec2(100, 50));

    // The bound tile set's picture shows each tile's sides: the top tile's top row is painted,
    // its middle is clear.
    const auto& [name, png] = exported.pictures.back();
    EXPECT_EQ(name, "bounds.png");
    const Picture picture = DecodePng(png.data(), png.size());
    ASSERT_EQ(picture.width, 6 * 24);
    EXPECT_EQ(picture.rgba[static_cast<size_t>((0 * picture.width + 12) * 4 + 3)], 255);
    EXPECT_EQ(picture.rgba[static_cast<size_t>((12 * picture.width + 12) * 4 + 3)], 0);
}

// Decoration layers are drawn in the map's order by their own parallax; one less than opaque is
// blended at its opacity; an invisible one is not drawn.
TEST_F(LevelFiles, DecorationLayersFollowTheirParallaxAndOpacity) {
    tiled::Map map = SmallMap();
    map.width = 60;
    map.layers.push_back(TileLayer("back", 3, 2, {1, 1, 1, 1, 1, 1}));
    std::vector<uint32_t> wide(120, 0);
    wide[0] = 2;
    map.layers.push_back(TileLayer("fore", 60, 2, wide));
    map.layers.push_back(TileLayer("mist", 3, 2, {0, 0, 0, 0, 0, 3}));
    map.layers.back().parallaxX = 2.0;
    map.layers.back().opacity = 0.5;
    map.layers.push_back(TileLayer("hidden", 3, 2, {4, 4, 4, 4, 4, 4}));
    map.layers.back().visible = false;
    const MapLevel read = LevelFromMap(map, "m.tmj", SmallReader());
    ASSERT_EQ(read.level.layers.size(), 3u);
    auto level = Build(read.level);
    const std::vector<DrawnTile> drawn = DrawLayers(*level, Vec2(10, 0));
    ASSERT_FALSE(drawn.empty());
    const DrawnTile& mist = drawn.back();
    EXPECT_EQ(mist.frame, 2);                    // tile 3
    EXPECT_EQ(mist.x, 2 * 24 - 2 * 10);          // cell (2, 1) at twice the camera's scroll
    EXPECT_EQ(mist.y, 24 + (768 - 2 * 24) / 2);  // a level lower than the window: in its middle
    EXPECT_EQ(mist.alpha, 0.5f);
    EXPECT_EQ(mist.blend, 3);
    EXPECT_EQ(GetBlend(), 1);
    EXPECT_EQ(GetAlpha(), 1.0f);
    EXPECT_EQ(drawn[drawn.size() - 2].frame, 1);  // the foreground's tile 2 comes before it
}

// --- The built-in levels beyond level 0 ---------------------------------------------------------

// A point object of a built-in level's map file in levels/ (the goal is there for the tests; the
// game reads only the player's start).
CPVect PointInMapFile(const std::string& level, const std::string& name) {
    const tiled::Map map =
        tiled::ReadMap(std::string(QUORVALE_SOURCE_DIR) + "/levels/" + level + ".tmj", tiled::DiskReader());
    for (const tiled::Layer& layer : map.layers) {
        for (const tiled::MapObject& o : layer.objects) {
            if (o.name == name) return Vec2(static_cast<float>(o.x), static_cast<float>(o.y));
        }
    }
    ADD_FAILURE() << level << " has no object '" << name << "'";
    return ZeroVect;
}

bool HasRoomForThePlayer(const TLayer& layer, CPVect place) {
    return TSquid::TentacleDirectionAt(layer, place, kPlayerSquid.count, kPlayerSquid.radius).has_value();
}

// Each built-in map is compiled in, read without a note (it has collision), and built; the squid
// has room at its start and at its goal, and none in a place of rock (so the check can tell).
// The cavern's walls are sides only, the slopes' ground is diagonals, and the shapes level has no
// bounds layer: its slopes and boulders come from the tiles' collision shapes.
TEST_F(LevelFiles, EveryBuiltInLevelLoadsWithRoomAtItsStartAndGoal) {
    struct Case {
        std::string name;
        int32_t mapW, mapH;
        bool boundsLayer;
        bool slanted;  // segments neither level nor upright
        CPVect rock;   // a point in rock, 6 pixels under its surface (rock is hollow: its edges are
                       // segments, so a point deep inside it is far from any)
    };
    const Case cases[] = {
        {"cavern", 44, 112, true, false, Vec2(20 * 24 + 12, 16 * 24 + 6)},
        {"slopes", 200, 32, true, true, Vec2(10 * 24 + 12, 22 * 24 + 6)},
        {"shapes", 96, 48, false, true, Vec2(50 * 24 + 12, 45 * 24 + 6)},
    };
    EXPECT_EQ(BuiltInLevelNames(), (std::vector<std::string>{"level0", "cavern", "slopes", "shapes", "workshop"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapLevel loaded = BuiltInLevel(c.name);
        EXPECT_TRUE(loaded.notes.empty()) << loaded.notes.front();
        const LevelDescription& description = loaded.level;
        EXPECT_EQ(description.name, c.name);
        const LayerDescription* fg = description.Foreground();
        ASSERT_NE(fg, nullptr);
        ASSERT_NE(description.Background(), nullptr);
        EXPECT_EQ(fg->mapW, c.mapW);
        EXPECT_EQ(fg->mapH, c.mapH);
        EXPECT_EQ(!fg->bounds.empty(), c.boundsLayer);
        EXPECT_EQ(fg->tileSet.shapes.empty(), c.boundsLayer);
        const CPVect start = PointInMapFile(c.name, "player");
        EXPECT_EQ(description.playerStart, start);

        auto level = Build(description);
        const std::vector<Segment> segments = WorldSegments(*level);
        EXPECT_GT(segments.size(), 100u);
        const bool slanted = std::any_of(
            segments.begin(), segments.end(), [](const Segment& s) { return s.a.x != s.b.x && s.a.y != s.b.y; });
        EXPECT_EQ(slanted, c.slanted);
        const TLayer& layer = *level->_FGLayer;
        // The start and the goal are in open cells (no rock drawn there), with room around them.
        for (const CPVect place : {start, PointInMapFile(c.name, "goal")}) {
            const auto col = static_cast<size_t>(place.x / 24.0f), row = static_cast<size_t>(place.y / 24.0f);
            EXPECT_EQ(fg->tiles.at(row).at(col), 0) << place.x << ", " << place.y;
            EXPECT_TRUE(HasRoomForThePlayer(layer, place)) << place.x << ", " << place.y;
        }
        EXPECT_FALSE(HasRoomForThePlayer(layer, c.rock));
    }
}

}  // namespace
}  // namespace quorvale
