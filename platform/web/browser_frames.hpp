// The browser build's frame loop: the browser calls the page's animation frames, and each runs as
// many fixed-step game frames as the time that has passed asks for (frame_steps.hpp). Never a
// blocking loop: the call returns at once and the frames follow.
#pragma once

namespace quorvale {

using GameFrameFunction = void (*)();

// Starts calling `frame` from the page's animation frames, for as long as the page lives.
void RunBrowserFrames(GameFrameFunction frame);

}  // namespace quorvale
