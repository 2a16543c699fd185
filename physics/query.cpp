// CPSpace's questions about room: probing shapes of the query's own, never added to the space.
#include <algorithm>
#include <numbers>

#include "physics/detail/native.hpp"
#include "physics/space.hpp"

namespace quorvale {
namespace {

// A body of the query's own, outside every space, that places the probing shape.
struct ProbeBody {
    cpBody* body = cpBodyNewKinematic();
    ProbeBody(CPVect position, float degrees) {
        cpBodySetPosition(body, ToCp(position));
        // Chipmunk wants radians: 90 degrees becomes about 1.571.
        cpBodySetAngle(body, static_cast<cpFloat>(degrees) * (std::numbers::pi / 180.0));
    }
    ~ProbeBody() { cpBodyFree(body); }
    ProbeBody(const ProbeBody&) = delete;
    ProbeBody& operator=(const ProbeBody&) = delete;
};

// Owns the probing shape. Declare it after its ProbeBody: locals are destroyed in reverse order,
// so the shape is freed before the body it points to.
struct ProbeShape {
    cpShape* shape;
    explicit ProbeShape(cpShape* made) : shape(made) {}
    ~ProbeShape() { cpShapeFree(shape); }
    ProbeShape(const ProbeShape&) = delete;
    ProbeShape& operator=(const ProbeShape&) = delete;
};

bool IsStatic(cpShape* shape) { return cpBodyGetType(cpShapeGetBody(shape)) == CP_BODY_TYPE_STATIC; }

// Tells whether the probe meets a static shape of whatever type, or a non-static one whose
// collision type shares a bit with movingTypes. With a mask of 6, type 4 counts (4 & 6 is 4) and
// type 1 does not; a mask of 0 leaves only static shapes.
bool Touches(cpSpace* space, cpShape* probe, int32_t movingTypes) {
    struct Question {
        cpCollisionType movingTypes;
        bool touched = false;
    } question{static_cast<cpCollisionType>(movingTypes)};
    // The query places the probe by its body's transform, so neither has to be in the space. The
    // callback is a plain C function pointer, so the lambda captures nothing and its state goes
    // through the data pointer.
    cpSpaceShapeQuery(
        space,
        probe,
        [](cpShape* other, cpContactPointSet*, void* data) {
            auto* q = static_cast<Question*>(data);
            if (IsStatic(other) || (cpShapeGetCollisionType(other) & q->movingTypes) != 0) q->touched = true;
        },
        &question);
    return question.touched;
}

}  // namespace

// The circle sits at its body's origin, so the angle is irrelevant and 0 will do.
bool CPSpace::CircleTouches(CPVect centre, float radius, int32_t movingTypes) const {
    ProbeBody body(centre, 0.0f);
    ProbeShape circle(cpCircleShapeNew(body.body, static_cast<cpFloat>(radius), cpvzero));
    return Touches(core_->space, circle.shape, movingTypes);
}

bool CPSpace::PolygonTouches(const std::vector<CPVect>& corners, CPVect position, float degrees,
                             int32_t movingTypes) const {
    std::vector<cpVect> verts;
    verts.reserve(corners.size());
    for (const CPVect& corner : corners) verts.push_back(ToCp(corner));
    ProbeBody body(position, degrees);
    // Corners are relative to position and are turned about it by the body's angle. Chipmunk takes
    // their convex hull, so a dent in the outline counts as filled.
    ProbeShape polygon(
        cpPolyShapeNew(body.body, static_cast<int>(verts.size()), verts.data(), cpTransformIdentity, 0.0));
    return Touches(core_->space, polygon.shape, movingTypes);
}

// Counts shapes, not edges: a line that enters and leaves one static shape adds 1. The line has no
// thickness, and the filter lets the type test in the callback decide.
int32_t CPSpace::StaticShapesCrossed(CPVect a, CPVect b, int32_t collisionType) const {
    struct Tally {
        cpCollisionType type;
        int32_t count = 0;
    } tally{static_cast<cpCollisionType>(collisionType)};
    cpSpaceSegmentQuery(
        core_->space,
        ToCp(a),
        ToCp(b),
        0.0,
        CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpVect, cpFloat, void* data) {
            auto* t = static_cast<Tally*>(data);
            if (IsStatic(shape) && cpShapeGetCollisionType(shape) == t->type) ++t->count;
        },
        &tally);
    return tally.count;
}

std::vector<ShapeOverlap> CPSpace::MovingShapesTouching(CPVect a, CPVect b, float radius) const {
    // With the body unturned at the origin, a and b can be given in world coordinates.
    ProbeBody body(ZeroVect, 0.0f);
    ProbeShape segment(cpSegmentShapeNew(body.body, ToCp(a), ToCp(b), static_cast<cpFloat>(radius)));
    std::vector<ShapeOverlap> touching;
    cpSpaceShapeQuery(
        core_->space,
        segment.shape,
        [](cpShape* other, cpContactPointSet* points, void* data) {
            // The count test also guards the read of points[0] below.
            if (IsStatic(other) || points->count == 0) return;
            // Chipmunk gives overlap as a negative distance, so the sign is flipped: contacts at
            // -1 and -3 yield a depth of 3.
            cpFloat deepest = -points->points[0].distance;
            for (int i = 1; i < points->count; ++i) deepest = std::max(deepest, -points->points[i].distance);
            // The user data is the CPShape pointer stored when the wrapper was made. It does not
            // own the shape, so a result must not be used after that shape is gone.
            static_cast<std::vector<ShapeOverlap>*>(data)->push_back(
                {static_cast<const CPShape*>(cpShapeGetUserData(other)), static_cast<float>(deepest)});
        },
        &touching);
    return touching;
}

}  // namespace quorvale
