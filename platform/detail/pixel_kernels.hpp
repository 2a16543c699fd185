// The CPU renderer's inner loops, each in variants that give the same bits:
//   - Portable: plain C++ (a few channels to a word), on every build. It is the reference: every
//     other variant is tested against it bit for bit (test_render_cpu.cpp, CpuKernels).
//   - Sse2 (pixel_kernels_sse2.cpp): x86-64, where every build has SSE2.
//   - Simd128: the page's build with wasm simd128 goes here, in pixel_kernels_simd128.cpp, declared
//     under __wasm_simd128__ beside the SSE2 one.
// The plain name (BilinearTexel, DrawSampledRun) is the best variant the build has
// (pixel_kernels.cpp chooses), and is what the renderer calls.
//
// Pixel words hold R in the low byte, then G, B and A; atlas texels are R, G, B, A bytes, which
// read as a word on a little-endian machine give the same word (the SIMD variants only exist on
// such machines; the portable one reads bytes).
#pragma once

#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstddef>
#include <cstdint>

namespace quorvale {

// The bilinear texel of four taps (t00 and t10 one row, t01 and t11 the next) at fractions fx, fy of
// 256: per channel (sum of t w + 32768) / 65536 with w = (256 - fx)(256 - fy) and so on.
std::uint32_t BilinearTexelPortable(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                    std::uint32_t fx, std::uint32_t fy);
std::uint32_t BilinearTexel(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                            std::uint32_t fx, std::uint32_t fy);

// Blending as GL's hardware and llvmpipe round it: per channel min(255, s a' + f (255 - a')) with
// x y' = (t + t / 256 + 128) / 256 for t = x y; the result is opaque.
std::uint32_t BlendWordsPortable(std::uint32_t source, std::uint32_t alpha, std::uint32_t frame);

// A run of `count` pixels of an untinted picture sampled bilinearly: pixel i's top-left tap is at
// (u + i stepU, v + i stepV), 16.16 texels, its whole part held within [lowX, highX] x [lowY,
// highY] (the atlas gutter repeats edge texels, so the four taps stay in the picture), its fraction
// the next 8 bits. Mode 1 (`solid`) writes a texel at least half opaque, mode 3 blends it.
struct SampledRun {
    const std::uint8_t* atlas = nullptr;  // R, G, B, A bytes
    std::size_t stride = 0;               // texels from one atlas row to the next
    int64_t u = 0, v = 0, stepU = 0, stepV = 0;
    int64_t lowX = 0, highX = 0, lowY = 0, highY = 0;
    bool solid = false;
};
void DrawSampledRunPortable(const SampledRun& run, std::uint32_t* dst, int32_t count);
void DrawSampledRun(const SampledRun& run, std::uint32_t* dst, int32_t count);

// The window pass's step across: a drawable column's two frame pixels (the second of weight 0 where
// it reads one) and their weights, summing to 256.
struct TapPair {
    int32_t first = 0, second = 0;
    std::uint32_t firstWeight = 0, secondWeight = 0;
};
// A frame row weighted across for each column of `pairs`: four 16-bit lanes a pixel (R, G, B, or
// B, G, R with `blueFirst`, then 0), each at most 255 x 256.
void WeighRowAcrossPortable(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                            bool blueFirst);
void WeighRowAcross(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                    bool blueFirst);

// The window pass's step down: two rows of channels already weighted across (four 16-bit lanes a
// pixel, each at most 255 x 256) weighted by `upperWeight` and `lowerWeight` (summing to 256), to
// opaque pixel words: per channel (u wu + l wl + 32768) >> 16.
void WeighRowsDownPortable(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                           std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out);
void WeighRowsDown(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                   std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out);

#if defined(__SSE2__)
void WeighRowAcrossSse2(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                        bool blueFirst);
void WeighRowsDownSse2(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                       std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out);
std::uint32_t BilinearTexelSse2(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                std::uint32_t fx, std::uint32_t fy);
void DrawSampledRunSse2(const SampledRun& run, std::uint32_t* dst, int32_t count);
#endif
#if defined(__wasm_simd128__)
std::uint32_t BilinearTexelSimd128(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                   std::uint32_t fx, std::uint32_t fy);
void DrawSampledRunSimd128(const SampledRun& run, std::uint32_t* dst, int32_t count);
#endif

}  // namespace quorvale
