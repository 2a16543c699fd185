/*
 * Samples texels bilinearly along a run and draws them onto frame pixels, and blends two rows of
 * pixels in two passes, across and then down. The functions without a suffix pick an SSE2, simd128
 * or portable variant at compile time; the two row passes have no simd128 choice and use the
 * portable code there. The vector variants pass leftover pixels to the portable ones, so both must
 * agree to the bit or a run's tail would differ from its start. The across pass leaves four 16-bit
 * lanes a pixel, unrounded, and the down pass expects that layout.
 */
#include "platform/detail/pixel_kernels.hpp"

#include <algorithm>

namespace quorvale {
namespace {

// A texel's 4 bytes as one pixel word (R in the low byte), whatever the machine's byte order.
inline std::uint32_t TexelWord(const std::uint8_t* t) {
    // Widened before shifting, since a byte promoted to int could overflow when shifted by 24.
    return static_cast<std::uint32_t>(t[0]) | static_cast<std::uint32_t>(t[1]) << 8 |
           static_cast<std::uint32_t>(t[2]) << 16 | static_cast<std::uint32_t>(t[3]) << 24;
}

}  // namespace

// Two lanes to a word: the same sums as tap by tap, as the row sums, below 2^16 per lane, are
// weighted again in 32-bit lanes (below 2^24), exact throughout.
std::uint32_t BilinearTexelPortable(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                    std::uint32_t fx, std::uint32_t fy) {
    // Selects bytes 0 and 2, red and blue; shifting the word by 8 first selects green and alpha
    // instead.
    constexpr std::uint32_t kLanes = 0x00ff00ffu;
    // The weights add up to 256, so a row's lane is at most 255 x 256 = 65280 and cannot carry
    // into its neighbour. Taps 100 and 200 with fx 64 give 100 x 192 + 200 x 64 = 32000.
    const std::uint32_t gx = 256 - fx;
    const std::uint32_t rb0 = (t00 & kLanes) * gx + (t10 & kLanes) * fx;
    const std::uint32_t ga0 = (t00 >> 8 & kLanes) * gx + (t10 >> 8 & kLanes) * fx;
    const std::uint32_t rb1 = (t01 & kLanes) * gx + (t11 & kLanes) * fx;
    const std::uint32_t ga1 = (t01 >> 8 & kLanes) * gx + (t11 >> 8 & kLanes) * fx;
    // Moves the two lanes 32 bits apart, as the column's sum needs 24 bits.
    auto wide = [](std::uint32_t lanes) { return (lanes & 0xffffu) | static_cast<std::uint64_t>(lanes >> 16) << 32; };
    const std::uint64_t gy = 256 - fy;
    // Adds half to each lane before its low 16 bits are dropped. A row sum of 32000 with fy 0
    // becomes 8192000 + 32768, which gives 125.
    const std::uint64_t rb = wide(rb0) * gy + wide(rb1) * fy + 0x0000800000008000u;
    const std::uint64_t ga = wide(ga0) * gy + wide(ga1) * fy + 0x0000800000008000u;
    return static_cast<std::uint32_t>((rb >> 16 & 0xffu) | (ga >> 16 & 0xffu) << 8 | (rb >> 48 & 0xffu) << 16 |
                                      (ga >> 48 & 0xffu) << 24);
}

// Red and blue in one word's two lanes, then green: each lane's product and sum stay below 2^16,
// and a lane past 255 is held there.
std::uint32_t BlendWordsPortable(std::uint32_t source, std::uint32_t a, std::uint32_t frame) {
    constexpr std::uint32_t kLanes = 0x00ff00ffu;
    auto products = [](std::uint32_t lanes, std::uint32_t y) {
        // Divides by 255 without a division: 200 x 128 = 25600, plus 100 and 128, gives 25828 and
        // so 100. The mask on t >> 8 keeps the upper lane's bits out of the lower one.
        const std::uint32_t t = lanes * y;
        return (t + (t >> 8 & kLanes) + 0x00800080u) >> 8 & kLanes;
    };
    auto held = [](std::uint32_t sum) {
        // A sum past 255 sets bit 8 of its lane; that bit times 0xff fills the lane's low byte
        // with ones.
        const std::uint32_t over = sum & 0x01000100u;
        return (sum | (over >> 8) * 0xffu) & kLanes;
    };
    const std::uint32_t keep = 255 - a;
    const std::uint32_t rb = held(products(source & kLanes, a) + products(frame & kLanes, keep));
    const std::uint32_t g = held(products(source >> 8 & 0xffu, a) + products(frame >> 8 & 0xffu, keep));
    return rb | g << 8 | 0xff000000u;
}

void DrawSampledRunPortable(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    // Coordinates are texels in 16.16 fixed point, so a step of 65536 moves one texel.
    int64_t u = run.u, v = run.v;
    for (int32_t i = 0; i < count; ++i, u += run.stepU, v += run.stepV, ++dst) {
        // The clamp holds the upper left tap only; the taps one to the right and one below are
        // read too, so highX + 1 and highY + 1 must still lie in the atlas.
        const int64_t tx = std::clamp(u >> 16, run.lowX, run.highX), ty = std::clamp(v >> 16, run.lowY, run.highY);
        // The top 8 bits of the fraction, not affected by the clamp. For u = 163840, or 2.5
        // texels, tx is 2 and fx 128.
        const auto fx = static_cast<std::uint32_t>((u >> 8) & 0xff), fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
        const std::uint8_t* t00 =
            run.atlas + (static_cast<std::size_t>(ty) * run.stride + static_cast<std::size_t>(tx)) * 4;
        const std::uint8_t* t01 = t00 + run.stride * 4;
        // Four clear taps give a clear texel, which neither mode draws.
        if ((t00[3] | t00[7] | t01[3] | t01[7]) == 0) continue;
        const std::uint32_t texel =
            BilinearTexelPortable(TexelWord(t00), TexelWord(t00 + 4), TexelWord(t01), TexelWord(t01 + 4), fx, fy);
        // A solid run cuts at half: alpha 127 leaves the frame pixel, 128 replaces it at full
        // opacity.
        const std::uint32_t alpha = texel >> 24;
        // Blending at alpha 255 gives the source and at 0 the frame, byte for byte.
        if (run.solid ? alpha >= 128 : alpha == 255) {
            *dst = texel | 0xff000000u;
        } else if (!run.solid && alpha != 0) {
            *dst = BlendWordsPortable(texel, alpha, *dst);
        }
    }
}

void WeighRowAcrossPortable(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                            bool blueFirst) {
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        const TapPair& pair = pairs[i];
        // The 16-bit result loses nothing as long as the pair's weights add up to no more than
        // 256.
        const std::uint32_t p = row[pair.first], q = row[pair.second], w = pair.firstWeight, v = pair.secondWeight;
        auto channel = [&](int shift) {
            return static_cast<std::uint16_t>((p >> shift & 0xffu) * w + (q >> shift & 0xffu) * v);
        };
        out[0] = channel(blueFirst ? 16 : 0);
        out[1] = channel(8);
        out[2] = channel(blueFirst ? 0 : 16);
        // The source's alpha is dropped here; the down pass makes every pixel opaque.
        out[3] = 0;
    }
}

void WeighRowAcross(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                    bool blueFirst) {
#if defined(__SSE2__)
    WeighRowAcrossSse2(row, pairs, pixels, out, blueFirst);
#else
    WeighRowAcrossPortable(row, pairs, pixels, out, blueFirst);
#endif
}

void WeighRowsDownPortable(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                           std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out) {
    for (std::size_t i = 0; i < pixels; ++i, upper += 4, lower += 4) {
        // Both passes' weights are scaled by 256, hence the shift by 16 with half added. Lanes
        // 32000 and 48000 at weights 128 and 128 give 156. Weights adding up to 256 keep the
        // result within a byte, so it needs no mask.
        auto channel = [&](int c) { return (upper[c] * upperWeight + lower[c] * lowerWeight + 32768) >> 16; };
        out[i] = channel(0) | channel(1) << 8 | channel(2) << 16 | 0xff000000u;
    }
}

void WeighRowsDown(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                   std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out) {
#if defined(__SSE2__)
    WeighRowsDownSse2(upper, lower, upperWeight, lowerWeight, pixels, out);
#else
    WeighRowsDownPortable(upper, lower, upperWeight, lowerWeight, pixels, out);
#endif
}

std::uint32_t BilinearTexel(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                            std::uint32_t fx, std::uint32_t fy) {
#if defined(__SSE2__)
    return BilinearTexelSse2(t00, t10, t01, t11, fx, fy);
#elif defined(__wasm_simd128__)
    return BilinearTexelSimd128(t00, t10, t01, t11, fx, fy);
#else
    return BilinearTexelPortable(t00, t10, t01, t11, fx, fy);
#endif
}

// A count of zero or less draws nothing, whichever variant is built.
void DrawSampledRun(const SampledRun& run, std::uint32_t* dst, int32_t count) {
#if defined(__SSE2__)
    DrawSampledRunSse2(run, dst, count);
#elif defined(__wasm_simd128__)
    DrawSampledRunSimd128(run, dst, count);
#else
    DrawSampledRunPortable(run, dst, count);
#endif
}

}  // namespace quorvale
