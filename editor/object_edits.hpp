// The editor's object edits without a window: drawing a box, a disc, a polygon or a rope, joining
// two objects (or an object and the level) by a pivot or a pin, moving, turning and deleting
// objects. Each edit works on the level's object layers as Tiled holds them (tiled::MapObject, with
// the properties docs/levels.md describes) and makes the level's plans anew from them with the
// map reader's own rules, so that what the editor makes is what a saved and reloaded map makes.
// An edit answers the level's objects after it, for EditModel::ReplaceObjects (one undo step with
// the cells'), or the note saying why it did nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/level_description.hpp"

namespace quorvale {

enum class ObjectMaterialName { Wood, Stone, Rubber, Ice };

// A material's name as the editor shows it and as the object's class is written ("wood").
struct MaterialPreset {
    const char* name;
    ObjectMaterial material;
    const char* colour;  // as the object's `color` property writes it
};
const std::array<MaterialPreset, 4>& MaterialPresets();  // in ObjectMaterialName's order

enum class DrawnShape { Box, Disc, Polygon, Rope };

// What a drawing tool made: points in the level's pixels. A box by two opposite corners, a disc
// by its centre and a point on its rim, a polygon by its corners (three or more), a rope by its
// points (two or more).
struct DrawnObject {
    DrawnShape shape = DrawnShape::Box;
    std::vector<CPVect> points;
    bool dynamic = true;
    ObjectMaterialName material = ObjectMaterialName::Wood;
};

enum class JointKind { Pivot, Pin };

struct ObjectEdit {
    std::optional<LevelObjects> after;  // none: nothing changed, and `note` says why
    std::string note;
    int32_t id = 0;  // the object made, moved, turned or deleted
};

// A box or disc smaller than this on a side is refused (it would be a click, not a drawing).
inline constexpr float kSmallestObject = 4.0f;

ObjectEdit AddObject(const LevelDescription& level, const DrawnObject& drawn);
// A pivot (a hinge at `at`) or pin (keeping a's centre at its distance from `at` on b) between the
// objects `a` and `b` (Tiled's ids; b 0: the level itself).
ObjectEdit AddJoint(const LevelDescription& level, JointKind kind, CPVect at, int32_t a, int32_t b);
ObjectEdit MoveObject(const LevelDescription& level, int32_t id, CPVect by);
// Turns an object about its middle (Tiled turns it about its corner: the corner moves with it).
ObjectEdit TurnObject(const LevelDescription& level, int32_t id, double degrees);
// Deletes an object, the joints that hold it, and the ends of ropes tied to it (they hang loose).
ObjectEdit DeleteObject(const LevelDescription& level, int32_t id);

// The object under a point of the level, the one drawn last first: a joint's point, a rope's or
// a body's shape as placed in the map (not where the world has taken it since). 0 for none.
int32_t ObjectAt(const LevelDescription& level, CPVect at);
// Whether the object is a body (a box, disc, polygon or tile object), which joints may hold.
bool IsBody(const LevelDescription& level, int32_t id);
// What an object is, for the note line: "box 3 (wood, dynamic)".
std::string ObjectLabel(const LevelDescription& level, int32_t id);
// The outlines of an object as placed, in the level's pixels (a disc as a polygon), to draw.
std::vector<std::vector<CPVect>> PlacedOutlines(const LevelDescription& level, int32_t id);
// Whether a point lies in the level's foreground (where objects may go), and why not.
std::string OutsideLevel(const LevelDescription& level, CPVect at);

}  // namespace quorvale
