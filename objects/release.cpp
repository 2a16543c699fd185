#include "objects/release.hpp"

#include <array>
#include <cmath>

#include "level/level.hpp"
#include "objects/tentacle.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr float kDiagonal = 0.70710678f;
// The left first (how squids have always been laid out), then round from below.
constexpr std::array<CPVect, 8> kDirections = {{{-1.0f, 0.0f},
                                                {-kDiagonal, kDiagonal},
                                                {0.0f, 1.0f},
                                                {kDiagonal, kDiagonal},
                                                {1.0f, 0.0f},
                                                {kDiagonal, -kDiagonal},
                                                {0.0f, -1.0f},
                                                {-kDiagonal, -kDiagonal}}};

// Off the pixel grid, so that the upward line never runs along a vertical cell side or through the
// end of a horizontal one.
constexpr float kOffGrid = 0.37f;
constexpr int32_t kCellSideCollisionType = 0;
// Squids and their tentacles are in the way of a new squid as rock is: made inside another squid,
// the new one's pins and the contacts fight just the same. Balls are not: they are light, a squid
// made over one pushes it aside, and a squid released into falling rain has always been made.
constexpr int32_t kSquidsAndTentacles = kSquidCollisionType | kTentacleCollisionType;

bool InsideLevel(const TLayer& layer, CPVect p) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(layer.maxLevelW) &&
           p.y <= static_cast<float>(layer.maxLevelH);
}

bool TentacleFits(const CPSpace& world, const TentacleLayout& layout) {
    for (size_t i = 0; i < layout.segments.size(); ++i) {
        const SegmentPlace& place = layout.segments[i];
        if (world.CircleTouches(place.circle, place.circleRadius, kSquidsAndTentacles)) return false;
        if (i > 0 && world.PolygonTouches(layout.rectCorners, place.body, layout.degrees, kSquidsAndTentacles)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Rock is outlined by cell sides: a line straight up out of the level crosses an odd number of them
// from inside rock and an even number from open air.
bool WalledUpInRock(const CPSpace& world, CPVect p) {
    const CPVect from = Vec2(p.x + kOffGrid, p.y);
    const CPVect to = Vec2(p.x + kOffGrid, -2.0f * kBorderRadius);
    return world.StaticShapesCrossed(from, to, kCellSideCollisionType) % 2 == 1;
}

std::optional<CPVect> FreeTentacleDirection(const TLayer& layer, CPVect position, float radius, int32_t count,
                                            float size, float segmentRadius) {
    if (!layer.spaceMap || !InsideLevel(layer, position)) return std::nullopt;
    const CPSpace& world = *layer.spaceMap;
    if (world.CircleTouches(position, radius, kSquidsAndTentacles) || WalledUpInRock(world, position)) {
        return std::nullopt;
    }
    for (const CPVect direction : kDirections) {
        if (TentacleFits(world, TTentacle::Layout(position, direction, count, size, segmentRadius))) return direction;
    }
    return std::nullopt;
}

}  // namespace quorvale
