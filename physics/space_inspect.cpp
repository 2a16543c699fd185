// What a space holds, read for tests, diagnostics and the debug view: shapes, joints and the
// contacts of the last step, each handed over as a plain snapshot in world coordinates.
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>

#include "physics/detail/native.hpp"
#include "physics/shape.hpp"
#include "physics/space.hpp"

namespace quorvale {
namespace {

// Both halves of the round trip below name this one alias, so the type put into the void pointer
// is exactly the type read back.
template <typename Info>
using Visitor = std::function<void(const Info&)>;

// Chipmunk's iterators take a plain function and a void pointer, so the visitor travels by
// address. It must outlive the iteration, which it does here because the iterators finish before
// EachShape or EachJoint returns.
template <typename Info>
void* AsData(const Visitor<Info>& visit) {
    // The const is cast away only to fit the C signature; FromData puts it back.
    return const_cast<Visitor<Info>*>(&visit);
}

// Info must be the one given to AsData: nothing checks the cast.
template <typename Info>
const Visitor<Info>& FromData(void* data) {
    return *static_cast<const Visitor<Info>*>(data);
}

ShapeInfo Describe(cpShape* s) {
    ShapeInfo info;
    cpBody* body = cpShapeGetBody(s);
    info.isStatic = cpBodyGetType(body) == CP_BODY_TYPE_STATIC;
    info.sleeping = !info.isStatic && cpBodyIsSleeping(body);
    // The number is read straight from the struct and narrowed to 32 bits.
    info.hashId = static_cast<uint32_t>(s->hashid);
    info.collisionType = static_cast<int32_t>(cpShapeGetCollisionType(s));
    info.elasticity = static_cast<float>(cpShapeGetElasticity(s));
    info.friction = static_cast<float>(cpShapeGetFriction(s));
    info.rotation = FromCp(cpBodyGetRotation(body));
    info.object = static_cast<const CPShape*>(cpShapeGetUserData(s));
    switch (s->klass->type) {
        case CP_CIRCLE_SHAPE:
            info.kind = ShapeInfo::Kind::Circle;
            info.radius = static_cast<float>(cpCircleShapeGetRadius(s));
            // The offset is in body axes, so it turns with the body: offset (2, 0) on a body at
            // (10, 5) turned by 90 degrees gives (10, 7).
            info.a = FromCp(cpBodyLocalToWorld(body, cpCircleShapeGetOffset(s)));
            break;
        case CP_SEGMENT_SHAPE:
            info.kind = ShapeInfo::Kind::Segment;
            info.radius = static_cast<float>(cpSegmentShapeGetRadius(s));
            info.a = FromCp(cpBodyLocalToWorld(body, cpSegmentShapeGetA(s)));
            info.b = FromCp(cpBodyLocalToWorld(body, cpSegmentShapeGetB(s)));
            break;
        default: {
            info.kind = ShapeInfo::Kind::Poly;
            info.radius = static_cast<float>(cpPolyShapeGetRadius(s));
            const int count = cpPolyShapeGetCount(s);
            // Corners past the array's size are dropped: a polygon of 30 reports its first 24,
            // with cornerCount 24.
            info.cornerCount = std::min(static_cast<std::size_t>(count), ShapeInfo::kMostCorners);
            for (std::size_t i = 0; i < info.cornerCount; ++i) {
                info.corners[i] = FromCp(cpBodyLocalToWorld(body, cpPolyShapeGetVert(s, static_cast<int>(i))));
            }
            break;
        }
    }
    return info;
}

// Each anchor is stored in its own body's axes, so each goes through its own body's transform.
JointInfo Describe(cpConstraint* c) {
    JointInfo info;
    cpBody* a = cpConstraintGetBodyA(c);
    cpBody* b = cpConstraintGetBodyB(c);
    if (cpConstraintIsPinJoint(c)) {
        info.kind = JointInfo::Kind::Pin;
        info.a = FromCp(cpBodyLocalToWorld(a, cpPinJointGetAnchorA(c)));
        info.b = FromCp(cpBodyLocalToWorld(b, cpPinJointGetAnchorB(c)));
    } else if (cpConstraintIsPivotJoint(c)) {
        info.kind = JointInfo::Kind::Pivot;
        info.a = FromCp(cpBodyLocalToWorld(a, cpPivotJointGetAnchorA(c)));
        info.b = FromCp(cpBodyLocalToWorld(b, cpPivotJointGetAnchorB(c)));
    } else {
        // Other constraints share no common anchor getters, so the bodies' positions stand in and
        // kind stays Other.
        info.a = FromCp(cpBodyGetPosition(a));
        info.b = FromCp(cpBodyGetPosition(b));
    }
    return info;
}

}  // namespace

// Visits moving and static shapes alike. Chipmunk locks the space meanwhile, so the visitor must
// not add or remove anything.
void CPSpace::EachShape(const std::function<void(const ShapeInfo&)>& visit) const {
    cpSpaceEachShape(
        core_->space, [](cpShape* s, void* data) { FromData<ShapeInfo>(data)(Describe(s)); }, AsData(visit));
}

void CPSpace::EachJoint(const std::function<void(const JointInfo&)>& visit) const {
    cpSpaceEachConstraint(
        core_->space, [](cpConstraint* c, void* data) { FromData<JointInfo>(data)(Describe(c)); }, AsData(visit));
}

// The space keeps the arbiters of the pairs it solved in the last step; pairs that a handler
// refused are not among them.
void CPSpace::EachContact(const std::function<void(const ContactInfo&)>& visit) const {
    const cpArray* arbiters = core_->space->arbiters;
    for (int i = 0; i < arbiters->num; ++i) {
        const cpContactPointSet set = cpArbiterGetContactPointSet(static_cast<cpArbiter*>(arbiters->arr[i]));
        for (int k = 0; k < set.count; ++k) {
            // The two points lie on the two shapes' surfaces; the midpoint splits the overlap
            // evenly between them.
            const cpVect point = cpvlerp(set.points[k].pointA, set.points[k].pointB, 0.5);
            visit(ContactInfo{FromCp(point), FromCp(set.normal)});
        }
    }
}

namespace {

// Takes the smallest shape number and adds 1, so shapes 7 and 9 give 8, and shape 0 gives 1 rather
// than the static body's 0. The body needs at least one shape, which a body in contact has.
uint64_t BodyKey(cpBody* body) {
    if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) return 0;
    cpHashValue least = ~cpHashValue{0};
    cpBodyEachShape(
        body,
        [](cpBody*, cpShape* shape, void* data) {
            auto* lowest = static_cast<cpHashValue*>(data);
            *lowest = std::min(*lowest, shape->hashid);
        },
        &least);
    return 1 + static_cast<uint64_t>(least);
}

}  // namespace

// Only reads: the arbiters of the step just taken, their state and accumulated impulses, which
// the next step recomputes whatever is read here. A pair is in its first contact until the next
// step begins.
void CPSpace::KeepImpacts() {
    const cpArray* arbiters = core_->space->arbiters;
    for (int i = 0; i < arbiters->num; ++i) {
        auto* arbiter = static_cast<cpArbiter*>(arbiters->arr[i]);
        if (!cpArbiterIsFirstContact(arbiter)) continue;
        cpFloat normalImpulse = 0.0;
        cpVect point = cpvzero;
        const int count = arbiter->count;
        // Without contacts there is no mean point: the division by count below relies on this.
        if (count == 0) continue;
        for (int k = 0; k < count; ++k) {
            const struct cpContact& contact = arbiter->contacts[k];
            normalImpulse += contact.jnAcc;
            // r1 is measured from the first body's centre of gravity, p. Chipmunk moves bodies
            // before it finds contacts, so p still matches r1 after the step.
            point = cpvadd(point, cpvadd(arbiter->body_a->p, contact.r1));
        }
        // The threshold applies to the pair's sum: contacts of 3 and 4 pass a least impulse of 5.
        if (normalImpulse < static_cast<cpFloat>(leastReportedImpulse_)) continue;
        // Declares a and b in the collision handler's order, which may be the reverse of the
        // arbiter's own; types and body keys below both follow it.
        CP_ARBITER_GET_SHAPES(arbiter, a, b);
        Impact impact;
        impact.point = FromCp(cpvmult(point, 1.0 / count));
        impact.impulse = static_cast<float>(normalImpulse);
        impact.typeA = static_cast<int32_t>(cpShapeGetCollisionType(a));
        impact.typeB = static_cast<int32_t>(cpShapeGetCollisionType(b));
        impact.bodyA = BodyKey(cpShapeGetBody(a));
        impact.bodyB = BodyKey(cpShapeGetBody(b));
        impacts_.push_back(impact);
    }
}

// Counts pairs, not points: a box resting on two contacts counts once here but is visited twice by
// EachContact.
int32_t CPSpace::ContactPairCount() const { return static_cast<int32_t>(core_->space->arbiters->num); }

}  // namespace quorvale
