// The things a level's object layers hold, in the world: solid objects (boxes, discs, polygons
// made of convex parts, tile objects), static chains, ropes and the joints between them, the
// squids the level releases at its start and the rain its points drop. Built from the level's
// description (level/level_objects.hpp) in file order, so that every run builds the same world.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "level/level.hpp"
#include "physics/cp.hpp"

namespace quorvale {

// A rope's discs are tied as a tentacle's segments are: two pin joints a link, the force capped,
// each link kept within its longest stretch.
inline constexpr float kRopeLinkMaxForce = 20000.0f;

// Makes the level's things in its world (its foreground's space) and has the level draw them
// where their layers stand. Any things of an earlier level are released first.
void BuildLevelThings(TLevel& level);
// Once a frame after the physics: takes out the dynamic things that left the level (and the
// joints holding them), and lets every rain point drop its ball when its frame has come.
void UpdateLevelThings();
// Draws the things of one object layer.
void DrawLevelThings(size_t layer);
// Releases every thing: joints first, then shapes and bodies.
void ResetLevelThings();

// The dynamic things still in the world (solid objects and ropes), and where each is: its body's
// position and angle in degrees (a rope's: its middle disc's), in file order.
struct ThingPlace {
    CPVect position;
    float degrees = 0.0f;
    size_t plan = 0;  // its index in the level's LevelObjects::objects
};
int32_t LevelThingCount();
std::vector<ThingPlace> LevelThingPlaces();
// True when the level being played has object layers (level 0 has none).
bool LevelHasThings();

}  // namespace quorvale
