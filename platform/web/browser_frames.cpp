#include "platform/web/browser_frames.hpp"

#include <emscripten/html5.h>

#include "platform/detail/frame_steps.hpp"
#include "platform/web/page_canvas.hpp"

namespace quorvale {
namespace {

struct BrowserFrames {
    GameFrameFunction frame = nullptr;
    FrameSteps steps;
};

EM_BOOL OnAnimationFrame(double timeMs, void* data) {
    auto* loop = static_cast<BrowserFrames*>(data);
    const int32_t due = loop->steps.Due(timeMs);
    for (int32_t i = 0; i < due; ++i) loop->frame();
    // The browser shows the canvas as this callback leaves it: only the last frame is scaled in.
    ShowLatestFrameOnCanvas();
    return EM_TRUE;
}

}  // namespace

void RunBrowserFrames(GameFrameFunction frame) {
    static BrowserFrames loop;
    loop.frame = frame;
    emscripten_request_animation_frame_loop(&OnAnimationFrame, &loop);
}

}  // namespace quorvale
