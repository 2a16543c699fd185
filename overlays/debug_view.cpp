/*
 * Draws the physics world as lines over the scene, in level coordinates. DrawDebugView sets up the
 * draw state, takes the visible rectangle from the camera once and hands it to a pass each for
 * shapes, joints, contacts and the player's mark, in that order, so later passes lie over earlier
 * ones. The passes share the kit's global colour, alpha and line width: each sets the colour it
 * needs, and one that widens lines puts the width back to 1 before it ends.
 */
#include "overlays/debug_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "level/level.hpp"
#include "objects/object_pass.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "overlays/panel.hpp"
#include "physics/cp.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr Rgb kTileSide{80, 230, 120};
constexpr Rgb kBorder{255, 80, 80};
constexpr Rgb kBall{255, 190, 60};
constexpr Rgb kSquid{80, 220, 255};
constexpr Rgb kTentacle{210, 140, 255};
constexpr Rgb kLevelObject{40, 40, 255};
constexpr Rgb kOtherBody{255, 255, 255};
constexpr Rgb kJoint{255, 255, 120};
constexpr Rgb kGrabJoint{255, 255, 255};
constexpr Rgb kContact{255, 60, 170};
constexpr Rgb kPlayerMark{255, 140, 40};
constexpr float kAwakeAlpha = 0.95f;
constexpr float kSleepingAlpha = 0.35f;
constexpr float kSquidFillAlpha = 0.25f;
constexpr float kContactSize = 4.0f;
constexpr float kNormalLength = 10.0f;
constexpr float kPlayerMarkGap = 5.0f;  // the mark's ring stands this far outside the body's circle
constexpr float kPlayerMarkWidth = 2.0f;
constexpr float kCullMargin = 40.0f;  // shapes this far outside the window may still reach into it

// Static shapes are settled before the switch: among them the collision type only tells the border
// from the rest, so a static shape of any other type gets the tile colour.
Rgb KindColour(const ShapeInfo& shape) {
    if (shape.isStatic) return shape.collisionType == kBorderCollisionType ? kBorder : kTileSide;
    switch (shape.collisionType) {
        case kBallCollisionType: return kBall;
        case kSquidCollisionType: return kSquid;
        case kTentacleCollisionType: return kTentacle;
        case kObjectCollisionType: return kLevelObject;
        default: return kOtherBody;
    }
}

void UseColour(Rgb colour, float alpha) {
    SetColor(colour.red, colour.green, colour.blue);
    SetAlpha(alpha);
}

// The part of the level the window shows, widened by a margin.
struct View {
    float left, top, right, bottom;
    // Overlap of two boxes, edges included. The two corners may come in any order, which lets
    // callers pass a segment's ends as they are, and the same point twice tests a single point. A
    // slanted segment can pass by its box alone without crossing the view, which costs just a line
    // drawn out of sight.
    bool Touches(float x0, float y0, float x1, float y1) const {
        return std::max(x0, x1) >= left && std::min(x0, x1) <= right && std::max(y0, y1) >= top &&
               std::min(y0, y1) <= bottom;
    }
};

// With a scroll of 100 and a window 640 wide, the view runs from 60 to 780 in level coordinates.
View ViewOf(const TLayer& camera) {
    const auto x = static_cast<float>(camera.ScrollX), y = static_cast<float>(camera.ScrollY);
    return {x - kCullMargin,
            y - kCullMargin,
            x + static_cast<float>(WindowWidth()) + kCullMargin,
            y + static_cast<float>(WindowHeight()) + kCullMargin};
}

// A circle as a ring of short lines, finer for larger circles.
void Ring(CPVect centre, float radius) {
    // A radius of 10 gives 8 + 6 = 14 sides; a radius of 40 would give 38 and is held to 24, while
    // tiny circles keep 10.
    const int32_t sides = std::clamp(static_cast<int32_t>(radius * 0.8f) + 6, 10, 24);
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(sides);
    float px = centre.x + radius, py = centre.y;
    // Counts up to and including `sides`, so the last point is a full turn from the first and
    // closes the ring. Each angle is worked out from i rather than summed, which keeps rounding
    // errors from adding up.
    for (int32_t i = 1; i <= sides; ++i) {
        const float t = step * static_cast<float>(i);
        const float qx = centre.x + radius * std::cos(t), qy = centre.y + radius * std::sin(t);
        DrawLine(px, py, qx, qy, 1);
        px = qx;
        py = qy;
    }
}

// The ring with a spoke to the circle's rotation.
void OutlineCircle(CPVect centre, float radius, CPVect rotation) {
    Ring(centre, radius);
    // The rotation is a (cos, sin) pair of length 1, so scaling it by the radius ends the spoke on
    // the ring.
    const CPVect spoke = centre.Add(rotation.Mult(radius));
    DrawLine(centre.x, centre.y, spoke.x, spoke.y, 1);
}

void OutlinePolygon(const ShapeInfo& shape) {
    for (std::size_t i = 0; i < shape.cornerCount; ++i) {
        // The remainder joins the last corner to the first: with four corners, i = 3 draws from
        // corner 3 to corner 0.
        const CPVect a = shape.corners[i], b = shape.corners[(i + 1) % shape.cornerCount];
        DrawLine(a.x, a.y, b.x, b.y, 1);
    }
}

// The objects' own outline drawings where the shape came from their wrappers; plain lines else.
void DrawShape(const ShapeInfo& shape, const View& view) {
    switch (shape.kind) {
        case ShapeInfo::Kind::Circle: {
            const float r = shape.radius;
            if (!view.Touches(shape.a.x - r, shape.a.y - r, shape.a.x + r, shape.a.y + r)) return;
            if (shape.collisionType == kSquidCollisionType && shape.object != nullptr) {
                SetAlpha(kSquidFillAlpha);
                TSquid::drawCircleShape(static_cast<const CPCircleShape&>(*shape.object));
                // The fill is fainter than the outline, so the alpha DrawShapes chose is worked
                // out again here before the ring is drawn.
                SetAlpha(shape.sleeping ? kSleepingAlpha : kAwakeAlpha);
            }
            OutlineCircle(shape.a, r, shape.rotation);
            return;
        }
        case ShapeInfo::Kind::Segment:
            if (!view.Touches(shape.a.x, shape.a.y, shape.b.x, shape.b.y)) return;
            if (shape.object != nullptr) {
                TTentacle::drawSegmentShape(static_cast<const CPSegmentShape&>(*shape.object));
            } else {
                DrawLine(shape.a.x, shape.a.y, shape.b.x, shape.b.y, 1);
            }
            return;
        case ShapeInfo::Kind::Poly:
            // The count is tested first, so corner 0 is not read from an empty polygon. That one
            // corner stands for the whole shape, and the margin in the view makes up for the
            // extent of the others.
            if (shape.cornerCount == 0 ||
                !view.Touches(shape.corners[0].x, shape.corners[0].y, shape.corners[0].x, shape.corners[0].y)) {
                return;
            }
            if (shape.object != nullptr) {
                TTentacle::drawPolyShape(static_cast<const CPPolyShape&>(*shape.object));
            } else {
                OutlinePolygon(shape);
            }
            return;
    }
}

void DrawShapes(const CPSpace& world, const View& view) {
    world.EachShape([&view](const ShapeInfo& shape) {
        UseColour(KindColour(shape), shape.sleeping ? kSleepingAlpha : kAwakeAlpha);
        DrawShape(shape, view);
    });
}

void DrawJoints(const CPSpace& world, const View& view) {
    world.EachJoint([&view](const JointInfo& joint) {
        // Culled by the box around both anchors, so a joint with one end in view is still drawn.
        if (!view.Touches(joint.a.x, joint.a.y, joint.b.x, joint.b.y)) return;
        const bool grab = joint.kind == JointInfo::Kind::Pivot;
        UseColour(grab ? kGrabJoint : kJoint, kAwakeAlpha);
        SetLineWidth(grab ? 2.0f : 1.0f);
        DrawLine(joint.a.x, joint.a.y, joint.b.x, joint.b.y, 1);
    });
    // The last joint may have been a pivot with its width of 2, so the width is put back whichever
    // came last.
    SetLineWidth(1.0f);
}

// A square is a line as thick as it is long (lines run through pixel centres, hence the halves).
void DrawContacts(const CPSpace& world, const View& view) {
    // One colour serves all contacts, so it is set once; the loop changes nothing but the width.
    UseColour(kContact, kAwakeAlpha);
    world.EachContact([&view](const ContactInfo& contact) {
        const CPVect p = contact.point;
        if (!view.Touches(p.x, p.y, p.x, p.y)) return;
        const float half = kContactSize / 2.0f;
        SetLineWidth(kContactSize);
        // The same sums as FillBox: for a point at (100, 50) the line runs from x 98 to 101 at y
        // 49.5, four thick, as for a box of 4 by 4 with its corner at (98, 48).
        DrawLine(p.x - half, p.y - 0.5f, p.x + half - 1.0f, p.y - 0.5f, 1);
        // The normal is a thin line, so the square's thickness must go before it is drawn.
        SetLineWidth(1.0f);
        const CPVect tip = p.Add(contact.normal.Mult(kNormalLength));
        DrawLine(p.x, p.y, tip.x, tip.y, 1);
    });
}

// A ring a little outside the player's circle, thicker than the outlines and in a colour no kind
// of shape has.
void DrawPlayerMark(const DebugMark& mark, const View& view) {
    // The widened radius serves the culling as well as the ring: a body of radius 20 is tested and
    // ringed at 25.
    const float r = mark.radius + kPlayerMarkGap;
    if (!view.Touches(mark.centre.x - r, mark.centre.y - r, mark.centre.x + r, mark.centre.y + r)) return;
    UseColour(kPlayerMark, kAwakeAlpha);
    SetLineWidth(kPlayerMarkWidth);
    Ring(mark.centre, r);
    SetLineWidth(1.0f);
}

}  // namespace

DebugView NextDebugView(DebugView view) {
    switch (view) {
        case DebugView::Off: return DebugView::ShapesAndJoints;
        case DebugView::ShapesAndJoints: return DebugView::WithContacts;
        case DebugView::WithContacts: return DebugView::Off;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it turns
    // the view off.
    return DebugView::Off;
}

void DrawDebugView(DebugView view, const CPSpace& world, const TLayer& camera, std::optional<DebugMark> player) {
    // Leaves before any draw state is touched, so an inactive view has no effect on what is drawn
    // next.
    if (view == DebugView::Off) return;
    // The passes hand over level positions without taking the scroll off, so the origin must be
    // set before the first of them.
    SetLayerOrigin(&camera);
    SetBlend(3);
    SetDrawRotation(0.0f);
    SetDrawScale(1.0f, 1.0f);
    SetLineWidth(1.0f);
    const View shown = ViewOf(camera);
    DrawShapes(world, shown);
    DrawJoints(world, shown);
    if (view == DebugView::WithContacts) DrawContacts(world, shown);
    if (player) DrawPlayerMark(*player, shown);
    // Clears the origin along with colour, blend and width; otherwise later drawing in screen
    // pixels would inherit the camera's offset.
    ResetDrawState();
}

}  // namespace quorvale
