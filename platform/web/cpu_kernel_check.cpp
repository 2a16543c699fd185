// The CPU renderer's SIMD kernels in the page, checked where they run: the browser tests call this
// to hold the page's simd128 kernels (pixel_kernels_simd128.cpp) to the portable ones, as the native
// suite holds SSE2's (test_render_cpu.cpp): the bilinear filter against the tap-by-tap sum over
// pseudo-random taps and fractions and every extreme, and sampled runs (shifted and mapped, both
// modes, taps held at the clamp's edges) against the portable run, over a random atlas.
#include <cstdint>
#include <vector>

#include "platform/detail/pixel_kernels.hpp"

namespace quorvale {
namespace {

std::uint32_t TapByTap(const std::uint32_t (&taps)[4], std::uint32_t fx, std::uint32_t fy) {
    std::uint32_t texel = 0;
    for (int k = 0; k < 4; ++k) {
        auto c = [&](int t) { return taps[t] >> (8 * k) & 0xffu; };
        const std::uint32_t sum =
            c(0) * (256 - fx) * (256 - fy) + c(1) * fx * (256 - fy) + c(2) * (256 - fx) * fy + c(3) * fx * fy;
        texel |= ((sum + 32768) >> 16) << (8 * k);
    }
    return texel;
}

}  // namespace
}  // namespace quorvale

extern "C" {

// How many of `count` filter cases and `count` / 10 sampled runs the kernels get wrong (0: none),
// or -1 when this page was built without simd128 (there would be only the portable kernels).
int quorvale_cpu_kernel_mismatches(int count) {
#if defined(__wasm_simd128__)
    using namespace quorvale;
    std::uint32_t seed = 3;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    int mismatches = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t taps[4] = {next(), next(), next(), next()};
        if (i % 7 == 0) taps[0] = taps[1] = taps[2] = taps[3] = 0xffffffffu;
        if (i % 11 == 0) taps[i % 4] = 0;
        const std::uint32_t fx = i % 13 == 0 ? 0 : i % 17 == 0 ? 255 : next() & 0xff;
        const std::uint32_t fy = i % 19 == 0 ? 0 : i % 23 == 0 ? 255 : next() & 0xff;
        const std::uint32_t want = TapByTap(taps, fx, fy);
        if (BilinearTexel(taps[0], taps[1], taps[2], taps[3], fx, fy) != want ||
            BilinearTexelPortable(taps[0], taps[1], taps[2], taps[3], fx, fy) != want) {
            ++mismatches;
        }
    }
    // A 48 x 40 atlas of random texels with a clear patch and an opaque one.
    constexpr std::size_t kAtlasW = 48, kAtlasH = 40;
    std::vector<std::uint8_t> atlas(kAtlasW * kAtlasH * 4);
    for (std::size_t i = 0; i < atlas.size(); ++i) {
        const std::size_t x = i / 4 % kAtlasW, y = i / 4 / kAtlasW;
        atlas[i] = static_cast<std::uint8_t>(next() >> 8);
        if (i % 4 == 3 && x < 12) atlas[i] = 0;
        if (i % 4 == 3 && x >= 12 && x < 20 && y < 20) atlas[i] = 255;
    }
    for (int i = 0; i < count / 10; ++i) {
        SampledRun run;
        run.atlas = atlas.data();
        run.stride = kAtlasW;
        run.lowX = next() >> 8 & 7;
        run.highX = run.lowX + 8 + (next() >> 8) % 30;
        run.lowY = next() >> 8 & 7;
        run.highY = run.lowY + 4 + (next() >> 8) % 24;
        run.solid = i % 3 == 0;
        const bool shifted = i % 2 == 0;
        run.stepU = shifted ? 65536 : static_cast<int64_t>((next() >> 8) % 160000) - 80000;
        run.stepV = shifted ? 0 : static_cast<int64_t>((next() >> 8) % 160000) - 80000;
        // Mostly inside the clamp, sometimes a texel or two beyond it.
        run.u = (run.lowX - 1 + static_cast<int64_t>((next() >> 8) % 12)) * 65536 + (next() >> 8) % 65536;
        run.v = (run.lowY - 1 + static_cast<int64_t>((next() >> 8) % 8)) * 65536 + (next() >> 8) % 65536;
        const auto length = static_cast<std::size_t>(1 + (next() >> 8) % 40);
        std::vector<std::uint32_t> frame(length);
        for (std::uint32_t& p : frame) p = next() | 0xff000000u;
        std::vector<std::uint32_t> portable = frame;
        DrawSampledRunPortable(run, portable.data(), static_cast<int32_t>(length));
        DrawSampledRun(run, frame.data(), static_cast<int32_t>(length));
        if (frame != portable) ++mismatches;
    }
    return mismatches;
#else
    (void)count;
    return -1;
#endif
}

}  // extern "C"
