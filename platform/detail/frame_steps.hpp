// How many fixed 60 Hz game frames a browser animation frame runs, from the time that has passed:
// a 120 Hz or 144 Hz display runs the game at the same speed as a 60 Hz one, and after a long stall
// (a hidden tab, a slow frame) only a few frames are caught up, never the whole backlog.
// A pure value over the animation frames' timestamps, so tests drive it with any clock.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cmath>
#include <cstdint>

namespace quorvale {

class FrameSteps {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    // A display's frames are not exactly regular: a frame this early still counts as due, and the
    // remainder carries (below zero too), so the rate over time stays exactly 60 per second.
    static constexpr double kEarlyMs = 2.0;
    // At most this many game frames for one animation frame; beyond it the backlog is dropped.
    static constexpr int32_t kMostFrames = 4;

    // The game frames due at `timeMs`; the first call runs one.
    int32_t Due(double timeMs) {
        if (!started_) {
            started_ = true;
            last_ = timeMs;
            return 1;
        }
        const double elapsed = timeMs - last_;
        last_ = timeMs;
        if (elapsed > 0.0) owed_ += elapsed;
        const auto due = static_cast<int32_t>(std::floor((owed_ + kEarlyMs) / kFrameMs));
        if (due > kMostFrames) {
            owed_ = 0.0;
            return kMostFrames;
        }
        owed_ -= static_cast<double>(due) * kFrameMs;
        return due;
    }

private:
    bool started_ = false;
    double last_ = 0.0;
    double owed_ = 0.0;  // ms of game time not yet run
};

}  // namespace quorvale
