// A scripted user for the pile scenes: the input a person gives while building a pile, as kit
// input events for one frame at a time. The left button is held with the pointer over the lowest
// part of the heap in view; squids are released with right clicks at places in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/level_segment.hpp"
#include "physics/vect.hpp"
#include "platform/run_options.hpp"

namespace quorvale::bench {

// What the hand sees before a frame: where the view is and what lies under it.
struct Sight {
    CPVect scroll;  // the view's top-left corner in the level
    CPVect view;    // the view's size, in window points (one point a level pixel)
    CPVect level;   // the level's size; its top is y = 0
    float ballRadius = 0.0f;
    const std::vector<CPVect>& balls;         // the centres of the balls in the world
    const std::vector<LevelSegment>& solids;  // the level's outline
};

class UserHand {
public:
    // What the hand does from now on.
    enum class Doing {
        Nothing,     // both buttons up
        RainBalls,   // the left button held, the pointer over the lowest column of the heap in view
        FillLevel,   // as RainBalls while a column has room, the button up while it has none; full
                     // once no column has had room for a while (the pile has settled)
        ClickSquids  // right clicks at the squid places in turn, the left button up
    };
    void Do(Doing doing) { doing_ = doing; }
    // The events of the next frame (applied before it reads the controls).
    const std::vector<ScriptEvent>& NextFrame(const Sight& sight);
    // FillLevel found no room in the level, the pile settled.
    bool LevelFull() const { return full_; }

    // A column of the view where a ball would fall: its window x and where the ball's centre first
    // touches the heap or the level (level y).
    struct Column {
        int32_t windowX = 0;
        float touchY = 0.0f;
    };
    // The column of the view whose heap is lowest (the leftmost of equals); none when no column
    // has anything under it inside the level.
    static std::optional<Column> LowestColumn(const Sight& sight);
    // True when a ball dropped in the column would leave the top of the heap there more than a
    // ball's diameter below the level's top.
    static bool HasRoom(const Column& column, float ballRadius);
    // Frames in a row without room before the level is full.
    static constexpr int32_t kSettleFrames = 90;

private:
    void Rain(const Sight& sight);

    Doing doing_ = Doing::Nothing;
    bool leftHeld_ = false;
    bool full_ = false;
    int32_t framesWithoutRoom_ = 0;
    int32_t frame_ = 0;
    int32_t clicks_ = 0;
    std::vector<ScriptEvent> events_;
};

}  // namespace quorvale::bench
