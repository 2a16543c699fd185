#include "bench/user_hand.hpp"

#include <array>

namespace quorvale::bench {
namespace {

struct WindowPoint {
    int32_t x, y;
};

// Where the pointer rains: three places along the top of the view, a few seconds at each,
// as someone filling the level would move the mouse.
constexpr std::array<WindowPoint, 3> kRainPlaces{{{200, 80}, {500, 100}, {800, 80}}};
constexpr int32_t kFramesAtARainPlace = 90;
// Where squids are released: a grid over the upper view, one click every few frames.
constexpr std::array<WindowPoint, 12> kSquidPlaces{{{150, 60},  {400, 60},  {650, 60},  {900, 60},
                                                    {275, 150}, {525, 150}, {775, 150}, {150, 240},
                                                    {400, 240}, {650, 240}, {900, 240}, {525, 330}}};
constexpr int32_t kFramesBetweenClicks = 4;

ScriptEvent Event(ScriptEvent::Kind kind, int32_t a, int32_t b = 0) {
    ScriptEvent e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    return e;
}

}  // namespace

const std::vector<ScriptEvent>& UserHand::NextFrame() {
    events_.clear();
    const bool wantLeft = doing_ == Doing::RainBalls;
    if (wantLeft) {
        const WindowPoint p = kRainPlaces[static_cast<size_t>(frame_ / kFramesAtARainPlace) % kRainPlaces.size()];
        events_.push_back(Event(ScriptEvent::Kind::MouseMove, p.x, p.y));
    }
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
