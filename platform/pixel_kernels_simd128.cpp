// The WebAssembly simd128 variants of pixel_kernels.hpp, for the page. Channels are worked in
// 16-bit lanes where every product and sum stays below 2^16 (a row's sum, t gx + t' fx, is at most
// 255 x 256; a blend's t + t / 256 + 128 at most 65407), and the column's sum in 32-bit lanes by
// widening multiplies, so the results are the portable variants' bits.
#include "platform/detail/pixel_kernels.hpp"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorvale {
namespace {

// Per-pixel values (one 32-bit lane each) spread over their pixel's four 16-bit channel lanes:
// pixels 0 and 1, or 2 and 3.
inline v128_t SpreadFirstTwo(v128_t lanes) {
    return wasm_i8x16_shuffle(lanes, lanes, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
}
inline v128_t SpreadLastTwo(v128_t lanes) {
    return wasm_i8x16_shuffle(lanes, lanes, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
}

// Two pixels' bilinear channels (16-bit lanes, each below 256) from their taps' channels and their
// weights: the rows in 16-bit lanes, the column's sum (below 2^24) in 32-bit ones.
inline v128_t BilinearPair(v128_t t00, v128_t t10, v128_t t01, v128_t t11, v128_t gx, v128_t fx, v128_t gy, v128_t fy) {
    const v128_t row0 = wasm_i16x8_add(wasm_i16x8_mul(t00, gx), wasm_i16x8_mul(t10, fx));
    const v128_t row1 = wasm_i16x8_add(wasm_i16x8_mul(t01, gx), wasm_i16x8_mul(t11, fx));
    const v128_t half = wasm_u32x4_splat(32768);
    const v128_t first = wasm_i32x4_add(
        wasm_i32x4_add(wasm_u32x4_extmul_low_u16x8(row0, gy), wasm_u32x4_extmul_low_u16x8(row1, fy)), half);
    const v128_t second = wasm_i32x4_add(
        wasm_i32x4_add(wasm_u32x4_extmul_high_u16x8(row0, gy), wasm_u32x4_extmul_high_u16x8(row1, fy)), half);
    return wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(first, 16), wasm_u32x4_shr(second, 16));
}

// Four pixels' texel words (pixel i in lane i) from their taps' words and their fractions (32-bit
// lanes, 0..255).
inline v128_t BilinearQuad(v128_t t00, v128_t t10, v128_t t01, v128_t t11, v128_t fx, v128_t fy) {
    const v128_t full = wasm_i32x4_splat(256);
    const v128_t gx = wasm_i32x4_sub(full, fx), gy = wasm_i32x4_sub(full, fy);
    const v128_t first = BilinearPair(wasm_u16x8_extend_low_u8x16(t00),
                                      wasm_u16x8_extend_low_u8x16(t10),
                                      wasm_u16x8_extend_low_u8x16(t01),
                                      wasm_u16x8_extend_low_u8x16(t11),
                                      SpreadFirstTwo(gx),
                                      SpreadFirstTwo(fx),
                                      SpreadFirstTwo(gy),
                                      SpreadFirstTwo(fy));
    const v128_t second = BilinearPair(wasm_u16x8_extend_high_u8x16(t00),
                                       wasm_u16x8_extend_high_u8x16(t10),
                                       wasm_u16x8_extend_high_u8x16(t01),
                                       wasm_u16x8_extend_high_u8x16(t11),
                                       SpreadLastTwo(gx),
                                       SpreadLastTwo(fx),
                                       SpreadLastTwo(gy),
                                       SpreadLastTwo(fy));
    return wasm_u8x16_narrow_i16x8(first, second);
}

// x y' = (t + t / 256 + 128) / 256 for t = x y, in 16-bit lanes.
inline v128_t BlendProducts(v128_t x, v128_t y) {
    const v128_t t = wasm_i16x8_mul(x, y);
    return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(t, wasm_u16x8_shr(t, 8)), wasm_u16x8_splat(128)), 8);
}

// Two pixels' channels of source blended onto the frame's by their alpha (16-bit lanes), held at
// 255 as blending holds them.
inline v128_t BlendPair(v128_t source, v128_t frame, v128_t alpha) {
    const v128_t keep = wasm_i16x8_sub(wasm_u16x8_splat(255), alpha);
    return wasm_u16x8_min(wasm_i16x8_add(BlendProducts(source, alpha), BlendProducts(frame, keep)),
                          wasm_u16x8_splat(255));
}

// Four sampled texels onto four frame pixels, opaque: the texel where it is at least half opaque
// (solid; the alpha byte's top bit is the word's sign), or blended, which at alpha 255 gives the
// texel and at 0 the frame exactly as the portable variant's shortcuts do.
inline v128_t ShadeQuad(v128_t texel, v128_t frame, bool solid) {
    const v128_t opaque = wasm_u32x4_splat(0xff000000u);
    if (solid) return wasm_v128_bitselect(wasm_v128_or(texel, opaque), frame, wasm_i32x4_shr(texel, 31));
    const v128_t alpha = wasm_u32x4_shr(texel, 24);
    const v128_t first =
        BlendPair(wasm_u16x8_extend_low_u8x16(texel), wasm_u16x8_extend_low_u8x16(frame), SpreadFirstTwo(alpha));
    const v128_t second =
        BlendPair(wasm_u16x8_extend_high_u8x16(texel), wasm_u16x8_extend_high_u8x16(frame), SpreadLastTwo(alpha));
    return wasm_v128_or(wasm_u8x16_narrow_i16x8(first, second), opaque);
}

// Lanes (pixel i in lane i) of the texel words at byte offsets at[i] + offset of the atlas.
inline v128_t TexelWords(const std::uint8_t* atlas, const std::int32_t (&at)[4], std::size_t offset) {
    std::uint32_t words[4];
    for (std::size_t i = 0; i < 4; ++i) std::memcpy(&words[i], atlas + static_cast<std::size_t>(at[i]) + offset, 4);
    return wasm_v128_load(words);
}

// Whether from + k step, for k up to `steps`, and 4 step all fit in 32 bits.
bool FitsInLanes(int64_t from, int64_t step, int64_t steps) {
    constexpr int64_t kMost = 0x7fffffff;
    const int64_t to = from + step * steps;
    return std::abs(step) <= kMost / 4 && std::max(std::abs(from), std::abs(to)) <= kMost;
}

// Any affine map, four pixels a step: each pixel's taps found on its own in 32-bit lanes (the run's
// coordinates checked to fit them), the rest of the run by the portable variant.
void DrawMappedRun(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    const int32_t quads = count / 4;
    if (quads == 0 || !FitsInLanes(run.u, run.stepU, 4 * quads) || !FitsInLanes(run.v, run.stepV, 4 * quads)) {
        DrawSampledRunPortable(run, dst, count);
        return;
    }
    const auto su = static_cast<int32_t>(run.stepU), sv = static_cast<int32_t>(run.stepV);
    v128_t u = wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(run.u)), wasm_i32x4_make(0, su, 2 * su, 3 * su));
    v128_t v = wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(run.v)), wasm_i32x4_make(0, sv, 2 * sv, 3 * sv));
    const v128_t stepsU = wasm_i32x4_splat(4 * su), stepsV = wasm_i32x4_splat(4 * sv);
    const v128_t lowX = wasm_i32x4_splat(static_cast<int32_t>(run.lowX));
    const v128_t highX = wasm_i32x4_splat(static_cast<int32_t>(run.highX));
    const v128_t lowY = wasm_i32x4_splat(static_cast<int32_t>(run.lowY));
    const v128_t highY = wasm_i32x4_splat(static_cast<int32_t>(run.highY));
    const v128_t bytes = wasm_i32x4_splat(0xff), stride = wasm_i32x4_splat(static_cast<int32_t>(run.stride));
    const std::size_t down = run.stride * 4;
    for (int32_t q = 0; q < quads; ++q, dst += 4, u = wasm_i32x4_add(u, stepsU), v = wasm_i32x4_add(v, stepsV)) {
        const v128_t tx = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(u, 16), lowX), highX);
        const v128_t ty = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(v, 16), lowY), highY);
        std::int32_t at[4];
        wasm_v128_store(at, wasm_i32x4_shl(wasm_i32x4_add(wasm_i32x4_mul(ty, stride), tx), 2));
        const v128_t texel = BilinearQuad(TexelWords(run.atlas, at, 0),
                                          TexelWords(run.atlas, at, 4),
                                          TexelWords(run.atlas, at, down),
                                          TexelWords(run.atlas, at, down + 4),
                                          wasm_v128_and(wasm_i32x4_shr(u, 8), bytes),
                                          wasm_v128_and(wasm_i32x4_shr(v, 8), bytes));
        wasm_v128_store(dst, ShadeQuad(texel, wasm_v128_load(dst), run.solid));
    }
    if (4 * quads < count) {
        SampledRun rest = run;
        rest.u += static_cast<int64_t>(4 * quads) * run.stepU;
        rest.v += static_cast<int64_t>(4 * quads) * run.stepV;
        DrawSampledRunPortable(rest, dst, count - 4 * quads);
    }
}

// A picture moved by a fraction of a pixel (a highlight, an upright ball): one texel a pixel, the
// same weights all along; four pixels a step from two unaligned loads a row.
void DrawShiftedRun(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    const v128_t fx = wasm_i32x4_splat(static_cast<int32_t>((run.u >> 8) & 0xff));
    const v128_t fy = wasm_i32x4_splat(static_cast<int32_t>((run.v >> 8) & 0xff));
    const std::uint8_t* upper =
        run.atlas + (static_cast<std::size_t>(run.v >> 16) * run.stride + static_cast<std::size_t>(run.u >> 16)) * 4;
    const std::uint8_t* lower = upper + run.stride * 4;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, upper += 16, lower += 16, dst += 4) {
        const v128_t texel = BilinearQuad(
            wasm_v128_load(upper), wasm_v128_load(upper + 4), wasm_v128_load(lower), wasm_v128_load(lower + 4), fx, fy);
        wasm_v128_store(dst, ShadeQuad(texel, wasm_v128_load(dst), run.solid));
    }
    if (i < count) {
        SampledRun rest = run;
        rest.u += static_cast<int64_t>(i) * run.stepU;
        DrawSampledRunPortable(rest, dst, count - i);
    }
}

}  // namespace

// The same two stages for one texel: a row's four channels of two taps widened to 16-bit lanes and
// weighted by x, then both rows weighted by y into 32-bit lanes.
std::uint32_t BilinearTexelSimd128(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                   std::uint32_t fx, std::uint32_t fy) {
    const v128_t left = wasm_u16x8_extend_low_u8x16(wasm_u32x4_make(t00, t01, 0, 0));
    const v128_t right = wasm_u16x8_extend_low_u8x16(wasm_u32x4_make(t10, t11, 0, 0));
    const v128_t rows = wasm_i16x8_add(wasm_i16x8_mul(left, wasm_u16x8_splat(static_cast<std::uint16_t>(256 - fx))),
                                       wasm_i16x8_mul(right, wasm_u16x8_splat(static_cast<std::uint16_t>(fx))));
    const auto gy = static_cast<std::uint16_t>(256 - fy), fys = static_cast<std::uint16_t>(fy);
    const v128_t wy = wasm_u16x8_make(gy, gy, gy, gy, fys, fys, fys, fys);
    const v128_t sum =
        wasm_i32x4_add(wasm_i32x4_add(wasm_u32x4_extmul_low_u16x8(rows, wy), wasm_u32x4_extmul_high_u16x8(rows, wy)),
                       wasm_u32x4_splat(32768));
    const v128_t channels = wasm_u32x4_shr(sum, 16);
    const v128_t words = wasm_u16x8_narrow_i32x4(channels, channels);
    return static_cast<std::uint32_t>(wasm_i32x4_extract_lane(wasm_u8x16_narrow_i16x8(words, words), 0));
}

void DrawSampledRunSimd128(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    if (count <= 0) return;
    // Shifted: one texel a pixel along a row, every tap inside the clamp (so none is held).
    const int64_t firstX = run.u >> 16, lastX = firstX + count - 1, row = run.v >> 16;
    if (run.stepU == 65536 && run.stepV == 0 && firstX >= run.lowX && lastX <= run.highX && row >= run.lowY &&
        row <= run.highY) {
        DrawShiftedRun(run, dst, count);
        return;
    }
    DrawMappedRun(run, dst, count);
}

}  // namespace quorvale

#endif
