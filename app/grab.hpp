// The middle-button grab: press over a ball, a squid, a tentacle segment or a level object to take
// hold of it, move the pointer to carry it, release to let it go with the pointer's velocity. Over
// empty space or the level nothing is taken.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "physics/cp.hpp"
#include "physics/grab.hpp"

namespace quorvale {

class Grab {
public:
    // The grab's settings: a pull of up to 30 g (the world's gravity is 600 px/s²), closing 30 %
    // of the distance to the pointer per frame.
    static constexpr float kForcePerMass = 18000.0f;
    static constexpr float kErrorLeftPerSecond = 5.0e-10f;  // 0.7^60
    // The fastest a throw sends a body and the hand pulls one, in px/s: what the thinnest rock
    // still stops. That rock is a single tile side, a segment of radius 0, and a disc meets it
    // only in a sub-step that ends with the disc's centre less than its radius in front of it; a
    // disc that moves further than its radius in one sub-step can step over it unseen. A grab
    // moves balls, squids and tentacle segments, and the smallest of their discs decides: a
    // segment's 8 px per sub-step, 180 sub-steps a second, 1,440 px/s.
    static constexpr float kFastest =
        std::min({kDroppedBall.radius, kPlayerSquid.radius, kReleasedSquid.radius, kTentacleSegmentRadius}) *
        static_cast<float>(kSubStepsPerFrame) * 60.0f;
    // The pointer's velocity is its mean over this many frames.
    static constexpr std::size_t kVelocityFrames = 4;

    // Reads the middle button and the pointer before the world steps: takes hold, carries, lets go.
    void Follow();
    // Ends a grab whose body has left the world (removed by its object's pass).
    void LetGoOfRemovedBody();
    // Ends any grab at once, nothing thrown (restart, the end of the run).
    void Drop();
    // Drops the presses made while the world stood still, so they take nothing later.
    void DiscardPresses();

    bool Grabbing() const { return hold_ != nullptr; }
    const CPGrab* Hold() const { return hold_.get(); }
    // The pointer's velocity in the level, pixels per second, over the last frames (as it was,
    // however fast: the hand and the throw bound it).
    CPVect PointerVelocity() const;

private:
    void Remember(CPVect pointer);
    std::unique_ptr<CPGrab> hold_;
    std::array<CPVect, kVelocityFrames + 1> trail_{};  // the pointer in the last frames, newest last
    std::size_t trailLength_ = 0;
};

}  // namespace quorvale
