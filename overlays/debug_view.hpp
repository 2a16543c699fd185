// The debug view (F2): the physics of the world drawn over the scene, in level coordinates with the
// camera. Shapes: circles outlined with a line from the centre showing their rotation, polygons
// outlined, the level's tile sides and its border in two colours, objects in colours by kind,
// sleeping bodies dimmed. Joints: a line between their anchors. Contacts (second level): a small
// square at each point with a short line along its normal.
#pragma once

#include <cstdint>

namespace quorvale {

class CPSpace;
class CPGrab;
class TLayer;

enum class DebugView : int32_t { Off = 0, ShapesAndJoints = 1, WithContacts = 2 };

// The view after `view`: off, shapes and joints, with contacts, off again.
DebugView NextDebugView(DebugView view);

// Draws the world as `camera` shows it; nothing when off.
void DrawDebugView(DebugView view, const CPSpace& world, const TLayer& camera);

}  // namespace quorvale
