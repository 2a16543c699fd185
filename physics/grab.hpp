// CPGrab: a soft hold on one dynamic body, the way physics testbeds grab with the mouse. A
// kinematic "hand" body, kept out of the space and put at the pointer every frame, is tied to the
// grabbed point by a pivot joint whose force is bounded by the body's mass and which closes only
// part of its error per step: the body follows the pointer, swings, and can be held back by what
// it runs into.
#pragma once

#include <memory>

#include "physics/vect.hpp"

namespace quorvale {

class CPBody;
class CPSpace;
struct GrabNative;

class CPGrab {
public:
    struct Settings {
        float forcePerMass = 0.0f;        // the joint's largest force: this times the body's mass
        float errorLeftPerSecond = 0.0f;  // fraction of the distance to the hand left after a second
        // The fastest the hold moves the body: the hand's velocity and the joint's correction are
        // bounded by it, and so is the body's own velocity after every step while it is held.
        float fastest = 0.0f;
    };

    // Takes hold of the dynamic body whose shape lies under `point` (the deepest one where shapes
    // overlap), at that point; nullptr over empty space or static shapes.
    static std::unique_ptr<CPGrab> Take(CPSpace& space, CPVect point, const Settings& settings);
    // Takes the joint out of the space.
    ~CPGrab();
    CPGrab(const CPGrab&) = delete;
    CPGrab& operator=(const CPGrab&) = delete;

    // Puts the hand at `point`, moving at `velocity` (both in the world) or, where that is faster
    // than the hold's fastest, at that speed in the same direction.
    void MoveHand(CPVect point, CPVect velocity);
    // False once the grabbed body has been taken out of the space.
    bool Holds() const;
    // Where the grabbed point of the body is now, in the world.
    CPVect HeldPoint() const;
    CPVect HandPosition() const;
    const std::shared_ptr<CPBody>& Body() const { return body_; }

private:
    CPGrab() = default;
    std::shared_ptr<CPBody> body_;  // kept alive while the joint refers to it
    std::unique_ptr<GrabNative> native_;
};

}  // namespace quorvale
