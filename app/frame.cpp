/*
 * Plays one sandbox frame, then does the bookkeeping and looks for a close request.
 */
#include "app/frame.hpp"

#include "app/program.hpp"
#include "app/remembered_settings.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "platform/kit.hpp"

namespace quorvale {

FrameResult RunOneFrame(int32_t& framesCompleted) {
    if (SandboxFrame() == QuitAsked::Yes) return {true, kExitDone};
    // Incremented first, so the first completed frame is reported as 1.
    RunFrameDone(++framesCompleted);
    RememberChangedSettings();
    return CloseEndsTheRun();
}

FrameResult CloseEndsTheRun() {
    if (CloseRequested() != 0) return {true, kExitDone};
    return {};
}

}  // namespace quorvale
