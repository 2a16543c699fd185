// A scripted user for the pile scenes: the input a person gives while building a pile, as kit
// input events for one frame at a time. The left button is held with the pointer moved between
// a few places of the view in turn; squids are released with right clicks at places in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/run_options.hpp"

namespace quorvale::bench {

class UserHand {
public:
    // What the hand does from now on.
    enum class Doing {
        Nothing,     // both buttons up
        RainBalls,   // the left button held, the pointer visiting the rain places in turn
        ClickSquids  // right clicks at the squid places in turn, the left button up
    };
    void Do(Doing doing) { doing_ = doing; }
    // The events of the next frame (applied before it reads the controls).
    const std::vector<ScriptEvent>& NextFrame();

private:
    Doing doing_ = Doing::Nothing;
    bool leftHeld_ = false;
    int32_t frame_ = 0;
    int32_t clicks_ = 0;
    std::vector<ScriptEvent> events_;
};

}  // namespace quorvale::bench
