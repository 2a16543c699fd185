// Two blended pictures drawn one after the other (a ball, then its highlight over it) as one quad:
// the quad covers what either can show, and carries the texels of both, which the fragment shader
// composes with the arithmetic of two blended draws. Pure geometry, no GL.
#pragma once

#include <array>

#include "platform/recorder.hpp"

namespace quorvale {

// A corner of a quad as the renderer stores it: screen pixels, then the atlas texels of the
// picture and of a second picture over it.
struct QuadCorner {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    float u2 = 0.0f, v2 = 0.0f;
};

// A picture's part of the atlas, in texels.
struct TexelBox {
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

// One picture as drawn: its quad (top-left, top-right, bottom-right, bottom-left of the picture),
// its texels, and how far from its centre, in texels, it can show anything (ImageStore's reach).
struct PairPicture {
    std::array<ScreenPoint, 4> corners{};
    TexelBox texels;
    float reach = 0.0f;
};

// The upright quad that shows `bottom` with `top` over it. False, leaving `out` alone, when a
// quad is not a parallelogram or has no area, or when the one quad would be larger than the two.
bool ComposePair(const PairPicture& bottom, const PairPicture& top, std::array<QuadCorner, 4>& out);

}  // namespace quorvale
