// The page's canvas without WebGL: the CPU renderer's frame put on a 2D context, and what the
// browser's WebGL is, for choosing between the two renderers.
#pragma once

#include <cstdint>

#include "platform/detail/letterbox.hpp"

namespace quorvale {

// What WebGL 2 the browser gives, asked once of a canvas of its own (the page's canvas keeps
// whichever context it is given first): none, a software rasteriser (its renderer string names
// SwiftShader, llvmpipe or softpipe) or another.
enum class PageWebGl { Missing, Software, Hardware };
PageWebGl ProbePageWebGl();

// Shows `frame` (box.frameWidth x box.frameHeight pixel words, R in the low byte, opaque) on the
// page's canvas through its 2D context, placed by the letterbox in the canvas's pixels, black bars
// around. Answers false when the canvas gives no 2D context.
bool ShowFrameOn2dCanvas(const std::uint32_t* frame, const Letterbox& box);

}  // namespace quorvale
