// The debug view (F2): the physics of the world drawn over the scene, in level coordinates with the
// camera. Shapes: circles outlined with a line from the centre showing their rotation, polygons
// outlined, the level's tile sides and its border in two colours, objects in colours by kind,
// sleeping bodies dimmed. Joints: a line between their anchors. Contacts (second level): a small
// square at each point with a short line along its normal. The player's squid wears a ring of its
// own, so that it can be told from the squids released beside it.
#pragma once

#include <cstdint>
#include <optional>

#include "physics/vect.hpp"

namespace quorvale {

class CPSpace;
class CPGrab;
class TLayer;

enum class DebugView : int32_t { Off = 0, ShapesAndJoints = 1, WithContacts = 2 };

// The view after `view`: off, shapes and joints, with contacts, off again.
DebugView NextDebugView(DebugView view);

// A circle to mark in the view: the player's squid.
struct DebugMark {
    CPVect centre;
    float radius = 0.0f;
};

// Draws the world as `camera` shows it, and `player` ringed where it is given; nothing when off.
void DrawDebugView(DebugView view, const CPSpace& world, const TLayer& camera,
                   std::optional<DebugMark> player = std::nullopt);

}  // namespace quorvale
