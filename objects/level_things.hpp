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
// Brings the things to `objects`, the level's objects as an edit has left them: a thing whose
// plan is unchanged stays as it is (wherever it has got to), only the things of changed plans are
// released and made anew, and only the joints that hold one of them or whose plan changed. The
// level's squids are not released again. Makes the world of things when the level had none.
struct ThingsFollowed {
    int32_t kept = 0, made = 0, released = 0, jointsMade = 0;
};
ThingsFollowed FollowLevelThings(TLevel& level, std::shared_ptr<const LevelObjects> objects);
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
// Every thing as the world holds it, in plan order, to compare two worlds: its plan's id and
// kind, whether it is still in the world, its place and turn (none for a chain), its shapes and
// the joints that hold it.
struct BuiltThing {
    int32_t id = 0;
    ObjectKind kind = ObjectKind::Solid;
    bool alive = true;
    CPVect position;
    float degrees = 0.0f;
    size_t shapes = 0, joints = 0;
    bool operator==(const BuiltThing&) const = default;
};
std::vector<BuiltThing> BuiltLevelThings();
// True when the level being played has object layers (level 0 has none).
bool LevelHasThings();

}  // namespace quorvale
