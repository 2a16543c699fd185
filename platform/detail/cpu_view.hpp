// The window's pass on the CPU: the CPU renderer's frame scaled into a drawable of any size, as the
// GL pass (window_view.hpp) shows it. The picture is placed by a Letterbox and the bars are black;
// a whole-number scale makes every frame pixel an exact k x k block, other scales above 1 are
// sharp-bilinear (each frame pixel flat, with a seam one drawable pixel wide blending into the
// next), and scales below 1 take the mean of the frame pixels each drawable pixel covers, by the
// part of it they cover. Each axis is worked out once per size as a list of taps with integer
// weights, so the pixels are the same on every machine.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/detail/letterbox.hpp"
#include "platform/detail/pixel_kernels.hpp"

namespace quorvale {

class CpuView {
public:
    // Scales `frame` (box.frameWidth x box.frameHeight pixel words, R in the low byte, top row
    // first) into `out`,
    // the drawable (rows `outStride` pixels apart). With `blueFirst` the drawable's pixels hold
    // blue in their low byte and red in their third (a window surface's usual order).
    void Draw(const std::uint32_t* frame, const Letterbox& box, std::uint32_t* out, std::size_t outStride,
              bool blueFirst);
    // Works out the taps for the box, once for any number of DrawRows that follow (on any threads).
    void Prepare(const Letterbox& box);
    // Only drawable rows [firstRow, firstRow + rows), into `out` from its first row; after Prepare.
    void DrawRows(const std::uint32_t* frame, const Letterbox& box, int32_t firstRow, int32_t rows, std::uint32_t* out,
                  std::size_t outStride, bool blueFirst) const;
    // Off: every pixel is summed from its own taps, which the separable pass must match bit for bit.
    void UseSeparablePass(bool on) { separableAllowed_ = on; }

private:
    // One drawable column or row: the frame pixels it reads, `count` taps from `first` in taps_,
    // their weights summing to 256.
    struct Place {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    struct Tap {
        int32_t index = 0;
        std::uint32_t weight = 0;
    };
    struct Axis {
        std::vector<Place> places;
        std::vector<Tap> taps;
        int32_t frame = 0, offset = 0, extent = 0, drawable = 0;
        double sharpness = 1.0;
        int mode = -1;
    };
    static void Plan(Axis& axis, int32_t frame, int32_t offset, int32_t extent, int32_t drawable, bool whole,
                     double sharpness);
    // Every drawable pixel of the box from its own taps (any number of them).
    void DrawBoxRowPerPixel(const std::uint32_t* frame, std::size_t frameStride, const Place& rowPlace, int32_t x0,
                            int32_t x1, int32_t boxX, std::uint32_t* dst, bool blueFirst) const;
    // Where no place has more than two taps (whole and sharp scales): the same sums taken across
    // first, each frame row's weighted columns once for every drawable row that reads it, then
    // down (16-bit channels, four a pixel, in `across`).
    void DrawBoxRowSeparably(const std::uint32_t* frame, std::size_t frameStride, const Place& rowPlace, int32_t x0,
                             int32_t x1, int32_t boxX, std::uint32_t* dst, bool blueFirst,
                             std::vector<std::uint16_t> (&across)[2], int32_t (&acrossRow)[2]) const;
    static bool AtMostTwoTaps(const Axis& axis);
    Axis columns_, rows_;
    // Each box column's two taps (the second of weight 0 where it has one), when separable_.
    std::vector<TapPair> pairs_;
    bool separable_ = false;
    bool separableAllowed_ = true;
};

}  // namespace quorvale
