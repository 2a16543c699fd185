// A scripted user for the pile scenes: the input a person gives while building a pile, as kit
// input events for one frame at a time. The left button is held with the pointer sweeping along
// the view over the places where the heap has room; squids are released with right clicks at places in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/level_segment.hpp"
#include "physics/vect.hpp"
#include "script/input_script.hpp"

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
        RainBalls,   // the left button held, the pointer sweeping the columns of the view that have
                     // room (all of them when none has)
        FillLevel,   // as RainBalls while enough columns have room and the rain still adds to the
                     // level, the button up otherwise; full once that has held for a while (the pile
                     // has settled)
        ClickSquids  // right clicks at the squid places in turn, the left button up
    };
    void Do(Doing doing) { doing_ = doing; }
    // The events of the next frame (applied before it reads the controls).
    const std::vector<ScriptEvent>& NextFrame(const Sight& sight);
    // FillLevel found no more room in the level once the pile had settled.
    bool LevelFull() const { return full_; }

    // A column of the view where a ball would fall: its window x and where the ball's centre first
    // touches the heap or the level (level y).
    struct Column {
        int32_t windowX = 0;
        float touchY = 0.0f;
    };
    // The columns of the view, left to right, that have something under them inside the level
    // (not a pit where balls leave it).
    static std::vector<Column> Columns(const Sight& sight);
    // True when a ball dropped in the column would leave the top of the heap there more than a
    // ball's diameter below the level's top.
    static bool HasRoom(const Column& column, float ballRadius);
    // The level counts as full while at most this share of its columns has room: where balls
    // roll out of the level, at its open sides, a heap never reaches the top.
    static constexpr float kRoomyShareWhenFull = 0.1f;
    // The level also counts as full once the rain no longer adds to it: its balls have not grown
    // by a fiftieth over this many frames (they roll out of the level as fast as they come).
    static constexpr int32_t kStallFrames = 300;
    // Frames in a row that the level counts as full before the hand stops.
    static constexpr int32_t kSettleFrames = 90;
    // Window points the pointer moves on along the columns after each ball: over two balls' width,
    // so that balls of consecutive frames fall apart.
    static constexpr int32_t kSweepStep = 74;

private:
    // Moves the pointer to the next of `columns` (those with room, or all) along the sweep.
    void Rain(const Sight& sight, const std::vector<Column>& columns);
    // Whether the rain has stopped adding to the balls in the level.
    bool Stalled(const Sight& sight);

    Doing doing_ = Doing::Nothing;
    bool leftHeld_ = false;
    bool full_ = false;
    int32_t framesWithoutRoom_ = 0;
    bool stalled_ = false;
    int32_t growthMark_ = 0;  // balls in the level when they last grew by a fiftieth
    int32_t framesSinceGrowth_ = 0;
    int32_t sweepX_ = 0;  // the window x from which the next ball's column is looked for
    int32_t frame_ = 0;
    int32_t clicks_ = 0;
    std::vector<ScriptEvent> events_;
};

}  // namespace quorvale::bench
