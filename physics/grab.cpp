/*
 * Ties a body to a hand that the caller moves. Take finds the body, builds the hand and the joint
 * and adds the joint to the space; MoveHand then gives the solver the hand's place and velocity,
 * and a callback in each step caps the body's speed. The grab shares ownership of the space and
 * the body, so both outlast the joint.
 */
#include "physics/grab.hpp"

#include <cmath>
#include <limits>

#include "physics/body.hpp"
#include "physics/detail/native.hpp"
#include "physics/space.hpp"

namespace quorvale {

// The hand and the joint. The joint leaves the space before either is released.
struct GrabNative {
    std::shared_ptr<SpaceCore> space;
    cpBody* hand = nullptr;
    cpConstraint* joint = nullptr;
    cpFloat fastest = 0.0;
    ~GrabNative() {
        if (joint) {
            // Chipmunk asserts when told to remove a constraint the space does not hold. Removal
            // also touches both bodies, so the hand is freed last.
            if (cpSpaceContainsConstraint(space->space, joint)) cpSpaceRemoveConstraint(space->space, joint);
            cpConstraintFree(joint);
        }
        if (hand) cpBodyFree(hand);
    }
};

namespace {

struct Deepest {
    cpShape* shape = nullptr;
    cpFloat distance = std::numeric_limits<cpFloat>::infinity();
};

// Shapes of dynamic bodies that contain the point (distance 0 or less); the level is static.
void Consider(cpShape* shape, cpVect, cpFloat distance, cpVect, void* data) {
    auto* deepest = static_cast<Deepest*>(data);
    if (cpBodyGetType(cpShapeGetBody(shape)) != CP_BODY_TYPE_DYNAMIC || distance > 0.0) return;
    // Distances are negative inside a shape: -8 replaces -3, and of two equal ones the first
    // stays.
    if (distance < deepest->distance) *deepest = {shape, distance};
}

// After the solver in every step: whatever pulled or pushed the held body, it leaves the step no
// faster than the hold allows.
void KeepHeldBodySlowEnough(cpConstraint* joint, cpSpace*) {
    const auto* native = static_cast<const GrabNative*>(cpConstraintGetUserData(joint));
    cpBody* body = cpConstraintGetBodyB(joint);
    const cpVect velocity = cpBodyGetVelocity(body);
    if (cpvlength(velocity) > native->fastest) cpBodySetVelocity(body, cpvclamp(velocity, native->fastest));
}

}  // namespace

std::unique_ptr<CPGrab> CPGrab::Take(CPSpace& space, CPVect point, const Settings& settings) {
    cpSpace* world = space.core_->space;
    Deepest deepest;
    cpSpacePointQuery(world, ToCp(point), 0.0, CP_SHAPE_FILTER_ALL, Consider, &deepest);
    if (deepest.shape == nullptr) return nullptr;
    cpBody* target = cpShapeGetBody(deepest.shape);
    auto* owner = static_cast<CPBody*>(cpBodyGetUserData(target));
    if (owner == nullptr) return nullptr;

    std::unique_ptr<CPGrab> grab(new CPGrab());
    grab->body_ = owner->shared_from_this();
    grab->native_ = std::make_unique<GrabNative>();
    GrabNative& n = *grab->native_;
    n.space = space.core_;
    n.hand = cpBodyNewKinematic();
    cpBodySetPosition(n.hand, ToCp(point));
    // Both anchors start at the same world point, so the joint has no error to close yet and the
    // body does not jump.
    n.joint = cpPivotJointNew2(n.hand, target, cpvzero, cpBodyWorldToLocal(target, ToCp(point)));
    // Scaled by mass so that light and heavy bodies follow alike: at 100 per unit of mass, a body
    // of mass 2 gets a limit of 200.
    cpConstraintSetMaxForce(n.joint, settings.forcePerMass * cpBodyGetMass(target));
    cpConstraintSetErrorBias(n.joint, settings.errorLeftPerSecond);
    n.fastest = settings.fastest;
    cpConstraintSetMaxBias(n.joint, settings.fastest);
    // KeepHeldBodySlowEnough reads its limit through this pointer, so it is set before the joint
    // joins the space.
    cpConstraintSetUserData(n.joint, &n);
    cpConstraintSetPostSolveFunc(n.joint, KeepHeldBodySlowEnough);
    cpSpaceAddConstraint(world, n.joint);
    return grab;
}

// Defaulted here, where GrabNative is complete. Members are destroyed in reverse order, so native_
// removes the joint before body_ lets go of the body.
CPGrab::~CPGrab() = default;

void CPGrab::MoveHand(CPVect point, CPVect velocity) {
    cpBodySetPosition(native_->hand, ToCp(point));
    // The hand is outside the space, so no step moves it by this velocity; the joint's solver uses
    // it to match the body's speed to the hand's.
    cpBodySetVelocity(native_->hand, cpvclamp(ToCp(velocity), native_->fastest));
}

bool CPGrab::Holds() const { return body_->InSpace(); }

CPVect CPGrab::HeldPoint() const {
    cpBody* target = BodyNative::Of(*body_);
    return FromCp(cpBodyLocalToWorld(target, cpPivotJointGetAnchorB(native_->joint)));
}

CPVect CPGrab::HandPosition() const { return FromCp(cpBodyGetPosition(native_->hand)); }

}  // namespace quorvale
