// A scripted user for the pile scenes: the input a person gives while building a pile, as kit
// input events for one frame at a time. The left button is held with the pointer moved between
// a few places of the view in turn, skipping those where the heap below has reached the top of
// the level (then going to spare places along the top of the view), and let go when no place has
// room; squids are released with right clicks at places
// in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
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
    // Whether the level has room below a place of the view (window pixels); every place has
    // until this is given.
    void JudgeRoomWith(std::function<bool(int32_t x, int32_t y)> hasRoom) { hasRoom_ = std::move(hasRoom); }
    // False once raining has found no place with room for a second (a ball thrown up may rest for
    // a frame at the top of its flight).
    bool RoomLeft() const { return framesWithoutRoom_ < kFramesToJudgeFull; }
    // The events of the next frame (applied before it reads the controls).
    const std::vector<ScriptEvent>& NextFrame();

private:
    Doing doing_ = Doing::Nothing;
    bool leftHeld_ = false;
    int32_t frame_ = 0;
    int32_t clicks_ = 0;
    std::vector<ScriptEvent> events_;
    std::function<bool(int32_t, int32_t)> hasRoom_;
    static constexpr int32_t kFramesToJudgeFull = 60;
    int32_t framesWithoutRoom_ = 0;
};

}  // namespace quorvale::bench
