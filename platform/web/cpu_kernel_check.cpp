// The CPU renderer's SIMD kernels in the page, checked where they run: the browser tests call this
// to hold the page's simd128 bilinear filter to the portable one and to the tap-by-tap sum, over
// pseudo-random taps and fractions and every extreme (as the native suite holds SSE2's).
#include <cstdint>

#include "platform/detail/cpu_renderer.hpp"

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

// How many of `count` cases the filters disagree on (0: none), or -1 when this page was built
// without simd128 (there would be nothing but the portable filter to check).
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
    return mismatches;
#else
    (void)count;
    return -1;
#endif
}

}  // extern "C"
