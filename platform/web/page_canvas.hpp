// The canvas shows only what the browser displays: the frames of one animation frame are each
// drawn (the game needs them), but only the latest is scaled into the canvas, when the animation
// frame ends; frames run outside one (a test's step, advance's slices) are shown by the next.
#pragma once

namespace quorvale {

// Scales the latest presented frame into the canvas, unless it is there already.
void ShowLatestFrameOnCanvas();

}  // namespace quorvale
