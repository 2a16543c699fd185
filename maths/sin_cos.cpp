// sin and cos, operation for operation as glibc's double sin and cos compute them on an x86-64
// with FMA (glibc 2.36, sysdeps/ieee754/dbl-64/s_sin.c, LGPL-2.1-or-later, built there with -mfma):
// every product that glibc's compiler fused with an addition is an explicit std::fma here, every
// other operation is a plain one. A fused multiply-add is an exact IEEE operation, rounded once, in
// every build (the processor's instruction or the C library's exact fallback, WebAssembly's
// included), so these give the same bits in the native program, its sanitizer build and the page,
// and they are the bits the program has always had from glibc on such a machine: the stored runs
// did not move when the builds took their maths into their own hands.
//
// The argument is split into a point k/128 of a table (maths/sin_cos_table.inc) and a small rest;
// sin and cos of the rest come from short series and are combined with the table's values.
// Arguments up to 105414350 are reduced by whole quarter turns with pi/2 in four parts, as glibc
// does; larger ones (no physics reaches them) by the longer reduction below: the same in every
// build, but not glibc's bits (glibc reduces them with more of 2/pi's digits).
#include "maths/exact_maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// On x86-64 the two functions are compiled twice, with and without the processor's fused
// multiply-add, and the one the processor has is chosen when the program starts: std::fma is then
// one instruction instead of a call (six times faster than calling the C library's for each).
// The helpers below are inlined into each of the two. A fused multiply-add is exact either way, so
// both give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUORVALE_WITH_FMA_WHERE_THERE_IS __attribute__((target_clones("fma", "default")))
#define QUORVALE_INTO_EACH_CLONE __attribute__((always_inline)) inline
#else
#define QUORVALE_WITH_FMA_WHERE_THERE_IS
#define QUORVALE_INTO_EACH_CLONE inline
#endif

namespace {

constexpr double kTable[440] = {
#include "maths/sin_cos_table.inc"
};

// Series coefficients: sin's for the smallest arguments, then the shorter ones used beside the table.
constexpr double kS1 = -0x1.5555555555555p-3, kS2 = 0x1.1111111110ECEp-7, kS3 = -0x1.A01A019DB08B8p-13,
                 kS4 = 0x1.71DE27B9A7ED9p-19, kS5 = -0x1.ADDFFC2FCDF59p-26;
constexpr double kSn3 = -1.66666666666664880952546298448555E-01, kSn5 = 8.33333214285722277379541354343671E-03;
constexpr double kCs2 = 4.99999999999999999999950396842453E-01, kCs4 = -4.16666666666664434524222570944589E-02,
                 kCs6 = 1.38888874007937613028114285595617E-03;
// Adding 1.5 * 2^45 leaves |x| rounded to a 128th in the low bits: the table's index.
constexpr double kTableShift = 0x1.8p45;
// pi/2 as a double and the rest; then in the parts the reduction by quarter turns takes away.
constexpr double kHalfPi = 0x1.921FB54442D18p0, kHalfPiRest = 0x1.1A62633145C07p-54;
constexpr double kHalfPi1 = 0x1.921FB58000000p0, kHalfPi2 = -0x1.DDE973C000000p-27;
constexpr double kHalfPi3 = -0x1.CB3B398000000p-55, kHalfPi4 = -0x1.d747f23e32ed7p-83;
constexpr double kTwoOverPi = 0x1.45F306DC9C883p-1;
// Adding 1.5 * 2^52 rounds to a whole number, held in the low bits.
constexpr double kWholeShift = 0x1.8p52;

QUORVALE_INTO_EACH_CLONE std::uint32_t LowWord(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<std::uint32_t>(bits);
}

QUORVALE_INTO_EACH_CLONE std::uint32_t MagnitudeHighWord(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<std::uint32_t>(bits >> 32) & 0x7fffffffu;
}

struct TableRow {
    double sin, sinRest, cos, cosRest;
};

// The row of k/128 nearest |x|, and |x| minus that point (exact).
QUORVALE_INTO_EACH_CLONE TableRow RowNear(double magnitude, double& rest) {
    const double shifted = kTableShift + magnitude;
    rest = magnitude - (shifted - kTableShift);
    const std::uint32_t k = LowWord(shifted) << 2;
    return {kTable[k], kTable[k + 1], kTable[k + 2], kTable[k + 3]};
}

// sin(x + dx) for |x| < 0.126 by its series.
QUORVALE_INTO_EACH_CLONE double SinSeries(double x, double dx) {
    const double xx = x * x;
    double p = std::fma(xx, kS5, kS4);
    p = std::fma(xx, p, kS3);
    p = std::fma(xx, p, kS2);
    p = std::fma(xx, p, kS1);
    const double t = std::fma(xx, std::fma(p, x, -0.5 * dx), dx);
    return x + t;
}

// sin(x + dx) for |x| up to about pi/4 (dx far below x's last bit).
QUORVALE_INTO_EACH_CLONE double SinNear(double x, double dx) {
    const double sign = x;
    if (std::fabs(x) < 0.126) return SinSeries(x, dx);
    if (x <= 0) dx = -dx;
    double r = 0.0;
    const TableRow row = RowNear(std::fabs(x), r);
    const double rr = r * r;
    const double s = r + std::fma(r * rr, std::fma(rr, kSn5, kSn3), dx);
    const double c = std::fma(r, dx, rr * std::fma(rr, std::fma(rr, kCs6, kCs4), kCs2));
    const double correction = std::fma(s, row.cos, std::fma(-c, row.sin, std::fma(s, row.cosRest, row.sinRest)));
    return std::copysign(row.sin + correction, sign);
}

// cos(x + dx) likewise.
QUORVALE_INTO_EACH_CLONE double CosNear(double x, double dx) {
    if (x < 0) dx = -dx;
    double r = 0.0;
    const TableRow row = RowNear(std::fabs(x), r);
    r += dx;
    const double rr = r * r;
    const double s = std::fma(r * rr, std::fma(rr, kSn5, kSn3), r);
    const double c = rr * std::fma(rr, std::fma(rr, kCs6, kCs4), kCs2);
    const double correction = std::fma(-s, row.sin, std::fma(-c, row.cos, std::fma(-s, row.sinRest, row.cosRest)));
    return row.cos + correction;
}

struct Reduced {
    int quadrant;
    double a, da;
};

// x minus the nearest whole number n of quarter turns, as a + da, and n modulo 4.
QUORVALE_INTO_EACH_CLONE Reduced ReduceByQuarterTurns(double x) {
    const double t = std::fma(x, kTwoOverPi, kWholeShift);
    const double n = t - kWholeShift;
    const double y = std::fma(-n, kHalfPi2, std::fma(-n, kHalfPi1, x));
    const double t2 = std::fma(-n, kHalfPi3, y);
    double da = std::fma(-n, kHalfPi3, y - t2);
    const double a = std::fma(-n, kHalfPi4, t2);
    da += std::fma(-n, kHalfPi4, t2 - a);
    return {static_cast<int>(LowWord(t) & 3u), a, da};
}

// pi/2 in three parts of 33 bits, each with the rest of pi/2 after it: a whole number below 2^20
// times a part is exact. Beyond 2^19 quarter turns x first loses whole turns of the double 2 pi.
constexpr double kPio2_1 = 0x1.921fb54400000p+0, kPio2_1t = 0x1.0b4611a626331p-34;
constexpr double kPio2_2 = 0x1.0b4611a600000p-34, kPio2_2t = 0x1.3198a2e037073p-69;
constexpr double kPio2_3 = 0x1.3198a2e000000p-69, kPio2_3t = 0x1.b839a252049c1p-104;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
constexpr double kExactReductionLimit = 0x1p19 * kPio2_1;

int BiasedExponent(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7ff);
}

// The reduction for arguments past 105414350: x minus the nearest whole number of quarter turns,
// carrying more of pi/2 where the first parts cancel (x near a multiple of pi/2).
Reduced ReduceLargeArgument(double x) {
    if (std::fabs(x) > kExactReductionLimit) x = std::fmod(x, kTwoPi);
    const double n = (x * kTwoOverPi + kWholeShift) - kWholeShift;
    double r = x - n * kPio2_1;
    double w = n * kPio2_1t;
    double hi = r - w;
    const int exponent = BiasedExponent(x);
    if (exponent - BiasedExponent(hi) > 16) {
        double t = r;
        w = n * kPio2_2;
        r = t - w;
        w = n * kPio2_2t - ((t - r) - w);
        hi = r - w;
        if (exponent - BiasedExponent(hi) > 49) {
            t = r;
            w = n * kPio2_3;
            r = t - w;
            w = n * kPio2_3t - ((t - r) - w);
            hi = r - w;
        }
    }
    return {static_cast<int>(n) & 3, hi, (r - hi) - w};
}

QUORVALE_INTO_EACH_CLONE double SinOfQuarterTurns(int quadrant, double a, double da) {
    const double v = (quadrant & 1) ? CosNear(a, da) : SinNear(a, da);
    return (quadrant & 2) ? -v : v;
}

// Thresholds on the magnitude's high word: below 2^-26 sin(x) is x, below 2^-27 cos(x) is 1; then
// 0.855469, 2.426265 and 105414350.
constexpr std::uint32_t kSinIsX = 0x3e500000, kCosIsOne = 0x3e400000, kTableEnd = 0x3feb6000,
                        kNearHalfPiEnd = 0x400368fd, kQuarterTurnsEnd = 0x419921FB, kNotFinite = 0x7ff00000;

}  // namespace

extern "C" QUORVALE_WITH_FMA_WHERE_THERE_IS double quorvale_sin(double x) {
    const std::uint32_t k = MagnitudeHighWord(x);
    if (k < kSinIsX) return x;
    if (k < kTableEnd) return SinNear(x, 0.0);
    if (k < kNearHalfPiEnd) return std::copysign(CosNear(kHalfPi - std::fabs(x), kHalfPiRest), x);
    if (k < kQuarterTurnsEnd) {
        const Reduced r = ReduceByQuarterTurns(x);
        return SinOfQuarterTurns(r.quadrant, r.a, r.da);
    }
    if (k < kNotFinite) {
        const Reduced r = ReduceLargeArgument(x);
        return SinOfQuarterTurns(r.quadrant, r.a, r.da);
    }
    return x - x;
}

extern "C" QUORVALE_WITH_FMA_WHERE_THERE_IS double quorvale_cos(double x) {
    const std::uint32_t k = MagnitudeHighWord(x);
    if (k < kCosIsOne) return 1.0;
    if (k < kTableEnd) return CosNear(x, 0.0);
    if (k < kNearHalfPiEnd) {
        const double y = kHalfPi - std::fabs(x);
        const double a = y + kHalfPiRest;
        return SinNear(a, (y - a) + kHalfPiRest);
    }
    if (k < kQuarterTurnsEnd) {
        const Reduced r = ReduceByQuarterTurns(x);
        return SinOfQuarterTurns(r.quadrant + 1, r.a, r.da);
    }
    if (k < kNotFinite) {
        const Reduced r = ReduceLargeArgument(x);
        return SinOfQuarterTurns(r.quadrant + 1, r.a, r.da);
    }
    return x - x;
}
