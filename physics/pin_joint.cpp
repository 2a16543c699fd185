#include "physics/pin_joint.hpp"

#include "physics/body.hpp"
#include "physics/detail/native.hpp"

namespace quorvale {

std::shared_ptr<CPPinJoint> CPPinJoint::Create(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                               CPVect anchorA, CPVect anchorB) {
    std::shared_ptr<CPPinJoint> joint(new CPPinJoint());
    joint->native_ = std::make_unique<JointNative>();
    joint->native_->joint = cpPinJointNew(BodyNative::Of(*a), BodyNative::Of(*b), ToCp(anchorA), ToCp(anchorB));
    joint->a_ = a;
    joint->b_ = b;
    return joint;
}

CPPinJoint::~CPPinJoint() { Free(); }

void CPPinJoint::Free() {
    if (!native_->joint) return;
    if (space_) {
        cpSpaceRemoveConstraint(space_->space, native_->joint);
        space_.reset();
    }
    cpConstraintFree(native_->joint);
    native_->joint = nullptr;
}

bool CPPinJoint::InSpace() const { return space_ != nullptr; }

void CPPinJoint::SetMaxForce(float force) { cpConstraintSetMaxForce(native_->joint, force); }

float CPPinJoint::GetDistance() const { return static_cast<float>(cpPinJointGetDist(native_->joint)); }

}  // namespace quorvale
