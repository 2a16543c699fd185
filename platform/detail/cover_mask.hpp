// Which pixels of the frame are certain to be painted over by opaque quads drawn later. The
// renderer walks a frame's quads from the last to the first: a quad whose every pixel is already
// covered is left out, and an opaque one adds its pixels to the mask. One bit a pixel.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <vector>

namespace quorvale {

// An upright box in screen pixels (edges may be fractional).
struct ScreenBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

class CoverMask {
public:
    // Sizes the mask for a frame and clears it; allocates only when the size grows.
    void Reset(int32_t width, int32_t height);
    // Marks the pixels whose centres lie strictly inside `box`: GL fills every one of them.
    void Cover(const ScreenBox& box);
    // True when every pixel that `box` could touch (centre inside or on its edge) inside the frame
    // is marked, or when it touches none.
    bool Hides(const ScreenBox& box) const;

private:
    struct Span {
        int32_t x0, x1, y0, y1;  // [x0, x1) x [y0, y1)
    };
    Span Inner(const ScreenBox& box) const;
    Span Outer(const ScreenBox& box) const;

    int32_t width_ = 0, height_ = 0;
    int32_t words_ = 0;  // 64-bit words a row
    std::vector<std::uint64_t> bits_;
};

}  // namespace quorvale
