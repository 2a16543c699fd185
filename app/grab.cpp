#include "app/grab.hpp"

#include <cmath>

#include "app/controls.hpp"
#include "app/game.hpp"
#include "app/sound.hpp"
#include "maths/exact_maths.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr int32_t kGrabButton = 3;
constexpr float kFramesPerSecond = 60.0f;

// `v`, or where it is faster than `fastest`, that speed in the same direction.
CPVect AtMost(CPVect v, float fastest) {
    const float speed = maths::Hypot(v.x, v.y);
    return speed > fastest ? v.Mult(fastest / speed) : v;
}

}  // namespace

void Grab::Remember(CPVect pointer) {
    if (trailLength_ == trail_.size()) {
        for (std::size_t i = 1; i < trail_.size(); ++i) trail_[i - 1] = trail_[i];
        --trailLength_;
    }
    trail_[trailLength_++] = pointer;
}

CPVect Grab::PointerVelocity() const {
    if (trailLength_ < 2) return ZeroVect;
    const float frames = static_cast<float>(trailLength_ - 1);
    return trail_[trailLength_ - 1].Sub(trail_[0]).Mult(kFramesPerSecond / frames);
}

// A press takes hold only if the button is still down; a grab ends on the first frame the button
// is up. The hand moves with the pointer at the pointer's own velocity.
void Grab::Follow() {
    const CPVect pointer = PointerInLevel();
    const bool pressed = MouseClicked(kGrabButton) > 0;
    const bool held = MouseHeld(kGrabButton) != 0;
    if (hold_) Remember(pointer);
    if (hold_ && !held) {
        hold_->Body()->SetVelocity(AtMost(PointerVelocity(), kFastest));
        CueSound(Sound::Tick, pointer);
        Drop();
    }
    if (!hold_ && pressed && held) {
        hold_ = CPGrab::Take(TheWorld(), pointer, {kForcePerMass, kErrorLeftPerSecond, kFastest});
        if (hold_) {
            Remember(pointer);
            CueSound(Sound::Tick, pointer);
        }
    }
    if (hold_) hold_->MoveHand(pointer, PointerVelocity());
}

void Grab::LetGoOfRemovedBody() {
    if (hold_ && !hold_->Holds()) Drop();
}

void Grab::Drop() {
    hold_.reset();
    trailLength_ = 0;
}

void Grab::DiscardPresses() { MouseClicked(kGrabButton); }

}  // namespace quorvale
