// The SSE2 variants of pixel_kernels.hpp. Channels are worked in 16-bit lanes throughout: every
// product and sum below is shown to stay below 2^16, so the lanes never wrap and the results are
// the portable variants' bits.
#include "platform/detail/pixel_kernels.hpp"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>

namespace quorvale {
namespace {

// The bilinear filter of two pixels, each pixel's four channels in four 16-bit lanes: l0 and r0 the
// left and right taps of the upper row, l1 and r1 of the lower, weighted by gx = 256 - fx and fx,
// then gy and fy (lane by lane, so the two pixels may have their own weights). A row's sum,
// t gx + t' fx, is at most 255 x 256. The column's sum r = r0 gy + r1 fy needs 24 bits; it is
// taken as 256 hi + lo with hi and lo the sums of the rows' high and low bytes (each at most
// 255 x 256), and (r + 32768) >> 16 = (hi + (lo >> 8) + 128) >> 8, whose sum is at most 65408.
inline __m128i Bilinear16(__m128i l0, __m128i r0, __m128i l1, __m128i r1, __m128i gx, __m128i fx, __m128i gy,
                          __m128i fy) {
    const __m128i row0 = _mm_add_epi16(_mm_mullo_epi16(l0, gx), _mm_mullo_epi16(r0, fx));
    const __m128i row1 = _mm_add_epi16(_mm_mullo_epi16(l1, gx), _mm_mullo_epi16(r1, fx));
    const __m128i lowBytes = _mm_set1_epi16(0xff);
    const __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(row0, 8), gy), _mm_mullo_epi16(_mm_srli_epi16(row1, 8), fy));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(row0, lowBytes), gy),
                                     _mm_mullo_epi16(_mm_and_si128(row1, lowBytes), fy));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(lo, 8)), _mm_set1_epi16(128)), 8);
}

// x y' = (t + t / 256 + 128) / 256 for t = x y at most 255 x 255: the sum is at most 65407.
inline __m128i BlendProduct16(__m128i x, __m128i y) {
    const __m128i t = _mm_mullo_epi16(x, y);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(128)), 8);
}

// Two sampled texels (16-bit lanes, alpha in each pixel's fourth) onto two frame pixels: blended,
// which at alpha 255 gives the texel and at 0 the frame exactly as the portable variant's shortcuts
// do, or (solid) the texel where it is at least half opaque. The sums reach 510; packing holds them
// at 255, as blending does.
inline __m128i Shade16(__m128i texel, __m128i frame, bool solid) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(texel, 0xff), 0xff);
    if (solid) {
        const __m128i take = _mm_cmpgt_epi16(alpha, _mm_set1_epi16(127));
        return _mm_or_si128(_mm_and_si128(take, texel), _mm_andnot_si128(take, frame));
    }
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(BlendProduct16(texel, alpha), BlendProduct16(frame, keep));
}

const __m128i kOpaque = _mm_set1_epi32(static_cast<int>(0xff000000u));

// Two lanes' weights, one pixel's in lanes 0-3 and the other's in 4-7.
inline __m128i PairWeights(std::uint32_t first, std::uint32_t second) {
    const __m128i w = _mm_cvtsi32_si128(static_cast<int>(first | second << 16));
    const __m128i doubled = _mm_unpacklo_epi16(w, w);
    return _mm_unpacklo_epi32(doubled, doubled);
}

// A picture moved by a fraction of a pixel (a highlight, an upright ball): one texel a pixel, the
// same weights all along; four pixels a step from two unaligned loads a row.
void DrawShiftedRun(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    const auto fx = static_cast<std::uint32_t>((run.u >> 8) & 0xff),
               fy = static_cast<std::uint32_t>((run.v >> 8) & 0xff);
    const __m128i fxs = _mm_set1_epi16(static_cast<short>(fx)), gxs = _mm_set1_epi16(static_cast<short>(256 - fx));
    const __m128i fys = _mm_set1_epi16(static_cast<short>(fy)), gys = _mm_set1_epi16(static_cast<short>(256 - fy));
    const __m128i zero = _mm_setzero_si128();
    const std::uint8_t* upper =
        run.atlas + (static_cast<std::size_t>(run.v >> 16) * run.stride + static_cast<std::size_t>(run.u >> 16)) * 4;
    const std::uint8_t* lower = upper + run.stride * 4;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, upper += 16, lower += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4));
        const __m128i first = Bilinear16(_mm_unpacklo_epi8(a0, zero),
                                         _mm_unpacklo_epi8(b0, zero),
                                         _mm_unpacklo_epi8(a1, zero),
                                         _mm_unpacklo_epi8(b1, zero),
                                         gxs,
                                         fxs,
                                         gys,
                                         fys);
        const __m128i second = Bilinear16(_mm_unpackhi_epi8(a0, zero),
                                          _mm_unpackhi_epi8(b0, zero),
                                          _mm_unpackhi_epi8(a1, zero),
                                          _mm_unpackhi_epi8(b1, zero),
                                          gxs,
                                          fxs,
                                          gys,
                                          fys);
        auto* at = reinterpret_cast<__m128i*>(dst + i);
        const __m128i frame = _mm_loadu_si128(at);
        const __m128i shaded = _mm_packus_epi16(Shade16(first, _mm_unpacklo_epi8(frame, zero), run.solid),
                                                Shade16(second, _mm_unpackhi_epi8(frame, zero), run.solid));
        _mm_storeu_si128(at, _mm_or_si128(shaded, kOpaque));
    }
    if (i < count) {
        SampledRun rest = run;
        rest.u += static_cast<int64_t>(i) * run.stepU;
        DrawSampledRunPortable(rest, dst + i, count - i);
    }
}

// Any affine map: each pixel's taps found on its own, two pixels filtered and shaded at a time.
// Held: some tap of the run may lie outside the clamp (else none does, and none is held).
template <bool Held>
void DrawMappedRun(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const std::size_t down = run.stride * 4;
    int64_t u = run.u, v = run.v;
    auto tap = [&run](int64_t tu, int64_t tv) {
        int64_t tx = tu >> 16, ty = tv >> 16;
        if constexpr (Held) {
            tx = std::clamp(tx, run.lowX, run.highX);
            ty = std::clamp(ty, run.lowY, run.highY);
        }
        return run.atlas + (static_cast<std::size_t>(ty) * run.stride + static_cast<std::size_t>(tx)) * 4;
    };
    auto fraction = [](int64_t t) { return static_cast<std::uint32_t>((t >> 8) & 0xff); };
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const std::uint8_t* p = tap(u, v);
        const std::uint32_t fx0 = fraction(u), fy0 = fraction(v);
        u += run.stepU;
        v += run.stepV;
        const std::uint8_t* q = tap(u, v);
        const std::uint32_t fx1 = fraction(u), fy1 = fraction(v);
        u += run.stepU;
        v += run.stepV;
        auto load = [](const std::uint8_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
        // Both pixels' left taps, then both right taps.
        const __m128i upper = _mm_unpacklo_epi32(load(p), load(q));
        const __m128i lower = _mm_unpacklo_epi32(load(p + down), load(q + down));
        const __m128i fxs = PairWeights(fx0, fx1), fys = PairWeights(fy0, fy1);
        const __m128i texel = Bilinear16(_mm_unpacklo_epi8(upper, zero),
                                         _mm_unpackhi_epi8(upper, zero),
                                         _mm_unpacklo_epi8(lower, zero),
                                         _mm_unpackhi_epi8(lower, zero),
                                         _mm_sub_epi16(full, fxs),
                                         fxs,
                                         _mm_sub_epi16(full, fys),
                                         fys);
        auto* at = reinterpret_cast<__m128i*>(dst + i);
        const __m128i frame = _mm_unpacklo_epi8(_mm_loadl_epi64(at), zero);
        _mm_storel_epi64(at, _mm_or_si128(_mm_packus_epi16(Shade16(texel, frame, run.solid), zero), kOpaque));
    }
    if (i < count) {
        SampledRun rest = run;
        rest.u = u;
        rest.v = v;
        DrawSampledRunPortable(rest, dst + i, count - i);
    }
}

}  // namespace

std::uint32_t BilinearTexelSse2(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                                std::uint32_t fx, std::uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t00)), _mm_cvtsi32_si128(static_cast<int>(t10))), zero);
    const __m128i lower = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t01)), _mm_cvtsi32_si128(static_cast<int>(t11))), zero);
    const __m128i fxs = _mm_set1_epi16(static_cast<short>(fx)), fys = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i full = _mm_set1_epi16(256);
    // Lanes 0-3 the left taps, 4-7 the right: filter the left against the right moved down.
    const __m128i texel = Bilinear16(upper,
                                     _mm_unpackhi_epi64(upper, zero),
                                     lower,
                                     _mm_unpackhi_epi64(lower, zero),
                                     _mm_sub_epi16(full, fxs),
                                     fxs,
                                     _mm_sub_epi16(full, fys),
                                     fys);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(texel, zero)));
}

// Two columns a step, each pixel's channels and weights in four lanes; the alpha lane is cleared.
void WeighRowAcrossSse2(const std::uint32_t* row, const TapPair* pairs, std::size_t pixels, std::uint16_t* out,
                        bool blueFirst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 2 <= pixels; i += 2, pairs += 2, out += 8) {
        auto word = [](std::uint32_t w) { return _mm_cvtsi32_si128(static_cast<int>(w)); };
        const __m128i firsts =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(word(row[pairs[0].first]), word(row[pairs[1].first])), zero);
        const __m128i seconds =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(word(row[pairs[0].second]), word(row[pairs[1].second])), zero);
        const __m128i sum =
            _mm_add_epi16(_mm_mullo_epi16(firsts, PairWeights(pairs[0].firstWeight, pairs[1].firstWeight)),
                          _mm_mullo_epi16(seconds, PairWeights(pairs[0].secondWeight, pairs[1].secondWeight)));
        __m128i lanes = _mm_and_si128(sum, colours);
        if (blueFirst)
            lanes = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lanes);
    }
    WeighRowAcrossPortable(row, pairs, pixels - i, out, blueFirst);
}

// The column stage of Bilinear16 with one pair of weights: four pixels a step.
void WeighRowsDownSse2(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t upperWeight,
                       std::uint32_t lowerWeight, std::size_t pixels, std::uint32_t* out) {
    const __m128i wu = _mm_set1_epi16(static_cast<short>(upperWeight)),
                  wl = _mm_set1_epi16(static_cast<short>(lowerWeight));
    const __m128i lowBytes = _mm_set1_epi16(0xff), half = _mm_set1_epi16(128);
    auto weigh = [&](const std::uint16_t* u, const std::uint16_t* l) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
        const __m128i hi =
            _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), wu), _mm_mullo_epi16(_mm_srli_epi16(b, 8), wl));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, lowBytes), wu),
                                         _mm_mullo_epi16(_mm_and_si128(b, lowBytes), wl));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(lo, 8)), half), 8);
    };
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4, upper += 16, lower += 16) {
        const __m128i four = _mm_packus_epi16(weigh(upper, lower), weigh(upper + 8, lower + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(four, kOpaque));
    }
    WeighRowsDownPortable(upper, lower, upperWeight, lowerWeight, pixels - i, out + i);
}

void DrawSampledRunSse2(const SampledRun& run, std::uint32_t* dst, int32_t count) {
    if (count <= 0) return;
    // Shifted: one texel a pixel along a row, every tap inside the clamp (so none is held).
    const int64_t firstX = run.u >> 16, lastX = firstX + count - 1, row = run.v >> 16;
    if (run.stepU == 65536 && run.stepV == 0 && firstX >= run.lowX && lastX <= run.highX && row >= run.lowY &&
        row <= run.highY) {
        DrawShiftedRun(run, dst, count);
        return;
    }
    // The map is affine: along the run each coordinate moves one way, so its ends bound it.
    const int64_t endU = run.u + (count - 1) * run.stepU, endV = run.v + (count - 1) * run.stepV;
    const bool inside = std::min(firstX, endU >> 16) >= run.lowX && std::max(firstX, endU >> 16) <= run.highX &&
                        std::min(row, endV >> 16) >= run.lowY && std::max(row, endV >> 16) <= run.highY;
    if (inside) {
        DrawMappedRun<false>(run, dst, count);
    } else {
        DrawMappedRun<true>(run, dst, count);
    }
}

}  // namespace quorvale

#endif
