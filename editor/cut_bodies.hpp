// What a paint does to the bodies in the way: a ball or a squid that new rock cuts into is taken
// out of the world (the player's squid goes back to its start) rather than left inside the rock,
// where contacts would throw it across the level.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/live_collision.hpp"

namespace quorvale {

// How deep new rock may overlap a body that is left in place: a body resting against a floor whose
// segment is made again overlaps it by a fraction of a pixel, and the solver eases out that much.
inline constexpr float kLeastCutDepth = 2.0f;

struct CutBodies {
    int32_t balls = 0;
    int32_t squids = 0;   // released squids, each with its tentacle
    bool player = false;  // the player's squid was brought back to its start
};

class EditorHost;

// Clears the bodies that the segments just added (LiveCollision::Added) cut into, in the game's
// level; the game's player is brought back instead.
CutBodies ClearBodiesCutBy(EditorHost& game, const std::vector<StaticSegment>& added);

}  // namespace quorvale
