#include "bench/user_hand.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "bench/heap_top.hpp"

namespace quorvale::bench {
namespace {

struct WindowPoint {
    int32_t x, y;
};

// Window points between the columns the hand weighs: a quarter of a ball or so.
constexpr int32_t kColumnStep = 4;
// Where squids are released: a grid over the upper view, one click every few frames.
constexpr std::array<WindowPoint, 12> kSquidPlaces{{{150, 60},
                                                    {400, 60},
                                                    {650, 60},
                                                    {900, 60},
                                                    {275, 150},
                                                    {525, 150},
                                                    {775, 150},
                                                    {150, 240},
                                                    {400, 240},
                                                    {650, 240},
                                                    {900, 240},
                                                    {525, 330}}};
constexpr int32_t kFramesBetweenClicks = 4;

ScriptEvent Event(ScriptEvent::Kind kind, int32_t a, int32_t b = 0) {
    ScriptEvent e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    return e;
}

}  // namespace

std::optional<UserHand::Column> UserHand::LowestColumn(const Sight& sight) {
    // Columns far enough from the view's and the level's sides that a ball dropped there is
    // clear of them.
    const float r = sight.ballRadius;
    const int32_t first = static_cast<int32_t>(std::ceil(std::fmax(0.0f, -sight.scroll.x) + r + 1.0f));
    const int32_t last =
        static_cast<int32_t>(std::floor(std::fmin(sight.view.x, sight.level.x - sight.scroll.x) - r - 1.0f));
    std::optional<Column> lowest;
    for (int32_t x = first; x <= last; x += kColumnStep) {
        const float touch = FirstTouchY(sight.scroll.x + static_cast<float>(x), r, sight.balls, sight.solids);
        if (touch > sight.level.y) continue;  // nothing under it in the level (a pit, or infinity)
        if (!lowest || touch > lowest->touchY) lowest = Column{x, touch};
    }
    return lowest;
}

bool UserHand::HasRoom(const Column& column, float ballRadius) {
    const float heapTop = column.touchY - ballRadius;  // the top of a ball that landed there
    return heapTop >= 2.0f * ballRadius;
}

// The left button held with the pointer over the lowest column, just inside the level's top.
void UserHand::Rain(const Sight& sight) {
    const std::optional<Column> column = LowestColumn(sight);
    if (column) {
        const float top = sight.ballRadius + 1.0f - sight.scroll.y;
        const int32_t y = std::clamp(static_cast<int32_t>(std::ceil(top)), 0, static_cast<int32_t>(sight.view.y) - 1);
        events_.push_back(Event(ScriptEvent::Kind::MouseMove, column->windowX, y));
    }
}

const std::vector<ScriptEvent>& UserHand::NextFrame(const Sight& sight) {
    events_.clear();
    bool wantLeft = doing_ == Doing::RainBalls;
    if (doing_ == Doing::FillLevel && !full_) {
        const std::optional<Column> column = LowestColumn(sight);
        const bool room = column && HasRoom(*column, sight.ballRadius);
        framesWithoutRoom_ = room ? 0 : framesWithoutRoom_ + 1;
        full_ = framesWithoutRoom_ >= kSettleFrames;
        wantLeft = room;
    }
    if (wantLeft) Rain(sight);
    if (wantLeft != leftHeld_) {
        events_.push_back(Event(wantLeft ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::MouseUp, 1));
        leftHeld_ = wantLeft;
    }
    if (doing_ == Doing::ClickSquids && frame_ % kFramesBetweenClicks == 0) {
        const WindowPoint p = kSquidPlaces[static_cast<size_t>(clicks_++) % kSquidPlaces.size()];
        events_.push_back(Event(ScriptEvent::Kind::MouseMove, p.x, p.y));
        events_.push_back(Event(ScriptEvent::Kind::MouseDown, 2));
        events_.push_back(Event(ScriptEvent::Kind::MouseUp, 2));
    }
    ++frame_;
    return events_;
}

}  // namespace quorvale::bench
