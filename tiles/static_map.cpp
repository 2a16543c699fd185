/*
 * Turns a layer's bound codes into static collision segments. A code is first reduced to an
 * ordered list of solid sides, each side then gets end points in pixels, and the layer adds one
 * shape per segment to its own physics space. SetBoundMap starts this after cutting the bound map
 * to the layer's size. Init must have run before that, since it creates the space and the static
 * body and sets the level's pixel size. Shapes are only added here, none removed, so a second pass
 * over the same space would double them.
 */
#include "tiles/static_map.hpp"

#include <vector>

#include "tiles/layer.hpp"

namespace quorvale {
namespace {

// Only negative codes reach these, as the remainder keeps the sign: -383 % 256 is -127, while 129
// stays 129 and names no side.
constexpr int32_t kFallingDiagonal = -127;
constexpr int32_t kRisingDiagonal = -128;

struct CellRect {
    float left, top, right, bottom;
};

// End points of one side's segment.
std::array<CPVect, 2> SideSegment(CellSide side, const CellRect& c) {
    switch (side) {
        case CellSide::Top: return {Vec2(c.left, c.top), Vec2(c.right, c.top)};
        case CellSide::Left: return {Vec2(c.left, c.top), Vec2(c.left, c.bottom)};
        case CellSide::Bottom: return {Vec2(c.left, c.bottom), Vec2(c.right, c.bottom)};
        case CellSide::Right: return {Vec2(c.right, c.top), Vec2(c.right, c.bottom)};
        case CellSide::FallingDiagonal: return {Vec2(c.left, c.top), Vec2(c.right, c.bottom)};
        case CellSide::RisingDiagonal: return {Vec2(c.left, c.bottom), Vec2(c.right, c.top)};
    }
    return {};
}

}  // namespace

CellSides SidesOfBoundCode(int32_t code) {
    const int32_t selector = code % 256;
    CellSides sides;
    if (selector == kFallingDiagonal) {
        sides.side[sides.count++] = CellSide::FallingDiagonal;
    } else if (selector == kRisingDiagonal) {
        sides.side[sides.count++] = CellSide::RisingDiagonal;
    } else if (selector >= 1 && selector <= 15) {
        // Every combination of the four bits, 5 (top and bottom) and 10 (left and right) included.
        constexpr CellSide kByBit[] = {CellSide::Top, CellSide::Left, CellSide::Bottom, CellSide::Right};
        // Lowest bit first, so code 10 gives Left, then Right. Four bits at most fill the four
        // slots of `side` exactly.
        for (int32_t bit = 0; bit < 4; ++bit) {
            if (selector & (1 << bit)) sides.side[sides.count++] = kByBit[bit];
        }
    }
    return sides;
}

BoundSegments SegmentsOfBoundCode(int32_t code, int32_t c, int32_t r, int32_t tw, int32_t th) {
    // Edges are computed as integers before conversion, so a cell's right edge equals its
    // neighbour's left edge exactly. With 32 by 32 cells, code 5 at column 2, row 1 gives
    // (64,32)-(96,32) and (64,64)-(96,64).
    const int32_t left = c * tw, top = r * th;
    const CellRect rect{
        static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + tw), static_cast<float>(top + th)};
    const CellSides sides = SidesOfBoundCode(code);
    BoundSegments segments;
    for (int32_t i = 0; i < sides.count; ++i) {
        segments.segment[static_cast<size_t>(segments.count++)] = SideSegment(sides.side[static_cast<size_t>(i)], rect);
    }
    return segments;
}

CellPixels CollisionCellPixels(int32_t tileW, int32_t tileH) { return {tileW, tileH}; }

// Every solid side of every cell becomes one static segment of its own (no runs are joined), then the
// extra segments, then a thick border of collision type 1000 closes the map's pixel rectangle.
void TLayer::ConstructStaticMap() {
    // The full tile height counts here, without the Overlap that Draw subtracts, in step with
    // maxLevelH.
    const CellPixels cell = CollisionCellPixels(TileSet->TileW, TileSet->TileH);
    for (int32_t r = 0; r < MapH; ++r) {
        for (int32_t c = 0; c < MapW; ++c) {
            // Indexing needs no bounds check because SetBoundMap has made BoundMap exactly MapH
            // rows of MapW entries.
            const BoundSegments made =
                SegmentsOfBoundCode(BoundMap[static_cast<size_t>(r)][static_cast<size_t>(c)], c, r, cell.w, cell.h);
            for (int32_t i = 0; i < made.count; ++i) {
                const auto& [a, b] = made.segment[static_cast<size_t>(i)];
                auto segment = CPSegmentShape::Create(staticBodyMap, a, b, 0.0f);
                segment->SetElasticity(0.0f);
                segment->SetFriction(1.0f);
                spaceMap->AddStaticShape(segment);
            }
        }
    }

    for (const auto& [a, b] : ExtraSegments) {
        auto segment = CPSegmentShape::Create(staticBodyMap, a, b, 0.0f);
        segment->SetElasticity(0.0f);
        segment->SetFriction(1.0f);
        spaceMap->AddStaticShape(segment);
    }

    const float w = static_cast<float>(maxLevelW), h = static_cast<float>(maxLevelH);
    const std::array<std::array<CPVect, 2>, 4> border = {{
        {Vec2(0, 0), Vec2(w, 0)},
        {Vec2(w, 0), Vec2(w, h)},
        {Vec2(w, h), Vec2(0, h)},
        {Vec2(0, h), Vec2(0, 0)},
    }};
    for (const auto& [a, b] : border) {
        // The radius thickens the segment on both sides of its line, so the border also reaches 10
        // pixels into the map.
        auto segment = CPSegmentShape::Create(staticBodyMap, a, b, kBorderRadius);
        segment->SetCollisionType(kBorderCollisionType);
        segment->SetElasticity(0.0f);
        segment->SetFriction(1.0f);
        spaceMap->AddStaticShape(segment);
    }
}

}  // namespace quorvale
