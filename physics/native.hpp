// Private to physics/: the Chipmunk side of the wrapper types. Nothing outside physics/ includes
// this header (it pulls in Chipmunk).
#pragma once

#include <chipmunk/chipmunk.h>

#include "physics/vect.hpp"

namespace quorvale {

inline cpVect ToCp(CPVect v) { return cpv(v.x, v.y); }
inline CPVect FromCp(cpVect v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

}  // namespace quorvale

namespace quorvale {

// The Chipmunk objects behind the wrapper types, each released with its owner.
struct SpaceCore {
    cpSpace* space = nullptr;
    ~SpaceCore() { cpSpaceFree(space); }
};

struct BodyNative {
    cpBody* body = nullptr;
    ~BodyNative() { cpBodyFree(body); }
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
    ~JointNative() {
        if (joint) cpConstraintFree(joint);
    }
};

}  // namespace quorvale
