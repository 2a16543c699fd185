// The Chipmunk side of the wrapper types: conversions and the native objects behind them.
#pragma once

// Private to physics/: every header in physics/detail/ carries this guard, which only the physics
// target satisfies, so Chipmunk and the wrappers' native handles never reach game code. Game code
// includes physics/cp.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PHYSICS_INTERNALS
#error "physics/detail/ is private to the physics wrapper: include physics/cp.hpp"
#endif

#include <chipmunk/chipmunk.h>

#include <memory>

#include "physics/body.hpp"
#include "physics/vect.hpp"

namespace quorvale {

inline cpVect ToCp(CPVect v) { return cpv(v.x, v.y); }
inline CPVect FromCp(cpVect v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// The Chipmunk objects behind the wrapper types, each released with its owner.
struct SpaceCore {
    cpSpace* space = nullptr;
    ~SpaceCore() { cpSpaceFree(space); }
};

struct BodyNative {
    cpBody* body = nullptr;
    ~BodyNative() { cpBodyFree(body); }
    // The Chipmunk body behind a wrapper, for the shapes and joints fixed to it.
    static cpBody* Of(const CPBody& wrapper) { return wrapper.native_->body; }
    // Chipmunk calls this in place of its own integration for bodies given a velocity function.
    static void Integrate(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);
};

struct ShapeNative {
    cpShape* shape = nullptr;
    ~ShapeNative() {
        if (shape) cpShapeFree(shape);
    }
};

struct JointNative {
    cpConstraint* joint = nullptr;
    cpFloat longestStretch = INFINITY;  // see CPPinJoint::SetLongestStretch
    // Takes the joint out of the space that holds it, if any, and frees it (every joint kind).
    void Free(std::shared_ptr<SpaceCore>& space) {
        if (!joint) return;
        if (space) {
            cpSpaceRemoveConstraint(space->space, joint);
            space.reset();
        }
        cpConstraintFree(joint);
        joint = nullptr;
    }
    ~JointNative() {
        if (joint) cpConstraintFree(joint);
    }
};

}  // namespace quorvale
