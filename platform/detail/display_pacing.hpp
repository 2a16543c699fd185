// Game frames on a display of another refresh rate, with vsync: the game advances one frame per
// 1/60 s whatever the display does, and each game frame stays on screen from the first refresh at
// or after its due time until the next frame's. At 144 Hz that is 3, 2, 3, 2, 2, ... refreshes a
// frame, 144 in every 60 frames; at 50 Hz one frame in six is never shown.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

namespace quorvale {

struct DisplayPacer {
    int64_t displayHertz = 0;  // 0: no display pacing
    int64_t gameHertz = 60;
    int64_t frames = 0;     // game frames paced so far
    int64_t refreshes = 0;  // refreshes handed out so far

    int32_t start = 0;  // the clock when pacing started (or restarted after a stall)
    int64_t startFrame = 0;

    void Start(int32_t display, int32_t game, int32_t clockNow) {
        displayHertz = display > 0 ? display : 0;
        gameHertz = game > 0 ? game : 60;
        frames = 0;
        refreshes = 0;
        start = clockNow;
        startFrame = 0;
    }
    bool Active() const { return displayHertz > 0; }

    // How many refreshes the next game frame is shown for (0: it is skipped).
    int32_t NextFrame() {
        ++frames;
        // The first refresh at or after frame `frames` is due: ceil(frames * display / game).
        const int64_t until = (frames * displayHertz + gameHertz - 1) / gameHertz;
        const auto count = static_cast<int32_t>(until - refreshes);
        refreshes = until;
        return count;
    }

    // How long to wait after the frame's refreshes so that the game never runs ahead of its own
    // rate (a display whose swaps do not wait, or runs fast). A stall of more than a quarter of a
    // second is not made up: pacing restarts from now.
    int32_t WaitAfterFrame(int32_t clockNow) {
        const int64_t due = (frames - startFrame) * 1000 / gameHertz;
        const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(clockNow) - static_cast<uint32_t>(start));
        if (elapsed - due > 250) {
            start = clockNow;
            startFrame = frames;
            return 0;
        }
        return due > elapsed ? static_cast<int32_t>(due - elapsed) : 0;
    }

    // Whole milliseconds from refresh `index` - 1 to refresh `index` (1-based), so that a virtual
    // clock advanced by them reads exactly index * 1000 / display (rounded down) after each.
    int32_t RefreshMillis(int64_t index) const {
        if (displayHertz <= 0) return 0;
        return static_cast<int32_t>(index * 1000 / displayHertz - (index - 1) * 1000 / displayHertz);
    }
};

}  // namespace quorvale
