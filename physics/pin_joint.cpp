/*
 * Wraps a Chipmunk distance joint and shares ownership of both bodies, so neither goes away while
 * the joint refers to it. Create only builds the joint; no step acts on it until a space takes it.
 * A stretch bound adds a post-solve callback, which finds its limit through the joint's user data
 * and corrects body B directly. After Free the native joint is null, so its values must no longer
 * be read or set.
 */
#include "physics/pin_joint.hpp"

#include "physics/body.hpp"
#include "physics/detail/native.hpp"

namespace quorvale {

namespace {

// Runs after the solver in every step (Chipmunk's constraint post-solve), when the step's
// velocities are final and before the next step moves anything.
void KeepWithinLongestStretch(cpConstraint* joint, cpSpace*) {
    const auto* native = static_cast<const JointNative*>(cpConstraintGetUserData(joint));
    cpBody* a = cpConstraintGetBodyA(joint);
    cpBody* b = cpConstraintGetBodyB(joint);
    const cpVect anchorA = cpBodyLocalToWorld(a, cpPinJointGetAnchorA(joint));
    const cpVect anchorB = cpBodyLocalToWorld(b, cpPinJointGetAnchorB(joint));
    const cpVect apart = cpvsub(anchorB, anchorA);
    const cpFloat distance = cpvlength(apart);
    // With a rest distance of 10 and a longest stretch of 2, anchors 15 apart give an excess of 3;
    // moving B in by 3 leaves them 12 apart.
    const cpFloat excess = distance - cpPinJointGetDist(joint) - native->longestStretch;
    if (!(excess > 0.0)) return;
    const cpVect outwards = cpvmult(apart, 1.0 / distance);
    cpBodySetPosition(b, cpvsub(cpBodyGetPosition(b), cpvmult(outwards, excess)));
    const cpFloat separating =
        cpvdot(cpvsub(cpBodyGetVelocityAtWorldPoint(b, anchorB), cpBodyGetVelocityAtWorldPoint(a, anchorA)), outwards);
    // A negative value means the anchors are already closing, and that motion is kept.
    if (separating > 0.0) cpBodySetVelocity(b, cpvsub(cpBodyGetVelocity(b), cpvmult(outwards, separating)));
}

}  // namespace

std::shared_ptr<CPPinJoint> CPPinJoint::Create(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                               CPVect anchorA, CPVect anchorB) {
    std::shared_ptr<CPPinJoint> joint(new CPPinJoint());
    joint->native_ = std::make_unique<JointNative>();
    joint->native_->joint = cpPinJointNew(BodyNative::Of(*a), BodyNative::Of(*b), ToCp(anchorA), ToCp(anchorB));
    joint->a_ = a;
    joint->b_ = b;
    return joint;
}

// Free has to run here, while space_ is still held: the native record's own destructor frees the
// joint without taking it out of the space.
CPPinJoint::~CPPinJoint() { Free(); }

void CPPinJoint::Free() { native_->Free(space_); }

void CPPinJoint::SetMaxForce(float force) { cpConstraintSetMaxForce(native_->joint, force); }

void CPPinJoint::SetLongestStretch(float stretch) {
    native_->longestStretch = stretch;
    // The callback gets only the Chipmunk joint, so the record travels as user data; it lives on
    // the heap and keeps its address as long as this wrapper.
    cpConstraintSetUserData(native_->joint, native_.get());
    cpConstraintSetPostSolveFunc(native_->joint, KeepWithinLongestStretch);
}

float CPPinJoint::GetDistance() const { return static_cast<float>(cpPinJointGetDist(native_->joint)); }

float CPPinJoint::Stretch() const {
    cpConstraint* joint = native_->joint;
    const cpVect a = cpBodyLocalToWorld(cpConstraintGetBodyA(joint), cpPinJointGetAnchorA(joint));
    const cpVect b = cpBodyLocalToWorld(cpConstraintGetBodyB(joint), cpPinJointGetAnchorB(joint));
    return static_cast<float>(cpvdist(a, b) - cpPinJointGetDist(joint));
}

}  // namespace quorvale
