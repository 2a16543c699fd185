// CPBody: a rigid body. Infinite mass and moment make a static body.
#pragma once

#include <memory>

#include "physics/vect.hpp"

namespace quorvale {

struct SpaceCore;
struct BodyNative;

class CPBody : public std::enable_shared_from_this<CPBody> {
public:
    // Runs in each step instead of the library's own velocity integration.
    using VelocityFunction = void (*)(CPBody& body, CPVect gravity, float damping, float dt);

    static std::shared_ptr<CPBody> Create(float mass, float moment);
    ~CPBody();
    CPBody(const CPBody&) = delete;
    CPBody& operator=(const CPBody&) = delete;

    // Takes the body out of its space. The Chipmunk body itself is released with the last shape
    // or joint that refers to it, so nothing is ever left pointing at freed memory.
    void Free();
    // True until Free: a grab holds a body only while it is in the world.
    bool InSpace() const;

    void SetPosition(CPVect position);
    CPVect GetPosition() const;
    void SetVelocity(CPVect velocity);
    CPVect GetVelocity() const;
    float GetAngle() const;  // degrees
    void SetAngle(float degrees);
    // Stops the body turning (angular velocity 0).
    void StopTurning();
    CPVect GetRot() const;  // (cos, sin) of the angle
    float GetMoment() const;
    bool IsStatic() const;

    // An impulse j at offset r from the centre of gravity, both in world axes.
    void ApplyImpulse(CPVect j, CPVect r);
    void SetVelocityFunction(VelocityFunction function);
    void ResetForces();
    // The library's standard velocity integration with the given gravity.
    void UpdateVelocity(CPVect gravity, float damping, float dt);

private:
    CPBody() = default;
    friend class CPSpace;
    std::unique_ptr<BodyNative> native_;
    std::shared_ptr<SpaceCore> space_;
    VelocityFunction velocityFunction_ = nullptr;
    friend struct BodyNative;
};

}  // namespace quorvale
