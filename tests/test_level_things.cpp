// Objects of a map's object layers: what each shape becomes, the convex split of concave
// polygons, refusals, and the world they make (a seesaw tips to its loaded end, a pendulum keeps
// its period, a disc rolls down a ramp, a rope bridge holds a pile, things leave the level through
// a pit, rain falls on time), how they are drawn, and the map they are written back as.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <numbers>

#include "app/game.hpp"
#include "app/grab.hpp"
#include "app/sound.hpp"
#include "app/state.hpp"
#include "editor/level_save.hpp"
#include "level/builtin_levels.hpp"
#include "level/level_objects.hpp"
#include "level/tiled_level.hpp"
#include "objects/ball.hpp"
#include "objects/level_things.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using tiled::MapObject;
using tiled::Property;
using Shape = tiled::MapObject::Shape;

constexpr int32_t kCells = 40, kRows = 20, kCell = 24;  // a 960 x 480 level
constexpr float kFloorTop = 440.0f;

Property Prop(const std::string& name, const std::string& value, const std::string& type = "string") {
    return {name, type, value, ""};
}

MapObject Box(int32_t id, double x, double y, double w, double h, tiled::Properties props = {}) {
    MapObject o;
    o.id = id;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.properties = std::move(props);
    return o;
}

MapObject Ellipse(int32_t id, double x, double y, double w, double h, tiled::Properties props = {}) {
    MapObject o = Box(id, x, y, w, h, std::move(props));
    o.shape = Shape::Ellipse;
    return o;
}

MapObject Poly(int32_t id, double x, double y, std::vector<tiled::Point> points, Shape shape = Shape::Polygon,
               tiled::Properties props = {}) {
    MapObject o = Box(id, x, y, 0, 0, std::move(props));
    o.shape = shape;
    o.points = std::move(points);
    return o;
}

MapObject Spot(int32_t id, const std::string& name, double x, double y, tiled::Properties props = {}) {
    MapObject o = Box(id, x, y, 0, 0, std::move(props));
    o.name = name;
    o.shape = Shape::Point;
    return o;
}

// A static floor across the level, 40 px above its bottom.
MapObject Floor(int32_t id) { return Box(id, 0, kFloorTop, kCells * kCell, 20, {Prop("body", "static")}); }

// A picture of one 24 x 24 tile: its left half red, its right half blue.
std::vector<std::uint8_t> TilePng() {
    Picture p;
    p.width = p.height = kCell;
    p.rgba.resize(static_cast<size_t>(kCell * kCell * 4));
    for (int32_t y = 0; y < kCell; ++y) {
        for (int32_t x = 0; x < kCell; ++x) {
            std::uint8_t* px = &p.rgba[static_cast<size_t>((y * kCell + x) * 4)];
            px[0] = x < kCell / 2 ? 255 : 0;
            px[2] = x < kCell / 2 ? 0 : 255;
            px[3] = 255;
        }
    }
    return EncodePng(p);
}

tiled::FileReader Reader() {
    return [](const std::filesystem::path& path) -> std::optional<std::string> {
        if (path.filename() != "t.png") return std::nullopt;
        const std::vector<std::uint8_t> png = TilePng();
        return std::string(png.begin(), png.end());
    };
}

// A foreground of 40 x 20 cells, one tile in its corner, with one tile set, then an object layer of `objects`.
tiled::Map MapOf(std::vector<MapObject> objects, tiled::Properties mapProperties = {}) {
    tiled::Map map;
    map.width = kCells;
    map.height = kRows;
    map.tileWidth = map.tileHeight = kCell;
    map.properties = std::move(mapProperties);
    tiled::Tileset set;
    set.name = "t";
    set.tileWidth = set.tileHeight = kCell;
    set.tileCount = set.columns = 1;
    set.image = "t.png";
    set.imagePath = "t.png";
    set.imageWidth = set.imageHeight = kCell;
    map.tilesets.push_back(set);
    tiled::Layer ground;
    ground.id = 1;
    ground.name = "ground";
    ground.width = kCells;
    ground.height = kRows;
    ground.gids.assign(static_cast<size_t>(kCells * kRows), 0);
    ground.gids[0] = 1;  // a layer that shows no tile has no picture to write back
    map.layers.push_back(ground);
    tiled::Layer things;
    things.kind = tiled::Layer::Kind::Objects;
    things.id = 2;
    things.name = "things";
    things.color = "#336699";
    things.objects = std::move(objects);
    map.layers.push_back(things);
    return map;
}

LevelDescription LevelOf(const tiled::Map& map) { return LevelFromMap(map, "m.tmj", Reader()).level; }

std::string RefusalOf(const tiled::Map& map) {
    try {
        LevelFromMap(map, "m.tmj", Reader());
    } catch (const tiled::MapError& e) {
        return e.what();
    }
    return "(read)";
}

double PolygonArea(const std::vector<CPVect>& p) {
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const CPVect a = p[i], b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return twice / 2.0;
}

bool IsConvex(const std::vector<CPVect>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        const CPVect a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-3f) return false;
    }
    return true;
}

// --- The convex split ------------------------------------------------------------------------------

TEST(ConvexParts, ConcavePolygonsSplitIntoFewConvexPartsOfTheSameArea) {
    struct Case {
        const char* name;
        std::vector<CPVect> polygon;
        size_t parts;  // what merging the triangles should leave
    };
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"square wound the other way", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
        {"hexagon", {{2, 0}, {6, 0}, {8, 3}, {6, 6}, {2, 6}, {0, 3}}, 1},
        {"L", {{0, 0}, {64, 0}, {64, 16}, {16, 16}, {16, 48}, {0, 48}}, 2},
        {"U", {{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}}, 3},
        {"arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 2},
        {"square with a point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = ConvexParts(c.polygon);
        EXPECT_EQ(parts.size(), c.parts);
        double area = 0.0;
        for (const auto& part : parts) {
            EXPECT_TRUE(IsConvex(part));
            EXPECT_GT(PolygonArea(part), 0.0);  // wound as the physics wants
            area += PolygonArea(part);
        }
        EXPECT_NEAR(area, std::fabs(PolygonArea(c.polygon)), 1e-3);
    }
    EXPECT_TRUE(ConvexParts({{0, 0}, {10, 10}, {10, 0}, {0, 10}}).empty());  // a bow tie crosses itself
    EXPECT_TRUE(ConvexParts({{0, 0}, {5, 0}, {10, 0}}).empty());             // no area
}

// --- What each shape becomes -------------------------------------------------------------------------

TEST(LevelObjects, EveryShapeBecomesItsBody) {
    const float density = kBallDensity;
    const double turn = 30.0 * std::numbers::pi / 180.0;
    MapObject tile = Box(5, 300, 200, 0, 0);
    tile.gid = 1 | tiled::kFlippedHorizontally;
    MapObject turned = Box(6, 100, 100, 40, 20);
    turned.rotation = 30.0;
    const LevelDescription level = LevelOf(MapOf({
        Box(1, 10, 20, 40, 20),
        Ellipse(2, 100, 20, 30, 30),
        Ellipse(3, 200, 20, 60, 20),
        Poly(4, 300, 20, {{0, 0}, {64, 0}, {64, 16}, {16, 16}, {16, 48}, {0, 48}}),
        tile,
        turned,
        Poly(7, 10, 300, {{0, 0}, {50, 10}, {100, 0}}, Shape::Polyline),
    }));
    const std::vector<ObjectPlan>& o = level.objects.objects;
    ASSERT_EQ(o.size(), 7u);
    // A box: one part of four corners, centred where Tiled draws its middle.
    EXPECT_EQ(o[0].parts.size(), 1u);
    EXPECT_EQ(o[0].parts[0].corners.size(), 4u);
    EXPECT_EQ(o[0].position, Vec2(30, 30));
    EXPECT_FLOAT_EQ(o[0].mass, 800.0f * density);
    EXPECT_TRUE(o[0].dynamic);
    // A round ellipse is a disc; a flat one a polygon of 24 corners.
    ASSERT_EQ(o[1].parts.size(), 1u);
    EXPECT_TRUE(o[1].parts[0].corners.empty());
    EXPECT_FLOAT_EQ(o[1].parts[0].radius, 15.0f);
    EXPECT_EQ(o[1].position, Vec2(115, 35));
    ASSERT_EQ(o[2].parts.size(), 1u);
    EXPECT_EQ(o[2].parts[0].corners.size(), static_cast<size_t>(kEllipseCorners));
    EXPECT_EQ(o[2].position, Vec2(230, 30));
    // The L: two convex parts, its centre of mass where its area balances ((64 x 16 at y 8,
    // 16 x 32 at y 32): x = (1024 * 32 + 512 * 8) / 1536, y = (1024 * 8 + 512 * 32) / 1536).
    EXPECT_EQ(o[3].parts.size(), 2u);
    EXPECT_NEAR(o[3].position.x, 300.0 + 24.0, 1e-3);
    EXPECT_NEAR(o[3].position.y, 20.0 + 16.0, 1e-3);
    EXPECT_NEAR(o[3].mass, 1536.0 * density, 1e-6);
    // A tile object: a box of the tile's size standing on its (x, y), with the tile's picture
    // flipped as its gid says (the red half now on the right).
    EXPECT_EQ(o[4].position, Vec2(312, 188));
    ASSERT_TRUE(o[4].tile.has_value());
    const Picture picture = DecodePng(o[4].tile->png.data(), o[4].tile->png.size());
    ASSERT_EQ(picture.width, kCell);
    EXPECT_EQ(picture.rgba[0], 0);                                       // left: blue
    EXPECT_EQ(picture.rgba[static_cast<size_t>((kCell - 1) * 4)], 255);  // right: red
    // Tiled turns about the object's own (x, y), clockwise on screen.
    EXPECT_NEAR(o[5].position.x, 100.0 + 20.0 * std::cos(turn) - 10.0 * std::sin(turn), 1e-3);
    EXPECT_NEAR(o[5].position.y, 100.0 + 20.0 * std::sin(turn) + 10.0 * std::cos(turn), 1e-3);
    EXPECT_FLOAT_EQ(o[5].degrees, 30.0f);
    // A polyline: a static chain in the level's pixels.
    EXPECT_EQ(o[6].kind, ObjectKind::Chain);
    EXPECT_FALSE(o[6].dynamic);
    EXPECT_EQ(o[6].points, (std::vector<CPVect>{{10, 300}, {60, 310}, {110, 300}}));
}

TEST(LevelObjects, MaterialsComeFromTheObjectThenItsClassThenTheDefaults) {
    MapObject crate = Box(1, 0, 0, 10, 10, {Prop("friction", "0.25", "float")});
    crate.type = "crate";
    MapObject plain = Box(2, 20, 0, 10, 10);
    const tiled::Properties classes = {
        {"crate", "class", R"({"density":0.002,"friction":0.9,"elasticity":0.5,"color":"#ff0000"})", "material"}};
    const LevelDescription level = LevelOf(MapOf({crate, plain}, classes));
    const ObjectPlan& a = level.objects.objects[0];
    EXPECT_FLOAT_EQ(a.material.friction, 0.25f);  // its own
    EXPECT_FLOAT_EQ(a.material.density, 0.002f);  // its class's
    EXPECT_FLOAT_EQ(a.material.elasticity, 0.5f);
    EXPECT_EQ(a.colour, 0xFF0000FFu);
    const ObjectPlan& b = level.objects.objects[1];
    EXPECT_EQ(b.material, ObjectMaterial{});
    EXPECT_EQ(b.colour, 0x336699FFu);  // the layer's colour
}

TEST(LevelObjects, WhatCannotBeIsRefusedInOneLine) {
    struct Case {
        std::vector<MapObject> objects;
        std::string message;
    };
    MapObject joined = Spot(2, "", 5, 5, {Prop("joint", "pivot"), Prop("a", "9", "object")});
    const std::vector<Case> cases = {
        {{Box(1, 0, 0, 10, 10, {Prop("body", "kinematic")})},
         "m.tmj: layer 'things' object 1: kinematic bodies are not supported yet: make it static or dynamic"},
        {{Box(1, 0, 0, 10, 10, {Prop("body", "floating")})},
         "m.tmj: layer 'things' object 1: property 'body' must be static or dynamic, not 'floating'"},
        {{Box(1, 0, 0, 10, 10, {Prop("density", "0", "float")})},
         "m.tmj: layer 'things' object 1: its density must be more than 0"},
        {{Box(1, 0, 0, 10, 10, {Prop("density", "1e300", "float")})},
         "m.tmj: layer 'things' object 1: density, friction and elasticity must be at most 1000000"},
        {{Box(1, 1e300, 0, 10, 10)}, "m.tmj: layer 'things' object 1: it lies or reaches beyond 10000000 pixels"},
        {{Box(1, 0, 0, 10, 10, {Prop("density", "heavy")})},
         "m.tmj: layer 'things' object 1: property 'density' must be a number, not 'heavy'"},
        {{Poly(1, 0, 0, {{0, 0}, {10, 10}, {10, 0}, {0, 10}})},
         "m.tmj: layer 'things' object 1: its outline crosses itself or has no area"},
        {{Spot(1, "", 0, 0, {Prop("joint", "pivot")})},
         "m.tmj: layer 'things' object 1: a joint needs property 'a' naming the object it holds"},
        {{Box(1, 0, 0, 10, 10), joined}, "m.tmj: layer 'things' object 2: object 9 is not a body of this level"},
        {{Box(1, 0, 0, 10, 10), Spot(2, "", 0, 0, {Prop("joint", "pin"), Prop("a", "99999999999999", "object")})},
         "m.tmj: layer 'things' object 2: a joint needs property 'a' naming the object it holds"},
        {{Box(1, 0, 0, 10, 10), Spot(2, "", 0, 0, {Prop("joint", "pin"), Prop("a", "box", "string")})},
         "m.tmj: layer 'things' object 2: property 'a' must name an object (Tiled's type 'object')"},
        {{Spot(1, "", 0, 0, {Prop("joint", "weld"), Prop("a", "1", "object")})},
         "m.tmj: layer 'things' object 1: property 'joint' must be pivot or pin, not 'weld'"},
        {{Spot(1, "", 0, 0, {Prop("rain", "0", "int")})},
         "m.tmj: layer 'things' object 1: property 'rain' must be a whole number of frames from 1, not '0'"},
        {{Poly(1, 0, 0, {{0, 0}, {6000, 0}}, Shape::Polyline, {Prop("rope", "true", "bool")})},
         "m.tmj: layer 'things' object 1: a rope of 6000 pixels is longer than the 5100 a rope may be"},
        {{Poly(1, 0, 0, {{0, 0}, {60, 0}}, Shape::Polyline, {Prop("body", "dynamic")})},
         "m.tmj: layer 'things' object 1: a polyline is static unless it is a rope (property 'rope')"},
        {{Box(1, 0, 0, 10, 10, {Prop("color", "blue", "color")})},
         "m.tmj: layer 'things' object 1: 'blue' is not a colour (#rrggbb or #aarrggbb)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(RefusalOf(MapOf(c.objects)), c.message);
    }
    // A tile of 24 x 12 turned a quarter would stand 12 x 24: not drawn that way.
    MapObject turned = Box(1, 0, 100, 0, 0);
    turned.gid = 1 | tiled::kFlippedDiagonally;
    tiled::Map wide = MapOf({turned});
    wide.tilesets[0].tileHeight = 12;
    wide.tilesets[0].tileCount = 2;
    EXPECT_EQ(RefusalOf(wide),
              "m.tmj: layer 'things' object 1: its tile's picture cannot be made (a tile that is not "
              "square cannot be turned a quarter)");
}

// What objects make is counted before the world makes any of it: a polygon body's corners, the
// shapes of all solids and ropes, and static polylines' segments beside the foreground's.
TEST(LevelObjects, WhatObjectsMakeIsCountedBeforeAnyIsMade) {
    auto regular = [](int corners, double radius) {
        std::vector<tiled::Point> points;
        for (int k = 0; k < corners; ++k) {
            const double a = 2.0 * std::numbers::pi * k / corners;
            points.push_back({radius + radius * std::cos(a), radius + radius * std::sin(a)});
        }
        return points;
    };
    auto many = [](int count, const std::function<MapObject(int32_t)>& make) {
        std::vector<MapObject> objects;
        for (int32_t id = 1; id <= count; ++id) objects.push_back(make(id));
        return objects;
    };
    struct Case {
        std::vector<MapObject> objects;
        std::string message;
    };
    std::vector<tiled::Point> zigzag;
    for (int k = 0; k < 4096; ++k) zigzag.push_back({10.0 * k, k % 2 ? 10.0 : 0.0});
    const std::vector<Case> cases = {
        {{Poly(1, 100, 100, regular(257, 50))},
         "m.tmj: layer 'things' object 1: 257 corners: a polygon made a body has at most 256"},
        // 4,097 boxes of one shape each.
        {many(4097, [](int32_t id) { return Box(id, 100, 100, 10, 10); }),
         "m.tmj: objects: they make 4097 shapes (convex parts and rope discs); at most 4096 are made"},
        // 363 boxes in one place: 65,703 pairs of shapes start in one cell.
        {many(363, [](int32_t id) { return Box(id, 100, 100, 10, 10); }),
         "m.tmj: objects: more than 65536 pairs of their moving shapes start in one cell of the world's grid"},
        // 17 ropes of 5,000 pixels, 251 discs each (a disc every 20 pixels and one at the end).
        {many(17,
              [](int32_t id) {
                  return Poly(id, 0, 100, {{0, 0}, {5000, 0}}, Shape::Polyline, {Prop("rope", "true", "bool")});
              }),
         "m.tmj: objects: they make 4267 shapes (convex parts and rope discs); at most 4096 are made"},
        // 33 static polylines of 4,095 segments.
        {many(33, [&](int32_t id) { return Poly(id, 0, 100.0 * id, zigzag, Shape::Polyline); }),
         "m.tmj: layer 'ground': its bound codes and tile collision shapes make 0 segments and the object layers' "
         "static things 135135; at most 131072 are made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(RefusalOf(MapOf(c.objects)), c.message);
    }
    // At the limits, they load.
    EXPECT_EQ(RefusalOf(MapOf({Poly(1, 100, 100, regular(256, 50))})), "(read)");
    EXPECT_EQ(
        RefusalOf(MapOf(many(4096, [](int32_t id) { return Box(id, 40.0 * (id % 16), -40.0 * (id / 16), 10, 10); }))),
        "(read)");
    EXPECT_EQ(RefusalOf(MapOf(many(362, [](int32_t id) { return Box(id, 100, 100, 10, 10); }))), "(read)");
}

// --- The world -------------------------------------------------------------------------------------

class ThingsWorld : public ::testing::Test {
protected:
    void SetUp() override { testing::OpenTestWindow(); }
    void TearDown() override {
        EndGame();
        ChooseLevel({nullptr, kLevel0Name});
    }
    // The game started on the map; the player's squid out of the way in the top left corner.
    void Start(std::vector<MapObject> objects) {
        objects.push_back(Spot(900, "player", 40, 40));
        ChooseLevel({std::make_shared<const LevelDescription>(LevelOf(MapOf(std::move(objects)))), "m.tmj"});
        PrepareGame();
        StartGame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) RunWorld(CameraTarget());
    }
    std::vector<ThingPlace> Places() { return LevelThingPlaces(); }
};

TEST_F(ThingsWorld, ASeesawTipsTowardsItsLoadedEnd) {
    for (const bool loadLeft : {true, false}) {
        SCOPED_TRACE(loadLeft ? "crate on the left" : "crate on the right");
        Start({Floor(1),
               Box(2, 200, 300, 240, 16),
               Spot(3, "", 320, 308, {Prop("joint", "pivot"), Prop("a", "2", "object")}),
               Box(4, loadLeft ? 204 : 404, 268, 32, 32)});
        Frames(60);
        const float plank = Places()[0].degrees;
        // The left end going down turns the plank against the clock on screen: a negative angle.
        if (loadLeft) {
            EXPECT_LT(plank, -5.0f);
        } else {
            EXPECT_GT(plank, 5.0f);
        }
        EXPECT_NEAR(Places()[0].position.x, 320.0f, 0.5f);  // the hinge holds it in place
        EndGame();
    }
}

TEST_F(ThingsWorld, APendulumSwingsWithThePeriodOfItsLength) {
    // A disc pinned by its centre 150 px below the hinge, let go 20 px to the side: the pin does
    // not turn the disc, so it swings as a point mass, T = 2 pi sqrt(L / g) (g = 600).
    const double length = 150.0;
    const double dx = 20.0, dy = std::sqrt(length * length - dx * dx);
    Start({Ellipse(1, 480 + dx - 10, 100 + dy - 10, 20, 20),
           Spot(2, "", 480, 100, {Prop("joint", "pin"), Prop("a", "1", "object")})});
    std::vector<int> crossings;
    float previous = Places()[0].position.x - 480.0f;
    for (int frame = 1; frame <= 600; ++frame) {
        Frames(1);
        const float x = Places()[0].position.x - 480.0f;
        if ((previous > 0.0f) != (x > 0.0f)) crossings.push_back(frame);
        previous = x;
        const CPVect p = Places()[0].position;
        ASSERT_NEAR(std::hypot(p.x - 480.0f, p.y - 100.0f), length, 1.0) << "the pin keeps its length";
    }
    ASSERT_GE(crossings.size(), 5u);
    // Crossings of the vertical are half a period apart.
    const double period =
        2.0 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / 60.0;
    const double expected = 2.0 * std::numbers::pi * std::sqrt(length / 600.0);
    EXPECT_NEAR(period, expected, 0.02 * expected);
}

TEST_F(ThingsWorld, ADiscOnARampRollsDownTheSlope) {
    for (const bool downRight : {true, false}) {
        SCOPED_TRACE(downRight ? "down to the right" : "down to the left");
        // A static wedge from (300, 440) rising to 120 px at one end, a disc resting near the top.
        const std::vector<tiled::Point> wedge = downRight ? std::vector<tiled::Point>{{0, 0}, {0, -120}, {240, 0}}
                                                          : std::vector<tiled::Point>{{0, 0}, {240, -120}, {240, 0}};
        const double top = downRight ? 330 : 510;
        Start({Floor(1),
               Poly(2, 300, kFloorTop, wedge, Shape::Polygon, {Prop("body", "static")}),
               Ellipse(3, top - 12, kFloorTop - 120 - 10, 24, 24)});
        const float start = Places()[0].position.x;
        Frames(40);
        const float moved = Places()[0].position.x - start;
        if (downRight) {
            EXPECT_GT(moved, 20.0f);
        } else {
            EXPECT_LT(moved, -20.0f);
        }
        EndGame();
    }
}

TEST_F(ThingsWorld, ARopeBridgeOverAPitHoldsAPile) {
    // No floor under x 300..600: a rope from end to end, fixed to the level, and rain on its middle.
    Start({Box(1, 0, kFloorTop, 300, 20, {Prop("body", "static")}),
           Box(2, 600, kFloorTop, 360, 20, {Prop("body", "static")}),
           Poly(3,
                300,
                kFloorTop,
                {{0, 0}, {300, 0}},
                Shape::Polyline,
                {Prop("a", "true", "bool"), Prop("b", "true", "bool"), Prop("rope", "true", "bool")}),
           Spot(5, "", 450, 300, {Prop("rain", "20", "int")})});
    ASSERT_EQ(LevelThingCount(), 1);  // the rope
    Frames(600);  // 30 balls fall on the middle of the bridge, each 33 px below the last when the next comes
    EXPECT_EQ(TBall::Count(), 30);
    // The bridge sags but holds: its middle well above the bottom, its ends where they were fixed.
    const CPVect middle = Places()[0].position;
    EXPECT_GT(middle.y, kFloorTop);
    EXPECT_LT(middle.y, kFloorTop + 80.0f);
    int32_t onBridge = 0;
    for (const auto& ball : testing::Balls()) onBridge += ball->_body->GetPosition().y < kFloorTop + 60.0f ? 1 : 0;
    EXPECT_EQ(onBridge, 30);
    TheWorld().EachJoint([](const JointInfo& j) {
        if (j.kind == JointInfo::Kind::Pivot) {
            EXPECT_LT(std::hypot(j.a.x - j.b.x, j.a.y - j.b.y),
                      kRopeLinkRadius);  // the end disc still covers its anchor
        }
    });
}

TEST_F(ThingsWorld, ADynamicThingLeavesThroughThePitWithItsJoints) {
    // A pendulum over the pit, its hinge on a box: the box falls through the pit and leaves, and
    // its joint goes with it; the static floor stays.
    Start({Box(1, 0, kFloorTop, 300, 20, {Prop("body", "static")}),
           Box(2, 400, 300, 40, 40),
           Ellipse(3, 480, 300, 20, 20),
           Spot(4, "", 420, 320, {Prop("joint", "pin"), Prop("a", "3", "object"), Prop("b", "2", "object")})});
    EXPECT_EQ(LevelThingCount(), 2);
    EXPECT_EQ(TheWorld().JointCount() - 0, TheWorld().JointCount());
    const int32_t jointsBefore = TheWorld().JointCount();
    Frames(120);  // 480 px in two seconds from rest under 600 px/s^2 is past the bottom (480)
    EXPECT_EQ(LevelThingCount(), 0);
    EXPECT_TRUE(Places().empty());
    EXPECT_EQ(TheWorld().JointCount(), jointsBefore - 1);
    EXPECT_NE(StateJson(120).find("\"objects\": 0,"), std::string::npos);
}

TEST_F(ThingsWorld, SquidPointsReleaseSquidsAndTheHudCountsThings) {
    Start({Floor(1),
           Spot(2, "squid", 600, 200),
           Box(3, 100, 400, 20, 20),
           Box(4, 200, 400, 20, 20, {Prop("body", "static")})});
    EXPECT_EQ(testing::SquidCount(), 2);  // the player's and the level's
    EXPECT_EQ(LevelThingCount(), 1);
    EXPECT_EQ(DynamicObjectCount(), TSquid::Count() + 1);
    const std::string state = StateJson(0);
    EXPECT_NE(state.find("\"objects\": 1,\n  \"object_positions\": [[110.0, 410.0, 0.0]]"), std::string::npos) << state;
}

TEST_F(ThingsWorld, ObjectLayersAreDrawnWhereTheyStandAmongTheTileLayers) {
    // A second tile layer above the object layer: the things' primitives come before its tiles.
    tiled::Map map = MapOf({Box(1, 100, 100, 40, 20), Box(2, 300, 100, 40, 20, {Prop("color", "#ff00ff00", "color")})});
    map.layers[1].objects.push_back(Spot(3, "player", 40, 40));
    tiled::Layer top = map.layers[0];
    top.id = 3;
    top.name = "top";
    top.gids[0] = 1;
    top.properties.push_back(Prop("role", "decoration"));
    map.layers[0].properties.push_back(Prop("role", "foreground"));
    map.layers.push_back(top);
    ChooseLevel({std::make_shared<const LevelDescription>(LevelOf(map)), "m.tmj"});
    PrepareGame();
    StartGame();
    Cls();
    testing::GameLevel().Draw();
    const std::vector<DrawnPrimitive>& drawn = RecordedPrimitives();
    using K = DrawnPrimitive::Kind;
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().kind, K::Image);  // the top layer's tile, last
    std::vector<const DrawnPrimitive*> triangles, lines;
    for (const DrawnPrimitive& p : drawn) {
        if (p.kind == K::Triangle) triangles.push_back(&p);
        if (p.kind == K::Line) lines.push_back(&p);
    }
    ASSERT_EQ(triangles.size(), 4u);  // two boxes, two triangles each
    ASSERT_EQ(lines.size(), 8u);      // and their outlines
    EXPECT_EQ(triangles[0]->red, 0x33);
    EXPECT_EQ(triangles[0]->blue, 0x99);
    EXPECT_EQ(triangles[2]->red, 0x00);  // its own colour, #aarrggbb
    EXPECT_EQ(triangles[2]->green, 0xff);
    // The first box's fill covers its 40 x 20 (two triangles of 400 each).
    double area = 0.0;
    for (size_t i = 0; i < 2; ++i) {
        const auto& c = triangles[i]->corners;
        area += std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x)) / 2.0;
    }
    EXPECT_NEAR(area, 800.0, 1e-3);
}

TEST_F(ThingsWorld, AThingIsGrabbedByTheHandAndNeverMovesFasterThanAThrowMay) {
    // The hand jerked from side to side far faster than the cap: the held box follows, no faster.
    Start({Floor(1), Box(2, 400, 400, 40, 40)});
    auto hold =
        CPGrab::Take(TheWorld(), Vec2(420, 420), {Grab::kForcePerMass, Grab::kErrorLeftPerSecond, Grab::kFastest});
    ASSERT_TRUE(hold);
    float fastest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        const bool right = (i / 10) % 2 == 0;
        hold->MoveHand(Vec2(right ? 800.0f : 150.0f, 300.0f), Vec2(right ? 9000.0f : -9000.0f, 0.0f));
        Frames(1);
        ASSERT_TRUE(hold->Holds());
        const CPVect v = hold->Body()->GetVelocity();
        fastest = std::max(fastest, std::hypot(v.x, v.y));
    }
    EXPECT_GT(fastest, 0.5f * Grab::kFastest);  // it was pulled hard
    EXPECT_LE(fastest, Grab::kFastest * 1.001f);
    hold.reset();
}

TEST_F(ThingsWorld, AThingIsHeardWhenItLands) {
    // A box dropped 100 px onto the floor lands after sqrt(2 * 100 / 600) s, 35 frames: the
    // frames from its landing on hold a sound. The same box made static never moves: those frames
    // stay silent (what the player's squid makes at its start is over by then).
    auto loudestAfterLanding = [this](bool dynamic) {
        OpenSound({false, true});
        std::vector<MapObject> objects = {
            Floor(1), Box(2, 500, kFloorTop - 120, 20, 20, {Prop("body", dynamic ? "dynamic" : "static")})};
        objects.push_back(Spot(900, "player", 800, 60));  // its tentacle laid out to the left, in open air
        ChooseLevel({std::make_shared<const LevelDescription>(LevelOf(MapOf(std::move(objects)))), "m.tmj"});
        PrepareGame();
        StartGame();
        RestartSound();
        for (int i = 0; i < 60; ++i) {
            ListenToWorld();
            RunWorld(CameraTarget());
            HearFrame();
        }
        int loudest = 0;
        const std::vector<int16_t>& sound = RecordedSound();
        constexpr size_t kPerFrame = 800 * 2;  // stereo samples at 48 kHz, 60 frames a second
        for (size_t i = 34 * kPerFrame; i < sound.size(); ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(sound[i])));
        CloseSound();
        EndGame();
        return loudest;
    };
    EXPECT_EQ(loudestAfterLanding(false), 0);
    EXPECT_GT(loudestAfterLanding(true), 100);
}

// --- Written back ------------------------------------------------------------------------------------

TEST(LevelObjects, AWrittenLevelReadsBackAsTheSameObjects) {
    MapObject tile = Box(5, 300, 200, 48, 48);
    tile.gid = 1 | tiled::kFlippedVertically;
    MapObject text = Box(6, 0, 0, 50, 10);
    text.text = tiled::ObjectText{};
    text.text->text = "hello";
    tiled::Map map = MapOf({Floor(1),
                            Box(2, 10, 20, 40, 20, {Prop("secret", "kept")}),
                            tile,
                            text,
                            Spot(7, "", 30, 30, {Prop("joint", "pivot"), Prop("a", "2", "object")}),
                            Spot(8, "player", 500, 100)});
    const MapLevel first = LevelFromMap(map, "m.tmj", Reader());
    ASSERT_EQ(first.notes.size(), 2u);  // no collision; the text object is kept only
    EXPECT_EQ(first.notes[1], "m.tmj: 1 text or template objects are kept in the map but not in the world");
    // A rectangle of no size has no body; it is kept in the map all the same, and said once.
    map.layers[1].objects.push_back(Box(9, 5, 5, 0, 0));
    const MapLevel sizeless = LevelFromMap(map, "m.tmj", Reader());
    EXPECT_EQ(sizeless.notes.at(1), "m.tmj: 1 rectangles or ellipses of no size are left out of the world");
    EXPECT_EQ(sizeless.level.objects.objects.size(), first.level.objects.objects.size());
    EXPECT_EQ(sizeless.level.objects.layers[0].source.objects.size(), 7u);
    const ExportedLevel exported = MapFromLevel(first.level, "x-");
    std::map<std::string, std::string> files;
    for (const tiled::Tileset& t : exported.map.tilesets) files[t.source] = tiled::WriteTilesetJson(t);
    for (const auto& [path, png] : exported.pictures) files[path] = std::string(png.begin(), png.end());
    files["again.tmj"] = tiled::WriteMapJson(exported.map);
    // A level read from a map is saved with that map's tile sets, whose files it leaves as they
    // are: the written files stand beside them.
    EXPECT_EQ(exported.map.tilesets, map.tilesets);
    const tiled::FileReader reader = [&files](const std::filesystem::path& p) -> std::optional<std::string> {
        const auto found = files.find(p.lexically_normal().generic_string());
        if (found == files.end()) return Reader()(p);
        return found->second;
    };
    const MapLevel again = LevelFromMap(tiled::ReadMap("again.tmj", reader), "again.tmj", reader);
    EXPECT_EQ(again.level.objects.objects, first.level.objects.objects);
    EXPECT_EQ(again.level.objects.joints, first.level.objects.joints);
    EXPECT_EQ(again.level.playerStart, Vec2(500, 100));
    const tiled::Layer& things = again.level.objects.layers.at(0).source;
    EXPECT_EQ(things.color, "#336699");
    ASSERT_EQ(things.objects.size(), 6u);  // the player's point among them, no layer of its own
    EXPECT_EQ(things.objects[1].properties, (tiled::Properties{Prop("secret", "kept")}));
    EXPECT_EQ(things.objects[3].text->text, "hello");
    EXPECT_EQ(again.level.objects.layers.size(), 1u);
}

// The editor's save of the built-in workshop: the files it would write, read back as a map, make
// the same objects, joints and spawns, and name every tile set the tile objects need.
TEST(LevelObjects, TheEditorsSaveOfTheWorkshopKeepsItsObjects) {
    const MapLevel workshop = BuiltInLevel("workshop");
    ASSERT_FALSE(workshop.level.objects.Empty());
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : SavedLevelFiles(workshop.level, "saved/workshop-copy.tmj")) files[path] = bytes;
    const tiled::FileReader reader = [&files](const std::filesystem::path& p) -> std::optional<std::string> {
        const auto found = files.find(p.lexically_normal().generic_string());
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    const MapLevel saved =
        LevelFromMap(tiled::ReadMap("saved/workshop-copy.tmj", reader), "saved/workshop-copy.tmj", reader);
    EXPECT_EQ(saved.level.objects.objects, workshop.level.objects.objects);
    EXPECT_EQ(saved.level.objects.joints, workshop.level.objects.joints);
    EXPECT_EQ(saved.level.objects.spawns, workshop.level.objects.spawns);
    EXPECT_EQ(saved.level.playerStart, workshop.level.playerStart);
    EXPECT_EQ(saved.level.objects.objects.size(), 17u);  // 14 dynamic; the wedge, the ramp and the shelf
}

}  // namespace
}  // namespace quorvale
