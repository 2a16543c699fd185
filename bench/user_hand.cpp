/*
 * Turns what is known of the level before a frame into that frame's mouse events. NextFrame does
 * the work: for rain it asks Columns where a ball could land, keeps those that pass HasRoom, and
 * lets Rain move the pointer along them; when filling, Stalled and the share of roomy columns
 * decide whether the button stays down. The sweep position, the held button and the counters carry
 * over between calls, and calls are the only clock, so it must be called once a frame. The events
 * are returned by reference to a buffer that the next call clears.
 */
#include "bench/user_hand.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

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

std::vector<UserHand::Column> UserHand::Columns(const Sight& sight) {
    // Columns far enough from the view's and the level's sides that a ball dropped there is
    // clear of them.
    const float r = sight.ballRadius;
    // A negative scroll puts the level's left side inside the view, at window x -scroll.x. With a
    // scroll of -50 and a radius of 14 the first column is at 50 + 14 + 1 = 65.
    const int32_t first = static_cast<int32_t>(std::ceil(std::fmax(0.0f, -sight.scroll.x) + r + 1.0f));
    const int32_t last =
        static_cast<int32_t>(std::floor(std::fmin(sight.view.x, sight.level.x - sight.scroll.x) - r - 1.0f));
    std::vector<Column> columns;
    for (int32_t x = first; x <= last; x += kColumnStep) {
        const float touch = FirstTouchY(sight.scroll.x + static_cast<float>(x), r, sight.balls, sight.solids);
        if (touch <= sight.level.y) columns.push_back({x, touch});  // else a pit, or nothing at all
    }
    return columns;
}

// This comes down to touchY >= 3 * ballRadius: with a radius of 10, a centre stopping at 30 has
// room and one at 29 has none.
bool UserHand::HasRoom(const Column& column, float ballRadius) {
    const float heapTop = column.touchY - ballRadius;  // the top of a ball that landed there
    return heapTop >= 2.0f * ballRadius;
}

void UserHand::Rain(const Sight& sight, const std::vector<Column>& columns) {
    if (columns.empty()) return;
    auto next = std::find_if(columns.begin(), columns.end(), [this](const Column& c) { return c.windowX >= sweepX_; });
    // With columns from 20 to 1000 and the sweep at 1034, the overshoot is 1034 - 1000 - 4 = 30,
    // so the search starts again at 50 and finds column 52. The remainder keeps the overshoot
    // below one step when the columns have shrunk since the last call.
    if (next == columns.end()) {
        // Round again from the left, as far into the view as the step went past its end.
        sweepX_ = columns.front().windowX + std::max(0, sweepX_ - columns.back().windowX - kColumnStep) % kSweepStep;
        next = std::find_if(columns.begin(), columns.end(), [this](const Column& c) { return c.windowX >= sweepX_; });
        // The columns may span less than the overshoot; falling back to the first keeps the
        // iterator valid.
        if (next == columns.end()) next = columns.begin();
    }
    sweepX_ = next->windowX + kSweepStep;
    // Just inside the level's top, so that the ball falls into the level.
    const float top = sight.ballRadius + 1.0f - sight.scroll.y;
    const int32_t y = std::clamp(static_cast<int32_t>(std::ceil(top)), 0, static_cast<int32_t>(sight.view.y) - 1);
    events_.push_back(Event(ScriptEvent::Kind::MouseMove, next->windowX, y));
}

bool UserHand::Stalled(const Sight& sight) {
    const auto inLevel = std::count_if(sight.balls.begin(), sight.balls.end(), [&sight](CPVect p) {
        return p.x >= 0.0f && p.x <= sight.level.x && p.y >= 0.0f && p.y <= sight.level.y;
    });
    const int32_t balls = static_cast<int32_t>(inLevel);
    // Whole-number form of "grown by a fiftieth and at least one ball": a mark of 0 needs 1 ball,
    // a mark of 100 needs 103. The mark moves only here, so slow growth adds up against the old
    // mark.
    if (balls * 50 >= growthMark_ * 51 + 50) {
        growthMark_ = balls;
        framesSinceGrowth_ = 0;
    } else {
        ++framesSinceGrowth_;
    }
    stalled_ = stalled_ || framesSinceGrowth_ >= kStallFrames;
    return stalled_;
}

const std::vector<ScriptEvent>& UserHand::NextFrame(const Sight& sight) {
    events_.clear();
    bool wantLeft = false;
    if (doing_ == Doing::RainBalls || (doing_ == Doing::FillLevel && !full_)) {
        const std::vector<Column> columns = Columns(sight);
        std::vector<Column> roomy;
        std::copy_if(columns.begin(), columns.end(), std::back_inserter(roomy), [&sight](const Column& c) {
            return HasRoom(c, sight.ballRadius);
        });
        wantLeft = !columns.empty();
        if (doing_ == Doing::FillLevel) {
            // Stalled stands first so that its frame counter advances on each filling frame,
            // whatever the columns say.
            const bool fullNow = Stalled(sight) || static_cast<float>(roomy.size()) <=
                                                       kRoomyShareWhenFull * static_cast<float>(columns.size());
            framesWithoutRoom_ = fullNow ? framesWithoutRoom_ + 1 : 0;
            full_ = framesWithoutRoom_ >= kSettleFrames;
            wantLeft = !fullNow;
        }
        if (wantLeft) Rain(sight, roomy.empty() ? columns : roomy);
    }
    // Only a change of the button is sent, and after the pointer's move, so a press lands at the
    // new place.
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
