// Bound codes become static segments: which sides, in which order, where, and the border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "support/world_fixture.hpp"
#include "tiles/layer.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using Sides = std::vector<CellSide>;

// Only the first count entries of the side array belong to the code. Copying them into a vector
// lets one EXPECT_EQ compare the number, the kind and the order of the sides together.
Sides SidesOf(int32_t code) {
    CellSides s = SidesOfBoundCode(code);
    return Sides(s.side.begin(), s.side.begin() + s.count);
}

TEST(BoundCodes, SelectorsAndTheirSidesInOrder) {
    using enum CellSide;
    // Codes 1 to 15 add up 1 for top, 2 for left, 4 for bottom and 8 for right, so 14 = 2 + 4 + 8.
    // A C++ remainder keeps the sign of the dividend: -383 % 256 is -127 and selects a diagonal,
    // while 129 stays 129 and selects nothing. INT32_MIN leaves 0, the code without sides.
    const std::vector<std::pair<int32_t, Sides>> cases = {
        {0, {}},
        {1, {Top}},
        {3, {Top, Left}},
        {9, {Top, Right}},
        {14, {Left, Bottom, Right}},
        {15, {Top, Left, Bottom, Right}},
        {5, {Top, Bottom}},  // no built-in map holds it; made like the other combinations
        {10, {Left, Right}},
        {-127, {FallingDiagonal}},
        {-128, {RisingDiagonal}},
        {257, {Top}},  // the remainder by 256 selects
        {-383, {FallingDiagonal}},
        {128, {}},
        {129, {}},
        {16, {}},
        {-1, {}},
        {INT32_MIN, {}},
        {INT32_MAX, {}},  // selector 255
    };
    for (const auto& [code, sides] : cases) EXPECT_EQ(SidesOf(code), sides) << "code " << code;
}

struct Segment {
    CPVect a, b;
    int32_t type;
    float radius;
};

// The tests below index this list, so it must not depend on the order in which EachShape visits
// the shapes. Sorting by hashId gives the order of creation as long as the ids rise while the
// layer adds its segments.
std::vector<Segment> StaticSegmentsInOrder(const CPSpace& space) {
    std::vector<std::pair<uint32_t, Segment>> found;
    space.EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment)
            found.push_back({s.hashId, {s.a, s.b, s.collisionType, s.radius}});
    });
    // The comparison looks at the id alone: Segment has no ordering, so the pairs' own less-than
    // could not be used.
    std::sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<Segment> out;
    for (auto& [id, seg] : found) out.push_back(seg);
    return out;
}

// A 5 x 4 layer of 24 x 24 cells, no picture needed.
class SmallLayer : public ::testing::Test {
protected:
    void SetUp() override {
        OpenRecordingWindow(1024, 768);
        tileSet = std::make_shared<TTileSet>();
        tileSet->TileW = 24;
        tileSet->TileH = 24;
    }
    // Init has to come before SetBoundMap, as it gives the layer its tile set and its size of 5 x
    // 4 cells. The border follows that size and not the table's: a table of one cell still gets a
    // border of 120 x 96.
    std::vector<Segment> Build(const IntTable& bounds) {
        layer.Init(tileSet, IntTable{}, 5, 4);
        layer.SetBoundMap(bounds);
        return StaticSegmentsInOrder(*layer.spaceMap);
    }
    std::shared_ptr<TTileSet> tileSet;
    TLayer layer;
};

TEST_F(SmallLayer, CellSegmentsComeInTableOrderThenTheBorder) {
    IntTable bounds(4, IntRow(5, 0));
    // The first index is the row, the second the column. The codes are set out of row order, yet
    // the segments are expected row by row: 1 + 2 + 1 from the cells, then 4 of the border.
    bounds[2][3] = 9;
    bounds[0][0] = -128;
    bounds[3][4] = -383;
    const std::vector<Segment> s = Build(bounds);
    ASSERT_EQ(s.size(), 4u + 4u);
    auto expect = [&](size_t i, CPVect a, CPVect b, int32_t type, float radius) {
        EXPECT_EQ(s[i].a, a) << i;
        EXPECT_EQ(s[i].b, b) << i;
        EXPECT_EQ(s[i].type, type) << i;
        EXPECT_EQ(s[i].radius, radius) << i;
    };
    expect(0, Vec2(0, 24), Vec2(24, 0), 0, 0);      // rising diagonal of (0, 0)
    expect(1, Vec2(72, 48), Vec2(96, 48), 0, 0);    // code 9 at column 3, row 2: top,
    expect(2, Vec2(96, 48), Vec2(96, 72), 0, 0);    // then right
    expect(3, Vec2(96, 72), Vec2(120, 96), 0, 0);   // falling diagonal of (4, 3)
    expect(4, Vec2(0, 0), Vec2(120, 0), 1000, 10);  // border: top, right, bottom, left
    expect(5, Vec2(120, 0), Vec2(120, 96), 1000, 10);
    expect(6, Vec2(120, 96), Vec2(0, 96), 1000, 10);
    expect(7, Vec2(0, 96), Vec2(0, 0), 1000, 10);
}

// The world does not depend on how the layer is drawn: built while a scaled picture is being drawn
// (the draw scale at 2 x 0.5), the cells are still the tiles' 24 pixels.
TEST_F(SmallLayer, CellsAreTheTilesSizeWhateverTheDrawScale) {
    SetDrawScale(2.0f, 0.5f);
    const std::vector<Segment> s = Build(IntTable{{0, 4}});
    // Reset before the first ASSERT, which leaves the test when it fails and would otherwise leave
    // the scale set for later tests.
    SetDrawScale(1.0f, 1.0f);
    ASSERT_EQ(s.size(), 1u + 4u);
    EXPECT_EQ(s[0].a, Vec2(24, 24));  // code 4, column 1: its bottom side
    EXPECT_EQ(s[0].b, Vec2(48, 24));
    // Index 0 is the only cell segment and 1 the border's top, so 2 is the border's right side.
    EXPECT_EQ(s[2].a, Vec2(120, 0));  // the border round 5 x 4 cells of 24
    EXPECT_EQ(s[2].b, Vec2(120, 96));
    EXPECT_EQ(CollisionCellPixels(40, 24).w, 40);
}

TEST_F(SmallLayer, ABoundMapWithFewerRowsIsFilledWithEmptyCells) {
    const std::vector<Segment> s = Build(IntTable{{15}});
    ASSERT_EQ(s.size(), 4u + 4u);
    EXPECT_EQ(s[0].a, Vec2(0, 0));
    // The last of the four sides is the right one, which runs down to the cell's lower right
    // corner.
    EXPECT_EQ(s[3].b, Vec2(24, 24));
    EXPECT_EQ(layer.GetBound(0, 3), 0);
}

using Level0Geometry = testing::LevelTest;

TEST_F(Level0Geometry, ForegroundSegmentsAndBorder) {
    int horizontal = 0, vertical = 0, other = 0;
    std::vector<Segment> border;
    World().EachShape([&](const ShapeInfo& s) {
        if (!s.isStatic) return;
        // Inside the lambda a failing ASSERT leaves only this call, so the remaining shapes are
        // still visited and counted.
        ASSERT_EQ(s.kind, ShapeInfo::Kind::Segment);
        if (s.collisionType == 1000) {
            border.push_back({s.a, s.b, s.collisionType, s.radius});
            return;
        }
        EXPECT_EQ(s.collisionType, 0);
        EXPECT_EQ(s.radius, 0.0f);
        EXPECT_EQ(s.elasticity, 0.0f);
        EXPECT_EQ(s.friction, 1.0f);
        // Exact float comparison works because multiples of 24 of this size are represented
        // exactly. A segment joining several cells would be longer than 24 and land in other.
        const bool flat = s.a.y == s.b.y && std::fabs(s.b.x - s.a.x) == 24.0f;
        const bool upright = s.a.x == s.b.x && std::fabs(s.b.y - s.a.y) == 24.0f;
        horizontal += flat;
        vertical += upright;
        other += !flat && !upright;
    });
    // Tops: codes 1, 3, 9, 15 (55 + 10 + 11 + 102); bottoms: 15 (102).
    // Lefts: 2, 3, 15 (47 + 10 + 102); rights: 8, 9, 15 (55 + 11 + 102).
    EXPECT_EQ(horizontal, 178 + 102);
    EXPECT_EQ(vertical, 159 + 168);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(horizontal + vertical, 607);
    ASSERT_EQ(border.size(), 4u);
    float maxX = 0, maxY = 0;
    for (const Segment& b : border) {
        EXPECT_EQ(b.radius, 10.0f);
        maxX = std::max({maxX, b.a.x, b.b.x});
        maxY = std::max({maxY, b.a.y, b.b.y});
    }
    // 84 columns of 24 pixels; the 768 below is 32 rows.
    EXPECT_EQ(maxX, 2016.0f);
    EXPECT_EQ(maxY, 768.0f);
}

TEST_F(Level0Geometry, BackgroundHasOnlyItsBorder) {
    const std::vector<Segment> s = StaticSegmentsInOrder(*testing::GameLevel()._BGLayer->spaceMap);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].a, Vec2(0, 0));
    EXPECT_EQ(s[0].b, Vec2(720, 0));
    EXPECT_EQ(s[1].b, Vec2(720, 456));
    // The left side runs upwards from the bottom corner, closing the loop at (0, 0).
    EXPECT_EQ(s[3].a, Vec2(0, 456));
    for (const Segment& b : s) EXPECT_EQ(b.type, 1000);
}

}  // namespace
}  // namespace quorvale
