/*
 * Wraps a Chipmunk pivot joint and shares ownership of its two bodies, which must outlive it. The
 * joint does nothing until a space takes it, and Gap must not be called after Free, which leaves
 * the native joint null.
 */
#include "physics/pivot_joint.hpp"

#include "physics/body.hpp"
#include "physics/detail/native.hpp"

namespace quorvale {

std::shared_ptr<CPPivotJoint> CPPivotJoint::Create(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                                   CPVect pivot) {
    std::shared_ptr<CPPivotJoint> joint(new CPPivotJoint());
    joint->native_ = std::make_unique<JointNative>();
    // Chipmunk turns the one world point into an anchor on each body, so both bodies must be in
    // place beforehand.
    joint->native_->joint = cpPivotJointNew(BodyNative::Of(*a), BodyNative::Of(*b), ToCp(pivot));
    joint->a_ = a;
    joint->b_ = b;
    return joint;
}

CPPivotJoint::~CPPivotJoint() { Free(); }

void CPPivotJoint::Free() { native_->Free(space_); }

float CPPivotJoint::Gap() const {
    cpConstraint* joint = native_->joint;
    const cpVect a = cpBodyLocalToWorld(cpConstraintGetBodyA(joint), cpPivotJointGetAnchorA(joint));
    const cpVect b = cpBodyLocalToWorld(cpConstraintGetBodyB(joint), cpPivotJointGetAnchorB(joint));
    return static_cast<float>(cpvdist(a, b));
}

}  // namespace quorvale
