/*
 * Tests whether the player's squid fits at a level's start and words the refusal when it does not.
 * The squid's reach sets how much collision is gathered around the start, and the direction search
 * that TSquid::Init uses is then run inside that window. A level with no foreground layer passes
 * unasked.
 */
#include "objects/player_start.hpp"

#include <algorithm>
#include <cmath>

#include "level/level.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"

namespace quorvale {

namespace {

std::string Number(float value) { return tiled::FormatNumber(static_cast<double>(value)); }

float Distance(CPVect v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

float PlayerSquidReach() {
    // Must match the segment size TSquid::Init gives the tentacle: a radius of 20 gives 16.
    const float size = kPlayerSquid.radius / 1.25f;
    // Laid out from the origin, so the length of each place is its distance from the squid's
    // centre.
    const TentacleLayout layout =
        TTentacle::Layout(ZeroVect, Vec2(-1.0f, 0.0f), kPlayerSquid.count, size, kTentacleSegmentRadius);
    float corner = 0.0f;
    for (const CPVect c : layout.rectCorners) corner = std::max(corner, Distance(c));
    float reach = kPlayerSquid.radius;
    for (const SegmentPlace& s : layout.segments) {
        // Adding the farthest corner covers the rectangle at any turn: a body 30 away with a
        // corner at 5 reaches 35.
        reach = std::max({reach, Distance(s.circle) + s.circleRadius, Distance(s.body) + corner});
    }
    return reach;
}

std::string PlayerStartProblem(const MapLevel& level) {
    const LayerDescription* foreground = level.level.Foreground();
    if (!foreground) return {};
    const CPVect start = level.level.playerStart;
    const CollisionWindow window = CollisionAround(*foreground, start, PlayerSquidReach());
    // The window's layer has its own origin, so the start is shifted into it before the search.
    const CPVect inWindow = Vec2(start.x - window.origin.x, start.y - window.origin.y);
    const int64_t width = int64_t{std::max(foreground->mapW, 0)} * foreground->tileSet.tileW;
    const int64_t height = int64_t{std::max(foreground->mapH, 0)} * foreground->tileSet.tileH;
    // Negated as a whole so that a NaN coordinate counts as outside; a start exactly on an edge is
    // inside.
    const bool outside = !(start.x >= 0.0f && start.y >= 0.0f && start.x <= static_cast<float>(width) &&
                           start.y <= static_cast<float>(height));
    // Any free direction will do; which one is not kept.
    if (!outside && TSquid::TentacleDirectionAt(*window.layer, inWindow, kPlayerSquid.count, kPlayerSquid.radius)) {
        return {};
    }
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of a literal joined to a
    // temporary string here in an optimised build.
    std::string at = "(";
    at += Number(start.x);
    at += ", ";
    at += Number(start.y);
    at += ")";
    const std::string why = outside
                                ? "it is outside the " + std::to_string(width) + " x " + std::to_string(height) + " map"
                                : "rock or the border is in the way of its body or tentacle";
    if (level.playerPointGiven) {
        return level.level.name + ": object 'player': no room for the player's squid at " + at + ": " + why;
    }
    return level.level.name + ": map: no room for the player's squid at the default start " + at + ": " + why +
           " (add a point object named 'player' where it fits)";
}

}  // namespace quorvale
