// The page's canvas without WebGL: the CPU renderer's pixels put on a 2D context, and what the
// browser's WebGL is, for choosing between the two renderers.
#pragma once

#include <cstdint>

namespace quorvale {

// What WebGL 2 the browser gives, asked once of a canvas of its own (the page's canvas keeps
// whichever context it is given first): none, a software rasteriser (its renderer string names
// SwiftShader, llvmpipe or softpipe) or another.
enum class PageWebGl { Missing, Software, Hardware };
PageWebGl ProbePageWebGl();

// Puts `count` rows of `width` pixel words (opaque) on the canvas from row `top`, the canvas
// black above and below them. Answers false when the canvas gives no 2D context.
bool ShowRowsOn2dCanvas(const std::uint32_t* rows, int32_t width, int32_t count, int32_t top);

}  // namespace quorvale
