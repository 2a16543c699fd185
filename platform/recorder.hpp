// The GL-free kit for unit tests: every primitive is kept with its final screen geometry,
// colour, alpha and blend, and nothing is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/kit.hpp"
#include "script/input_script.hpp"

namespace quorvale {

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct DrawnPrimitive {
    enum class Kind { Image, Line, Oval, Glyph, Triangle };
    Kind kind = Kind::Image;
    // Image and glyph: the quad's corners in the order top-left, top-right, bottom-right,
    // bottom-left of the unrotated picture. Line: corners[0] start, corners[1] end (the anchor
    // and the transformed end point). Oval: corners of its (transformed) box, like an image.
    // Triangle: corners[0..2] its corners (corners[3] repeats the third).
    std::array<ScreenPoint, 4> corners{};
    int32_t red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    int32_t blend = 1;
    float lineWidth = 1.0f;
    int32_t imageId = -1;  // Image: the TImage id; Glyph: -1
    int32_t frame = 0;     // Image: frame number; Glyph: the character code; Line: 1 if the
                           // end point is plotted (DrawLine's drawLastPixel), else 0
};

// Opens a recording "window" of the given size with a virtual clock starting at `clockStart`,
// resetting draw state and input like OpenGraphicsWindow.
void OpenRecordingWindow(int32_t width, int32_t height, int32_t clockStart = 0);
// Everything drawn since the last Cls.
const std::vector<DrawnPrimitive>& RecordedPrimitives();
// Applies one input event at once, as if it came from the window.
void InjectInput(const ScriptEvent& event);
// Hands an event to the recording window's queue, where the next Flip collects it as a live
// window event (a key typed or the close button pressed during the frame).
void QueueWindowEvent(const ScriptEvent& event);
// Moves the virtual clock forward (a stall) without a sleep.
void AdvanceVirtualClock(int32_t milliseconds);

}  // namespace quorvale
