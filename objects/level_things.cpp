/*
 * Turns a level's object plans into bodies, shapes and joints in the foreground layer's space,
 * then updates, draws, reports on and releases them. All of it lives in one optional World, and
 * things[i] is built from objects[i], so joints and plans refer to things by index. Things are
 * built before the joints that hold them, and joints are freed before the bodies they act on.
 * BuildLevelThings starts from nothing, while FollowLevelThings moves to a new set of plans and
 * keeps whatever has not changed. Both put DrawObjectLayersAfter into the level, which draws the
 * object layers between the tile layers.
 */
#include "objects/level_things.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "maths/exact_maths.hpp"
#include "objects/ball.hpp"
#include "objects/object_pass.hpp"
#include "objects/squid.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

// One object of the level in the world. A static one's shapes belong to the space; a dynamic one
// dies once it has left the level.
struct Thing {
    // Points into World::objects, so it must be set again whenever that pointer is replaced.
    const ObjectPlan* plan = nullptr;
    std::shared_ptr<CPBody> body;  // solid: its body; rope: none
    std::vector<std::shared_ptr<CPShape>> shapes;
    // A rope's discs, their shapes and the joints of its links.
    std::vector<std::shared_ptr<CPBody>> discs;
    std::vector<std::shared_ptr<CPCircleShape>> discShapes;
    std::vector<std::shared_ptr<CPPinJoint>> links;
    ImageRef tile;
    bool alive = true;
};

using AnyJoint = std::variant<std::shared_ptr<CPPinJoint>, std::shared_ptr<CPPivotJoint>>;

// A joint between two things, or between a thing and the level. The joints inside a rope are not
// among these: they are in Thing::links and go with their rope.
struct HeldJoint {
    AnyJoint joint;
    size_t a = 0;  // the things it holds (a rope's end counts as its rope)
    // Empty when the other side is the level's static body; an empty value compares unequal to
    // every thing's index.
    std::optional<size_t> b;
    // How it is drawn (a rope's ends are not: their discs cover them): a pin as a rod from a's
    // centre to its point on b, a pivot as a ring where it holds; both in the layer of a.
    bool drawn = false;
    // Filled in by BuildJoint alone, so they are null for a rope's end, which DrawJoint must not
    // be given.
    std::shared_ptr<CPBody> bodyA, bodyB;
    CPVect onA, onB;  // the joint's points in the bodies' own axes
    // Set once the joint has been freed because a thing it held left the level. The entry stays in
    // the list, and drawing and counting pass over it.
    bool free = false;
    // What made it: the plan's joint (an index into LevelObjects::joints), or a rope's end.
    size_t plan = 0;
    enum class RopeEnd { None, A, B } ropeEnd = RopeEnd::None;
};

struct Rain {
    CPVect at;
    // The frame count is divided by this, so it must not be 0.
    int32_t every = 1;
};

// Everything built for the current level. The shared pointers keep the plans and the layer alive
// for as long as things refer to them.
struct World {
    std::shared_ptr<const LevelObjects> objects;  // the plans the things point into
    std::shared_ptr<TLayer> layer;                // the foreground, whose space they live in
    std::vector<Thing> things;                    // one per plan, in file order
    std::vector<HeldJoint> joints;
    std::vector<Rain> rain;
    // Counts updates since this World was made; following new plans does not set it back, so rain
    // keeps its rhythm.
    int64_t frame = 0;
};

// An empty optional means that no World has been made for the level, and the public functions then
// do nothing or return an empty answer.
std::optional<World>& TheThings() {
    static std::optional<World> world;
    return world;
}

CPSpace& SpaceOf(const World& w) { return *w.layer->spaceMap; }

// A point given in the world, in the body's own axes.
CPVect LocalPoint(const CPBody& body, CPVect world) {
    // Turns the offset back by the body's angle, with rot as its cosine and sine. For a body at
    // (10, 0) after a quarter turn, rot is (0, 1), and the world point (10, 5) has the offset (0,
    // 5) and becomes (5, 0).
    const CPVect d = world.Sub(body.GetPosition());
    const CPVect rot = body.GetRot();
    return Vec2(d.x * rot.x + d.y * rot.y, -d.x * rot.y + d.y * rot.x);
}

// The inverse of LocalPoint: with the same body, (5, 0) turns to (0, 5) and lands on (10, 5)
// again.
CPVect WorldPoint(const CPBody& body, CPVect local) {
    const CPVect rot = body.GetRot();
    return body.GetPosition().Add(Vec2(local.x * rot.x - local.y * rot.y, local.x * rot.y + local.y * rot.x));
}

void Style(CPShape& shape, const ObjectMaterial& m) {
    shape.SetFriction(m.friction);
    shape.SetElasticity(m.elasticity);
    shape.SetCollisionType(kObjectCollisionType);
}

void AddShapeTo(CPSpace& space, const std::shared_ptr<CPShape>& shape, bool dynamic) {
    if (dynamic) {
        space.AddShape(shape);
    } else {
        // Static shapes are kept apart from moving ones, which is why Release has to try
        // RemoveStaticShape first.
        space.AddStaticShape(shape);
    }
}

void BuildSolid(World& w, Thing& t) {
    const ObjectPlan& p = *t.plan;
    // Infinite mass and moment make a body that no impulse moves. It is not added to the space
    // either, so stepping the space does not integrate it.
    t.body = p.dynamic ? CPBody::Create(p.mass, p.moment) : CPBody::Create(INFINITY, INFINITY);
    // Place and angle are set before the shapes are added, because Chipmunk files a static shape
    // under the place it has at that moment.
    t.body->SetPosition(p.position);
    if (p.degrees != 0.0f) t.body->SetAngle(p.degrees);
    CPSpace& space = SpaceOf(w);
    if (p.dynamic) space.AddBody(t.body);
    for (const ConvexPart& part : p.parts) {
        std::shared_ptr<CPShape> shape;
        // A part without corners is a circle; DrawSolid tells the two apart by the same test.
        if (part.corners.empty()) {
            shape = CPCircleShape::Create(t.body, part.radius, part.centre);
        } else {
            shape = CPPolyShape::CreateConvex(t.body, part.corners);
        }
        Style(*shape, p.material);
        AddShapeTo(space, shape, p.dynamic);
        t.shapes.push_back(std::move(shape));
    }
    if (p.tile) {
        // The picture is a single cell with its handle in the middle, so it turns about its own
        // centre. If it cannot be loaded, tile stays null and DrawSolid falls back to the coloured
        // shape.
        t.tile = LoadImageCellsFromPng(p.tile->png.data(), p.tile->png.size(), p.tile->width, p.tile->height, 0, 1);
        if (t.tile)
            SetImageHandlePoint(
                *t.tile, static_cast<float>(p.tile->width) / 2.0f, static_cast<float>(p.tile->height) / 2.0f);
    }
}

// Static segments from point to point, on the level's own static body.
void BuildChain(World& w, Thing& t) {
    const ObjectPlan& p = *t.plan;
    CPSpace& space = SpaceOf(w);
    // n points give n - 1 segments, and fewer than two give none. The thing gets no body of its
    // own, so code that needs one must leave chains out.
    for (size_t i = 1; i < p.points.size(); ++i) {
        auto segment = CPSegmentShape::Create(w.layer->staticBodyMap, p.points[i - 1], p.points[i], 0.0f);
        Style(*segment, p.material);
        space.AddStaticShape(segment);
        t.shapes.push_back(std::move(segment));
    }
}

// The places of a rope's discs: evenly along its polyline, the first and last on its ends.
std::vector<CPVect> DiscPlaces(const std::vector<CPVect>& points) {
    // Needs at least one point. If the spacing were 8, a polyline 20 long would give ceil(2.5) = 3
    // links of about 6.67 and so 4 discs.
    double length = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        length += maths::Hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // Rounding up keeps the step from exceeding the spacing. The lower bound of 1 gives a rope of
    // no length two discs on one spot instead of a division by zero.
    const auto links = static_cast<int32_t>(std::max(1.0, std::ceil(length / kRopeLinkSpacing)));
    const double step = length / links;
    std::vector<CPVect> places{points.front()};
    size_t segment = 1;
    double before = 0.0;  // the length of the polyline before `segment`
    // Only the inner discs are computed; the two end points are copied as they are, so rounding
    // cannot shift them.
    for (int32_t k = 1; k < links; ++k) {
        const double along = step * k;
        // The distance grows with k, so the search goes on from the segment it last reached. Along
        // (0, 0), (10, 0), (10, 10) with 4 links the step is 5; for k = 3, 15 lies past the first
        // 10, so segment becomes 2, f is 0.5 and the disc lands on (10, 5). The last segment is
        // never passed, even if rounding puts the distance slightly beyond its end.
        while (segment + 1 < points.size()) {
            const double piece =
                maths::Hypot(points[segment].x - points[segment - 1].x, points[segment].y - points[segment - 1].y);
            if (before + piece >= along) break;
            before += piece;
            ++segment;
        }
        const CPVect a = points[segment - 1], b = points[segment];
        const double piece = maths::Hypot(b.x - a.x, b.y - a.y);
        // Two equal points in a row make a piece of no length, for which the division would fail.
        const double f = piece > 0.0 ? (along - before) / piece : 0.0;
        places.push_back(Vec2(static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f)));
    }
    places.push_back(points.back());
    return places;
}

// Joins the two centres. A Chipmunk pin joint takes its length from where the bodies are when it
// is made, so both must already be in place.
std::shared_ptr<CPPinJoint> Link(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b) {
    auto joint = CPPinJoint::Create(a, b, ZeroVect, ZeroVect);
    joint->SetMaxForce(kRopeLinkMaxForce);
    return joint;
}

void BuildRope(World& w, Thing& t) {
    const ObjectPlan& p = *t.plan;
    CPSpace& space = SpaceOf(w);
    const float r = kRopeLinkRadius;
    // The mass of one disc, density times area. It does not depend on the spacing, so a rope's
    // weight follows the number of its discs.
    const float mass = p.material.density * 3.14159265f * r * r;
    for (CPVect at : DiscPlaces(p.points)) {
        auto disc = CPBody::Create(mass, cpMomentForCircle(mass, 0.0f, r, ZeroVect));
        disc->SetPosition(at);
        space.AddBody(disc);
        auto circle = CPCircleShape::Create(disc, r, ZeroVect);
        Style(*circle, p.material);
        space.AddShape(circle);
        // Each neighbouring pair gets two joints with the bodies in opposite order, and only the
        // first has a longest stretch. A rope of 4 discs therefore has 6 links.
        if (!t.discs.empty()) {
            // As a tentacle's link: the first joint keeps the outer disc within the longest stretch.
            auto first = Link(t.discs.back(), disc);
            first->SetLongestStretch(kTentacleLinkLongestStretch);
            auto second = Link(disc, t.discs.back());
            space.AddJoint(first);
            space.AddJoint(second);
            t.links.push_back(std::move(first));
            t.links.push_back(std::move(second));
        }
        t.discs.push_back(std::move(disc));
        t.discShapes.push_back(std::move(circle));
    }
}

// The body a joint or rope end holds on to: the level's static body or a thing's.
std::shared_ptr<CPBody> BodyFor(World& w, int32_t index) {
    // Any negative index means the level here. Other indices must name a solid, since a rope or
    // chain has no body to return.
    if (index < 0) return w.layer->staticBodyMap;
    return w.things[static_cast<size_t>(index)].body;
}

std::optional<size_t> ThingFor(int32_t index) {
    if (index < 0) return std::nullopt;
    return static_cast<size_t>(index);
}

// Puts the joint into the space and into the list. The reference returned is good only until the
// next joint is added, as the vector may then move its elements.
HeldJoint& Hold(World& w, AnyJoint joint, size_t a, std::optional<size_t> b) {
    std::visit([&](const auto& j) { SpaceOf(w).AddJoint(j); }, joint);
    HeldJoint held;
    held.joint = std::move(joint);
    held.a = a;
    held.b = b;
    w.joints.push_back(std::move(held));
    return w.joints.back();
}

void BuildJoint(World& w, size_t index) {
    const JointPlan& plan = w.objects->joints[index];
    // The first side must be a thing, because its index is used as it stands below; only the
    // second may be the level.
    const std::shared_ptr<CPBody> a = BodyFor(w, plan.a), b = BodyFor(w, plan.b);
    // The anchors are taken from where the bodies are now. When plans are followed, a kept body
    // may have moved since it was built, and plan.at is then a different point on it.
    const CPVect onA = plan.kind == JointPlan::Kind::Pivot ? LocalPoint(*a, plan.at) : ZeroVect;
    const CPVect onB = LocalPoint(*b, plan.at);
    AnyJoint joint;
    if (plan.kind == JointPlan::Kind::Pivot) {
        joint = CPPivotJoint::Create(a, b, plan.at);
    } else {
        // From the centre of mass of a to the joint's point on b: a pendulum's rod.
        joint = CPPinJoint::Create(a, b, ZeroVect, onB);
    }
    HeldJoint& held = Hold(w, std::move(joint), static_cast<size_t>(plan.a), ThingFor(plan.b));
    held.plan = index;
    held.drawn = true;
    held.bodyA = a;
    held.bodyB = b;
    held.onA = onA;
    held.onB = onB;
}

void FixRopeEnd(World& w, size_t index, HeldJoint::RopeEnd which) {
    Thing& rope = w.things[index];
    const ObjectPlan& p = *rope.plan;
    const bool a = which == HeldJoint::RopeEnd::A;
    const int32_t end = a ? p.endA : p.endB;
    // This has to come before BodyFor, which would take the mark of a loose end for the level.
    if (end == kLooseEnd) return;
    // DiscPlaces gives at least two places, so both ends exist. The pivot sits at the disc's
    // present centre, which on a kept rope may be away from the plan's end point.
    const std::shared_ptr<CPBody>& disc = a ? rope.discs.front() : rope.discs.back();
    Hold(w, CPPivotJoint::Create(disc, BodyFor(w, end), disc->GetPosition()), index, ThingFor(end)).ropeEnd = which;
}

void FixRopeEnds(World& w, size_t index) {
    FixRopeEnd(w, index, HeldJoint::RopeEnd::A);
    FixRopeEnd(w, index, HeldJoint::RopeEnd::B);
}

// Joints first, so that none acts on a released body; a static thing's shapes leave the space.
void Release(World& w, Thing& t) {
    // These are just the thing's own links. Joints in World::joints that hold it must have been
    // freed by the caller beforehand.
    for (auto& link : t.links) link->Free();
    CPSpace& space = SpaceOf(w);
    for (auto& shape : t.shapes) {
        // A shape that is not among the static ones makes the removal return false, and is then
        // freed like any moving shape.
        if (!space.RemoveStaticShape(shape.get())) shape->Free();
    }
    for (auto& shape : t.discShapes) shape->Free();
    for (auto& disc : t.discs) disc->Free();
    if (t.body) t.body->Free();
    t.links.clear();
    t.shapes.clear();
    t.discShapes.clear();
    t.discs.clear();
    // The slot and its plan stay, so the indices of the other things and of the joints still hold.
    t.alive = false;
}

void FreeJointsOf(World& w, size_t index) {
    for (HeldJoint& held : w.joints) {
        if (held.a != index && held.b != index) continue;
        std::visit([](const auto& j) { j->Free(); }, held.joint);
        held.free = true;
    }
}

CPVect PlaceOf(const Thing& t) {
    if (t.body) return t.body->GetPosition();
    // A rope is placed by its middle disc, number 2 of 5 counting from 0, so it counts as gone
    // when that disc is, wherever its ends are. A chain has neither body nor discs and must not be
    // passed.
    return t.discs[t.discs.size() / 2]->GetPosition();
}

bool LeftLevel(const World& w, const Thing& t) {
    // The test for alive must come first: a released rope has no discs left for PlaceOf to look
    // up.
    if (!t.alive || !t.plan->dynamic) return false;
    return HasLeftLevel(PlaceOf(t), w.layer->maxLevelW, w.layer->maxLevelH);
}

// --- Drawing ------------------------------------------------------------------------------------

// The colour's own alpha times `alpha`; `shade` darkens it (outlines are drawn at 0.4, so that
// they show against the fill and against art of the fill's own colour).
void UseColour(uint32_t rgba, float alpha, float shade = 1.0f) {
    // The colour is 0xRRGGBBAA. With a shade of 0.4, 0xFF8000FF gives red 102, green 51 and blue
    // 0, and its alpha byte of 255 leaves `alpha` as it was.
    auto channel = [shade](uint32_t c) { return static_cast<int32_t>(static_cast<float>(c & 0xFF) * shade); };
    SetColor(channel(rgba >> 24), channel(rgba >> 16), channel(rgba >> 8));
    SetAlpha(alpha * static_cast<float>(rgba & 0xFF) / 255.0f);
}

constexpr float kFillAlpha = 0.85f;
constexpr float kOutlineShade = 0.4f;

void DrawOutline(const CPBody& body, const std::vector<CPVect>& outline) {
    for (size_t i = 0; i < outline.size(); ++i) {
        // The remainder joins the last corner to the first and so closes the outline.
        const CPVect a = WorldPoint(body, outline[i]), b = WorldPoint(body, outline[(i + 1) % outline.size()]);
        DrawLine(a.x, a.y, b.x, b.y, 1);
    }
}

void DrawSolid(const Thing& t, float opacity) {
    const ObjectPlan& p = *t.plan;
    const CPBody& body = *t.body;
    if (t.tile) {
        // tileCorner is in the body's axes, so the middle of the tile is found there and then
        // turned with the body; the image's handle is its middle too.
        const CPVect centre = WorldPoint(body, p.tileCorner.Add(p.tileSize.Mult(0.5f)));
        SetColor(255, 255, 255);
        SetAlpha(opacity);
        SetDrawRotation(body.GetAngle());
        SetDrawScale(p.tileSize.x / static_cast<float>(p.tile->width),
                     p.tileSize.y / static_cast<float>(p.tile->height));
        DrawImageFrame(*t.tile, centre.x, centre.y, 0);
        // DrawLevelThings does not restore rotation and scale, so they are put back here;
        // otherwise whatever is drawn next would be turned and stretched.
        SetDrawRotation(0.0f);
        SetDrawScale(1.0f, 1.0f);
        return;
    }
    UseColour(p.colour, kFillAlpha * opacity);
    for (const ConvexPart& part : p.parts) {
        if (part.corners.empty()) {
            const CPVect c = WorldPoint(body, part.centre);
            DrawOval(c.x - part.radius, c.y - part.radius, 2.0f * part.radius, 2.0f * part.radius);
            continue;
        }
        // A fan from the first corner: four corners give the triangles 0-1-2 and 0-2-3. This fills
        // the part correctly only because it is convex.
        const CPVect first = WorldPoint(body, part.corners[0]);
        for (size_t i = 2; i < part.corners.size(); ++i) {
            const CPVect b = WorldPoint(body, part.corners[i - 1]), c = WorldPoint(body, part.corners[i]);
            DrawTriangle(first.x, first.y, b.x, b.y, c.x, c.y);
        }
    }
    // Drawn after all the fills, so that no part covers the lines.
    UseColour(p.colour, opacity, kOutlineShade);
    if (!p.outline.empty()) DrawOutline(body, p.outline);
    for (const ConvexPart& part : p.parts) {
        if (!part.corners.empty()) continue;
        // A disc shows its turn: a line from its centre to its rim.
        const CPVect c = WorldPoint(body, part.centre);
        const CPVect rim = WorldPoint(body, part.centre.Add(Vec2(part.radius, 0.0f)));
        DrawLine(c.x, c.y, rim.x, rim.y, 1);
    }
}

void DrawJoint(const HeldJoint& j, uint32_t colour, float opacity) {
    constexpr float kRing = 4.0f;
    UseColour(colour, opacity, kOutlineShade);
    const CPVect b = WorldPoint(*j.bodyB, j.onB);
    if (std::holds_alternative<std::shared_ptr<CPPinJoint>>(j.joint)) {
        const CPVect a = WorldPoint(*j.bodyA, j.onA);
        DrawLine(a.x, a.y, b.x, b.y, 1);
    }
    DrawOval(b.x - kRing, b.y - kRing, 2.0f * kRing, 2.0f * kRing);
}

void DrawChain(const Thing& t, float opacity) {
    UseColour(t.plan->colour, opacity, kOutlineShade);
    // The points come straight from the plan, since a chain lies on the static body and does not
    // move.
    const std::vector<CPVect>& points = t.plan->points;
    for (size_t i = 1; i < points.size(); ++i) DrawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, 1);
}

void DrawRope(const Thing& t, float opacity) {
    UseColour(t.plan->colour, opacity, kOutlineShade);
    // The lines come first, so the discs drawn afterwards cover their ends.
    for (size_t i = 1; i < t.discs.size(); ++i) {
        const CPVect a = t.discs[i - 1]->GetPosition(), b = t.discs[i]->GetPosition();
        DrawLine(a.x, a.y, b.x, b.y, 1);
    }
    UseColour(t.plan->colour, kFillAlpha * opacity);
    for (const auto& disc : t.discs) {
        const CPVect c = disc->GetPosition();
        DrawOval(c.x - kRopeLinkRadius, c.y - kRopeLinkRadius, 2.0f * kRopeLinkRadius, 2.0f * kRopeLinkRadius);
    }
}

void BuildThing(World& w, Thing& t) {
    switch (t.plan->kind) {
        case ObjectKind::Solid: BuildSolid(w, t); break;
        case ObjectKind::Chain: BuildChain(w, t); break;
        case ObjectKind::Rope: BuildRope(w, t); break;
    }
}

// Declared ahead because NewWorld hands it to the level, while its body needs DrawLevelThings.
void DrawObjectLayersAfter(size_t tileLayers);

World& NewWorld(TLevel& level, std::shared_ptr<const LevelObjects> objects) {
    // Emplacing drops an existing World without freeing its physics objects, so callers make sure
    // that there is none.
    World& w = TheThings().emplace();
    w.objects = std::move(objects);
    w.layer = level._FGLayer;
    // Things pass the border as balls do, and leave the level the same way.
    SpaceOf(w).AddCollisionPairFunc(kObjectCollisionType, kBorderCollisionType, nullptr, nullptr);
    level._drawObjectLayersAfter = DrawObjectLayersAfter;
    return w;
}

void TakeRain(World& w) {
    // Starts over each time, so the list matches the present plans. Squids are not handled here:
    // BuildLevelThings spawns them once, and following new plans spawns none.
    w.rain.clear();
    for (const SpawnPlan& spawn : w.objects->spawns) {
        if (spawn.kind == SpawnPlan::Kind::Rain) w.rain.push_back({spawn.at, spawn.everyFrames});
    }
}

// An object's id as a plan's end or joint names it (an index into `objects`), or the level's and
// a loose end's own marks.
int32_t IdOf(const LevelObjects& objects, int32_t index) {
    return index < 0 ? index : objects.objects[static_cast<size_t>(index)].id;
}

// Two plans that build the same thing: equal but for where their ends point, which is compared
// by the ids they name (an index moves when an object before it goes).
bool SamePlan(const ObjectPlan& a, const LevelObjects& inA, const ObjectPlan& b, const LevelObjects& inB) {
    // If an object before it is deleted, a rope's end may change from index 3 to index 2 while
    // both still name the id 7; such a rope counts as unchanged.
    if (IdOf(inA, a.endA) != IdOf(inB, b.endA) || IdOf(inA, a.endB) != IdOf(inB, b.endB)) return false;
    // With b's ends overwritten by a's in a copy, the plain comparison covers every other member.
    ObjectPlan bEnds = b;
    bEnds.endA = a.endA;
    bEnds.endB = a.endB;
    return a == bEnds;
}

bool SameJoint(const JointPlan& a, const LevelObjects& inA, const JointPlan& b, const LevelObjects& inB) {
    return a.kind == b.kind && a.at == b.at && IdOf(inA, a.a) == IdOf(inB, b.a) && IdOf(inA, a.b) == IdOf(inB, b.b);
}

}  // namespace

void BuildLevelThings(TLevel& level) {
    // Comes before any early return, so a level without objects does not keep those of the
    // previous one.
    ResetLevelThings();
    level._drawObjectLayersAfter = nullptr;
    if (!level._FGLayer || !level._description || level._description->objects.Empty()) return;
    // This pointer shares ownership of the whole description while pointing at its objects, so the
    // plans live as long as the World does.
    World& w = NewWorld(level, std::shared_ptr<const LevelObjects>(level._description, &level._description->objects));
    const LevelObjects& objects = *w.objects;
    w.things.resize(objects.objects.size());
    for (size_t i = 0; i < objects.objects.size(); ++i) {
        w.things[i].plan = &objects.objects[i];
        BuildThing(w, w.things[i]);
    }
    // A rope may be tied to an object that comes later in the list, so its ends wait until every
    // thing has been built; the joints wait for the same reason.
    for (size_t i = 0; i < w.things.size(); ++i) {
        if (w.things[i].plan->kind == ObjectKind::Rope) FixRopeEnds(w, i);
    }
    for (size_t j = 0; j < objects.joints.size(); ++j) BuildJoint(w, j);
    for (const SpawnPlan& spawn : objects.spawns) {
        if (spawn.kind == SpawnPlan::Kind::Squid) TSquid::Spawn(w.layer, spawn.at, kReleasedSquid);
    }
    TakeRain(w);
    // The static hash was sized for the level's rock; its static things join it now.
    SizeStaticHash(level);
}

// Matches old and new things by id, keeps those whose plans are equal, then frees joints, releases
// the other old things, builds the new ones and ties them up, in that order. The result counts
// what was kept, released and made. A thing that has left the level and whose plan is unchanged is
// kept as it is, so it does not come back.
ThingsFollowed FollowLevelThings(TLevel& level, std::shared_ptr<const LevelObjects> objects) {
    ThingsFollowed followed;
    std::optional<World>& world = TheThings();
    if (!level._FGLayer) return followed;
    // An empty World lets the rest run unchanged: nothing is kept or released, and everything is
    // made.
    if (!world) NewWorld(level, std::make_shared<const LevelObjects>());
    World& w = *world;
    // Holds the old plans until the end, because the old things and the comparisons below still
    // point into them.
    const std::shared_ptr<const LevelObjects> before = w.objects;
    w.objects = std::move(objects);
    const LevelObjects &was = *before, &now = *w.objects;
    // The things whose plans are unchanged stay as they are, wherever they have got to.
    std::map<int32_t, size_t> oldById;
    for (size_t i = 0; i < w.things.size(); ++i) oldById[w.things[i].plan->id] = i;
    // For each old index the new one, or empty if the thing is not kept; joints are renumbered
    // through it.
    std::vector<std::optional<size_t>> keptAs(w.things.size());
    std::vector<Thing> things(now.objects.size());
    std::vector<bool> fresh(now.objects.size(), true);
    for (size_t i = 0; i < now.objects.size(); ++i) {
        const ObjectPlan& plan = now.objects[i];
        const auto old = oldById.find(plan.id);
        // A thing is made anew if its id is new, its plan differs, or an earlier plan with the
        // same id has already claimed the old one.
        if (old == oldById.end() || keptAs[old->second] || !SamePlan(*w.things[old->second].plan, was, plan, now)) {
            continue;
        }
        keptAs[old->second] = i;
        things[i] = std::move(w.things[old->second]);
        fresh[i] = false;
        ++followed.kept;
    }
    // Joints go before the bodies they hold: those of a thing remade, or whose plan is gone.
    std::vector<HeldJoint> joints;
    std::vector<bool> jointKept(now.joints.size(), false);
    // For each new thing, whether its rope ends A (0) and B (1) are still tied.
    std::vector<std::array<bool, 2>> endKept(now.objects.size(), {false, false});
    for (HeldJoint& held : w.joints) {
        if (held.free) continue;
        const std::optional<size_t> a = keptAs[held.a];
        // SIZE_MAX merely says that the level's side is there; it is not used as an index, since
        // held.b stays empty.
        const std::optional<size_t> b = held.b ? keptAs[*held.b] : std::optional<size_t>(SIZE_MAX);
        bool keep = a && b;
        // The ends of a rope need no search: SamePlan has already compared what they are tied to,
        // so it is enough that both things were kept.
        if (keep && held.ropeEnd == HeldJoint::RopeEnd::None) {
            keep = false;
            for (size_t j = 0; j < now.joints.size() && !keep; ++j) {
                // Each new plan is taken at most once, so two equal joints need two equal plans to
                // be kept.
                if (jointKept[j] || !SameJoint(was.joints[held.plan], was, now.joints[j], now)) continue;
                jointKept[j] = keep = true;
                held.plan = j;
            }
        }
        if (!keep) {
            std::visit([](const auto& j) { j->Free(); }, held.joint);
            continue;
        }
        // Old indices become new ones: if object 0 is deleted, a joint on 1 and 2 now holds 0 and
        // 1.
        held.a = *a;
        if (held.b) held.b = *b;
        if (held.ropeEnd != HeldJoint::RopeEnd::None) endKept[*a][held.ropeEnd == HeldJoint::RopeEnd::A ? 0 : 1] = true;
        joints.push_back(std::move(held));
    }
    for (size_t i = 0; i < w.things.size(); ++i) {
        if (keptAs[i]) continue;
        // Things that had already left the level are not counted as released now.
        if (w.things[i].alive) ++followed.released;
        Release(w, w.things[i]);
    }
    w.things = std::move(things);
    w.joints = std::move(joints);
    for (size_t i = 0; i < w.things.size(); ++i) {
        // Kept things need this too, as their old plans go when `before` does.
        w.things[i].plan = &now.objects[i];
        if (!fresh[i]) continue;
        BuildThing(w, w.things[i]);
        ++followed.made;
    }
    for (size_t i = 0; i < w.things.size(); ++i) {
        if (w.things[i].plan->kind != ObjectKind::Rope || !w.things[i].alive) continue;
        // On a kept rope only the end that lost its joint is tied again; a new rope has both flags
        // false and gets both.
        if (!endKept[i][0]) FixRopeEnd(w, i, HeldJoint::RopeEnd::A);
        if (!endKept[i][1]) FixRopeEnd(w, i, HeldJoint::RopeEnd::B);
    }
    for (size_t j = 0; j < now.joints.size(); ++j) {
        if (jointKept[j]) continue;
        const JointPlan& plan = now.joints[j];
        // A joint on a thing that has left the level holds nothing.
        if (!w.things[static_cast<size_t>(plan.a)].alive ||
            (plan.b >= 0 && !w.things[static_cast<size_t>(plan.b)].alive))
            continue;
        BuildJoint(w, j);
        ++followed.jointsMade;
    }
    TakeRain(w);
    return followed;
}

namespace {

void DrawObjectLayersAfter(size_t tileLayers) {
    const std::optional<World>& world = TheThings();
    if (!world) return;
    const std::vector<ObjectLayerPlan>& layers = world->objects->layers;
    for (size_t k = 0; k < layers.size(); ++k) {
        // The layer's place among the tile layers comes from its plan, and a hidden layer is
        // skipped only in drawing: its things still move and collide.
        if (layers[k].drawnAfter == tileLayers && layers[k].visible) DrawLevelThings(k);
    }
}

}  // namespace

void UpdateLevelThings() {
    std::optional<World>& world = TheThings();
    if (!world) return;
    World& w = *world;
    for (size_t i = 0; i < w.things.size(); ++i) {
        if (!LeftLevel(w, w.things[i])) continue;
        // The joints have to go first, since Release frees the body they act on.
        FreeJointsOf(w, i);
        Release(w, w.things[i]);
    }
    // Counted before the test, so a rain of every 30 frames drops its first ball on the 30th
    // update and not on the first.
    ++w.frame;
    for (const Rain& rain : w.rain) {
        if (w.frame % rain.every == 0) TBall::Spawn(w.layer, rain.at);
    }
}

// `layer` must be a valid index into the plans' layers. Blend, line width, colour and alpha are
// read first and put back at the end, so the caller's drawing state survives.
void DrawLevelThings(size_t layer) {
    std::optional<World>& world = TheThings();
    if (!world) return;
    const World& w = *world;
    const float opacity = w.objects->layers[layer].opacity;
    const int32_t blend = GetBlend();
    const float lineWidth = GetLineWidth();
    int32_t red = 0, green = 0, blue = 0;
    GetColor(red, green, blue);
    const float alpha = GetAlpha();
    SetLayerOrigin(w.layer.get());
    SetBlend(3);
    SetLineWidth(2.0f);
    for (const Thing& t : w.things) {
        if (!t.alive || t.plan->layer != layer) continue;
        switch (t.plan->kind) {
            case ObjectKind::Solid: DrawSolid(t, opacity); break;
            case ObjectKind::Chain: DrawChain(t, opacity); break;
            case ObjectKind::Rope: DrawRope(t, opacity); break;
        }
    }
    // Joints come after all the things of the layer and so lie on top. Freed ones are left out,
    // because a body they held has been released.
    for (const HeldJoint& j : w.joints) {
        const ObjectPlan& a = *w.things[j.a].plan;
        if (j.drawn && !j.free && a.layer == layer) DrawJoint(j, a.colour, opacity);
    }
    SetDrawOrigin(0.0f, 0.0f);
    SetBlend(blend);
    SetLineWidth(lineWidth);
    SetColor(red, green, blue);
    SetAlpha(alpha);
}

void ResetLevelThings() {
    std::optional<World>& world = TheThings();
    if (!world) return;
    // Joints first, as Release frees the bodies; the World goes last, because Release still
    // reaches the space through its layer.
    for (HeldJoint& held : world->joints) std::visit([](const auto& j) { j->Free(); }, held.joint);
    for (Thing& t : world->things) Release(*world, t);
    world.reset();
}

int32_t LevelThingCount() {
    const std::optional<World>& world = TheThings();
    if (!world) return 0;
    int32_t count = 0;
    // Things that have left the level and static ones add nothing; a rope counts as one, however
    // many discs it has.
    for (const Thing& t : world->things) count += t.alive && t.plan->dynamic ? 1 : 0;
    return count;
}

std::vector<ThingPlace> LevelThingPlaces() {
    std::vector<ThingPlace> places;
    const std::optional<World>& world = TheThings();
    if (!world) return places;
    for (size_t i = 0; i < world->things.size(); ++i) {
        const Thing& t = world->things[i];
        if (!t.alive || !t.plan->dynamic) continue;
        // The index stored is that of the thing and its plan, which differs from the place in this
        // list once something has been skipped. A rope has no angle of its own and reports 0.
        places.push_back({PlaceOf(t), t.body ? t.body->GetAngle() : 0.0f, i});
    }
    return places;
}

bool LevelHasThings() { return TheThings().has_value(); }

std::vector<BuiltThing> BuiltLevelThings() {
    std::vector<BuiltThing> built;
    const std::optional<World>& world = TheThings();
    if (!world) return built;
    for (size_t i = 0; i < world->things.size(); ++i) {
        const Thing& t = world->things[i];
        BuiltThing b;
        b.id = t.plan->id;
        b.kind = t.plan->kind;
        b.alive = t.alive;
        // Things that are gone still get an entry, so entry i belongs to plan i, but their
        // position keeps its default: PlaceOf needs a body or discs.
        if (t.alive && t.plan->kind != ObjectKind::Chain) {
            b.position = PlaceOf(t);
            b.degrees = t.body ? t.body->GetAngle() : 0.0f;
        }
        b.shapes = t.shapes.size() + t.discShapes.size();
        for (const HeldJoint& held : world->joints) {
            // A joint between two things is counted for both of them. A rope's inner links are not
            // counted, only what ties its ends or holds on to it.
            if (!held.free && (held.a == i || held.b == i)) ++b.joints;
        }
        built.push_back(b);
    }
    return built;
}

}  // namespace quorvale
