// The things a level's object layers hold, as data the world is built from: solid objects (boxes,
// discs, convex and concave polygons, tile objects), static chains of segments, ropes, joints, and
// the points that start squids or rain. LevelObjectsFromMap reads them from a map's object layers;
// objects/level_things.hpp makes them bodies. Everything is in the level's pixels, whose origin
// is the foreground's top left corner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maps/tiled_map.hpp"
#include "physics/vect.hpp"

namespace quorvale {

// A dropped ball's density (0.18 spread over a disc of radius 15), the density objects have
// unless they say otherwise.
inline constexpr float kBallDensity = 0.18f / (3.14159265f * 15.0f * 15.0f);

struct ObjectMaterial {
    float density = kBallDensity;
    float friction = 0.7f;
    float elasticity = 0.1f;
    bool operator==(const ObjectMaterial&) const = default;
};

// One convex piece of a solid object, in the object's body axes (origin at its centre of mass):
// a disc when `corners` is empty.
struct ConvexPart {
    std::vector<CPVect> corners;  // counter-clockwise in the level's y-down pixels as drawn
    CPVect centre;                // a disc's centre
    float radius = 0.0f;          // a disc's radius
    bool operator==(const ConvexPart&) const = default;
};

// A tile object's picture: the one tile, turned as its flip bits say, as PNG bytes.
struct ObjectTile {
    std::vector<std::uint8_t> png;
    int32_t width = 0, height = 0;  // the tile's pixels
    bool operator==(const ObjectTile&) const = default;
};

// Where a rope's end is held.
inline constexpr int32_t kLooseEnd = -1;  // not held
inline constexpr int32_t kLevelEnd = -2;  // by the level itself
// Otherwise an index into LevelObjects::objects.

enum class ObjectKind { Solid, Chain, Rope };

struct ObjectPlan {
    int32_t id = 0;  // Tiled's object id
    std::string name;
    ObjectKind kind = ObjectKind::Solid;
    bool dynamic = true;
    ObjectMaterial material;
    uint32_t colour = 0xA0A0A0FFu;  // 0xRRGGBBAA: the layer's colour, or the object's own
    size_t layer = 0;               // its object layer in LevelObjects::layers
    // Solid: the body's place (its centre of mass) and turn, its convex parts and its outline as
    // drawn (both in body axes), its mass and moment.
    CPVect position;
    float degrees = 0.0f;
    std::vector<ConvexPart> parts;
    std::vector<CPVect> outline;
    float mass = 0.0f, moment = 0.0f;
    std::optional<ObjectTile> tile;  // a tile object's picture, drawn over its box
    CPVect tileCorner;               // the box's top left corner in body axes
    CPVect tileSize;                 // the box's size
    // Chain and rope: the points in the level; a rope's ends.
    std::vector<CPVect> points;
    int32_t endA = kLooseEnd, endB = kLooseEnd;
    bool operator==(const ObjectPlan&) const = default;
};

struct JointPlan {
    enum class Kind { Pivot, Pin };
    Kind kind = Kind::Pivot;
    CPVect at;      // the hinge, or a pin's end on body b
    int32_t a = 0;  // index into LevelObjects::objects
    int32_t b = kLevelEnd;
    bool operator==(const JointPlan&) const = default;
};

struct SpawnPlan {
    enum class Kind { Squid, Rain };
    Kind kind = Kind::Squid;
    CPVect at;
    int32_t everyFrames = 0;  // rain: a ball every that many frames
    bool operator==(const SpawnPlan&) const = default;
};

// An object layer: where it is drawn among the tile layers, its colour, and the layer as the map
// had it, kept whole to be written back.
struct ObjectLayerPlan {
    size_t drawnAfter = 0;  // drawn after this many of the level's tile layers
    bool visible = true;
    float opacity = 1.0f;
    tiled::Layer source;
    bool operator==(const ObjectLayerPlan&) const = default;
};

// A tile set that tile objects show, kept with its picture to be written back.
struct KeptTileSet {
    tiled::Tileset set;
    std::vector<std::uint8_t> png;
    bool operator==(const KeptTileSet&) const = default;
};

struct LevelObjects {
    std::vector<ObjectLayerPlan> layers;
    std::vector<KeptTileSet> tileSets;
    std::vector<ObjectPlan> objects;  // in file order: layer by layer, object by object
    std::vector<JointPlan> joints;
    std::vector<SpawnPlan> spawns;
    CPVect origin;  // the map's pixel that is the level's (0, 0), to write the layers back
    bool Empty() const { return layers.empty(); }
    bool operator==(const LevelObjects&) const = default;
};

// Limits on what a map's objects may make.
inline constexpr int32_t kMaxRopeLinks = tiled::kMaxRopeDiscs;  // discs of one rope
inline constexpr int32_t kEllipseCorners = 24;                  // an ellipse that is not round
inline constexpr float kRopeLinkRadius = 8.0f;                  // a rope's discs
inline constexpr float kRopeLinkSpacing = 20.0f;                // centre to centre along the rope

// What makes a tile object's picture: the map's tile set picture cut and turned (given by the
// level reader, which has the pictures).
using TilePictureSource = std::optional<ObjectTile> (*)(void* context, uint32_t gid);

// The discs a rope plan makes (objects/level_things lays one every kRopeLinkSpacing pixels at
// most along its points).
int64_t RopeDiscCount(const ObjectPlan& plan);

struct ObjectReading {
    LevelObjects objects;
    std::vector<std::string> notes;
};

// The objects of every object layer of `map`. `drawnAfter[i]` is the number of drawn tile layers
// before map layer i; `origin` the level's origin in the map's pixels. Points named `player` are
// left to the player's start. Throws tiled::MapError ("FILE: WHERE: WHAT") for what cannot be.
ObjectReading LevelObjectsFromMap(const tiled::Map& map, const std::string& file, const std::vector<size_t>& drawnAfter,
                                  CPVect origin, TilePictureSource tilePicture, void* tileContext);

// A simple polygon split into convex parts: ear clipping into triangles, then every diagonal
// whose removal leaves the two parts joined convex is removed (Hertel and Mehlhorn), so a convex
// polygon stays whole. Corners in any winding; the parts wind as the y-down level draws
// counter-clockwise. Empty when the polygon is not simple enough to clip (fewer than three
// corners, no area).
std::vector<std::vector<CPVect>> ConvexParts(const std::vector<CPVect>& polygon);

}  // namespace quorvale
