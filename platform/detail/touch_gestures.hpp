// Touch screens as a mouse: one finger is the left button held where the finger is; a short tap
// of two fingers is a right click between them. Fed with the fingers down after each touch event
// (in window pixels), it answers the kit's mouse events. A pure value, so tests drive it directly.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <vector>

#include "script/input_script.hpp"

namespace quorvale {

struct TouchPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class TouchGestures {
public:
    // Two fingers that stay down longer than this are no tap (a pinch, a rest): no click.
    static constexpr double kTapMs = 350.0;

    // `down`: every finger on the screen after the event; `timeMs`: when it happened.
    void Update(const std::vector<TouchPoint>& down, double timeMs, std::vector<ScriptEvent>& out) {
        switch (mode_) {
            case Mode::Idle:
                if (down.size() == 1) {
                    StartHold(down[0], out);
                } else if (down.size() == 2) {
                    StartTap(down, timeMs);
                } else if (down.size() > 2) {
                    mode_ = Mode::Ignoring;
                }
                return;
            case Mode::Holding:
                if (down.size() == 1) {
                    Emit(out, ScriptEvent::Kind::MouseMove, down[0].x, down[0].y);
                    return;
                }
                Emit(out, ScriptEvent::Kind::MouseUp, 1);
                if (down.empty()) {
                    mode_ = Mode::Idle;
                } else if (down.size() == 2) {
                    StartTap(down, timeMs);
                } else {
                    mode_ = Mode::Ignoring;
                }
                return;
            case Mode::Tapping:
                if (down.size() == 2) {
                    tapAt_ = Middle(down);
                    return;
                }
                if (down.size() < 2 && timeMs - tapStart_ <= kTapMs) {
                    Emit(out, ScriptEvent::Kind::MouseMove, tapAt_.x, tapAt_.y);
                    Emit(out, ScriptEvent::Kind::MouseDown, 2);
                    Emit(out, ScriptEvent::Kind::MouseUp, 2);
                }
                mode_ = down.empty() ? Mode::Idle : Mode::Ignoring;
                return;
            case Mode::Ignoring:
                // Until every finger is lifted: what is left of a gesture starts nothing.
                if (down.empty()) mode_ = Mode::Idle;
                return;
        }
    }

private:
    enum class Mode { Idle, Holding, Tapping, Ignoring };

    static TouchPoint Middle(const std::vector<TouchPoint>& two) {
        return TouchPoint{(two[0].x + two[1].x) / 2, (two[0].y + two[1].y) / 2};
    }
    static void Emit(std::vector<ScriptEvent>& out, ScriptEvent::Kind kind, int32_t a, int32_t b = 0) {
        ScriptEvent event;
        event.kind = kind;
        event.a = a;
        event.b = b;
        out.push_back(event);
    }
    void StartHold(TouchPoint at, std::vector<ScriptEvent>& out) {
        mode_ = Mode::Holding;
        Emit(out, ScriptEvent::Kind::MouseMove, at.x, at.y);
        Emit(out, ScriptEvent::Kind::MouseDown, 1);
    }
    void StartTap(const std::vector<TouchPoint>& two, double timeMs) {
        mode_ = Mode::Tapping;
        tapStart_ = timeMs;
        tapAt_ = Middle(two);
    }

    Mode mode_ = Mode::Idle;
    double tapStart_ = 0.0;
    TouchPoint tapAt_;
};

}  // namespace quorvale
