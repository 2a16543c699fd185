#include "physics/body.hpp"

#include <cmath>
#include <numbers>

#include "physics/detail/native.hpp"

namespace quorvale {

std::shared_ptr<CPBody> CPBody::Create(float mass, float moment) {
    std::shared_ptr<CPBody> body(new CPBody());
    body->native_ = std::make_unique<BodyNative>();
    // Chipmunk 7 has a body type for what infinite mass meant before: a static body.
    body->native_->body = std::isinf(mass) ? cpBodyNewStatic() : cpBodyNew(mass, moment);
    cpBodySetUserData(body->native_->body, body.get());
    return body;
}

CPBody::~CPBody() { Free(); }

void CPBody::Free() {
    if (!space_) return;
    cpSpaceRemoveBody(space_->space, native_->body);
    space_.reset();
}

bool CPBody::InSpace() const { return space_ != nullptr; }

void CPBody::SetPosition(CPVect position) {
    cpBodySetPosition(native_->body, ToCp(position));
    // A static body's shapes are only re-hashed on request; nothing in the game moves one.
}

CPVect CPBody::GetPosition() const { return FromCp(cpBodyGetPosition(native_->body)); }

void CPBody::SetVelocity(CPVect velocity) { cpBodySetVelocity(native_->body, ToCp(velocity)); }

CPVect CPBody::GetVelocity() const { return FromCp(cpBodyGetVelocity(native_->body)); }

float CPBody::GetAngle() const {
    return static_cast<float>(cpBodyGetAngle(native_->body) * (180.0 / std::numbers::pi));
}

void CPBody::SetAngle(float degrees) {
    cpBodySetAngle(native_->body, static_cast<cpFloat>(degrees) * (std::numbers::pi / 180.0));
}

void CPBody::StopTurning() { cpBodySetAngularVelocity(native_->body, 0.0); }

CPVect CPBody::GetRot() const { return FromCp(cpBodyGetRotation(native_->body)); }

float CPBody::GetMoment() const { return static_cast<float>(cpBodyGetMoment(native_->body)); }

bool CPBody::IsStatic() const { return cpBodyGetType(native_->body) == CP_BODY_TYPE_STATIC; }

// Chipmunk 7 takes the point of cpBodyApplyImpulseAtLocalPoint in body axes; the offset here is in
// world axes from the centre of gravity, so it goes through the world-point form.
void CPBody::ApplyImpulse(CPVect j, CPVect r) {
    cpBody* b = native_->body;
    cpVect centre = cpBodyLocalToWorld(b, cpBodyGetCenterOfGravity(b));
    cpBodyApplyImpulseAtWorldPoint(b, ToCp(j), cpvadd(centre, ToCp(r)));
}

void CPBody::SetVelocityFunction(VelocityFunction function) {
    velocityFunction_ = function;
    cpBodySetVelocityUpdateFunc(native_->body, function ? BodyNative::Integrate : cpBodyUpdateVelocity);
}

void CPBody::ResetForces() {
    cpBodySetForce(native_->body, cpvzero);
    cpBodySetTorque(native_->body, 0.0);
}

void CPBody::UpdateVelocity(CPVect gravity, float damping, float dt) {
    cpBodyUpdateVelocity(native_->body, ToCp(gravity), damping, dt);
}

void BodyNative::Integrate(cpBody* native, cpVect gravity, cpFloat damping, cpFloat dt) {
    auto* body = static_cast<CPBody*>(cpBodyGetUserData(native));
    body->velocityFunction_(*body, FromCp(gravity), static_cast<float>(damping), static_cast<float>(dt));
}

}  // namespace quorvale
