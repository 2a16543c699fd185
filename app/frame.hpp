// The program's frame: every run (the window, headless, a replay and its seeks, --share, the page)
// plays its frames through RunOneFrame, which alone decides whether the run has ended. Ending is a
// value it answers, never an unwinding: the caller ends the run in order (its outputs, CloseGame).
#pragma once

#include <cstdint>

namespace quorvale {

// What a run that ended says about it (the exit statuses of program.hpp).
struct FrameResult {
    bool ended = false;  // the player quit (Esc, the pad's Back twice) or the window was closed
    int status = 0;      // with `ended`: the exit status the run ends with
};

// Plays one frame and what follows it (the run's hashes, settings that changed), and counts it in
// `framesCompleted`. A quit ends the frame where it is read, uncounted and unpresented; a close
// request (the window's button, or a scripted close of this frame) lets the frame finish and ends
// the run after it.
[[nodiscard]] FrameResult RunOneFrame(int32_t& framesCompleted);
// Between frames that do not run (a replay held paused or at its end): whether a close request
// ends the run there.
[[nodiscard]] FrameResult CloseEndsTheRun();

}  // namespace quorvale
