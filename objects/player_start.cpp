#include "objects/player_start.hpp"

#include "level/level.hpp"
#include "objects/squid.hpp"

namespace quorvale {

namespace {

std::string Number(float value) { return tiled::FormatNumber(static_cast<double>(value)); }

}  // namespace

std::string PlayerStartProblem(const MapLevel& level) {
    const LayerDescription* foreground = level.level.Foreground();
    if (!foreground) return {};
    const std::shared_ptr<TLayer> world = CollisionLayerOf(*foreground);
    const CPVect start = level.level.playerStart;
    if (TSquid::TentacleDirectionAt(*world, start, kPlayerSquid.count, kPlayerSquid.radius)) return {};
    const bool outside = !(start.x >= 0.0f && start.y >= 0.0f && start.x <= static_cast<float>(world->maxLevelW) &&
                           start.y <= static_cast<float>(world->maxLevelH));
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of a literal joined to a
    // temporary string here in an optimised build.
    std::string at = "(";
    at += Number(start.x);
    at += ", ";
    at += Number(start.y);
    at += ")";
    const std::string why = outside ? "it is outside the " + std::to_string(world->maxLevelW) + " x " +
                                          std::to_string(world->maxLevelH) + " map"
                                    : "rock or the border is in the way of its body or tentacle";
    if (level.playerPointGiven) {
        return level.level.name + ": object 'player': no room for the player's squid at " + at + ": " + why;
    }
    return level.level.name + ": map: no room for the player's squid at the default start " + at + ": " + why +
           " (add a point object named 'player' where it fits)";
}

}  // namespace quorvale
