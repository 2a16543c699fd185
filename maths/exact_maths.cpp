#include "maths/exact_maths.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The constants below are the true values rounded (or cut) as named, worked out to 80 digits.
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kPio2 = 0x1.921fb54442d18p+0, kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPi = 0x1.921fb54442d18p+1, kPiLo = 0x1.1a62633145c07p-53;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kThreePio4 = 0x1.2d97c7f3321d2p+1;

// ln 2 as a part of 32 bits (exact times any exponent) and the rest.
constexpr double kLn2Hi = 0x1.62e42fee00000p-1, kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kOneOverLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// exp overflows above and is 0 below these.
constexpr double kExpOverflow = 0x1.62e42fefa39efp+9, kExpUnderflow = -0x1.74910d52d3051p+9;

// atan(j/8), j = 0..8, as a double and the rest of the true value.
constexpr double kAtanHi[9] = {0.0,
                               0x1.fd5ba9aac2f6ep-4,
                               0x1.f5b75f92c80ddp-3,
                               0x1.6f61941e4def1p-2,
                               0x1.dac670561bb4fp-2,
                               0x1.1e00babdefeb4p-1,
                               0x1.4978fa3269ee1p-1,
                               0x1.700a7c5784634p-1,
                               0x1.921fb54442d18p-1};
constexpr double kAtanLo[9] = {0.0,
                               -0x1.cd37686760c17p-59,
                               0x1.8ab6e3cf7afbdp-57,
                               -0x1.c63aae6f6e918p-56,
                               0x1.a2b7f222f65e2p-56,
                               -0x1.928df287a668fp-58,
                               0x1.2419a87f2a458p-56,
                               -0x1.8c34d25aadef6p-56,
                               0x1.1a62633145c07p-55};

// A double's bits and back (std::memcpy rather than std::bit_cast, which not every standard library
// the builds use has yet).
std::uint64_t BitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double FromBits(std::uint64_t bits) {
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// 2^k for -1022 <= k <= 1023, from its bits.
double PowerOfTwo(int k) { return FromBits(static_cast<std::uint64_t>(k + 1023) << 52); }

// x to the nearest whole number, ties to even, for |x| < 2^51: adding 1.5 * 2^52 leaves no
// fraction, and taking it away again is exact.
double NearestWhole(double x) {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// --- atan --------------------------------------------------------------------------------------

// atan(t) for |t| <= 1/16 by its series: the first term left out, t^17/17, is below 2^-64 t.
double AtanSeries(double t) {
    const double z = t * t;
    const double r =
        -1.0 / 3.0 +
        z * (1.0 / 5.0 + z * (-1.0 / 7.0 + z * (1.0 / 9.0 + z * (-1.0 / 11.0 + z * (1.0 / 13.0 + z * (-1.0 / 15.0))))));
    return t + t * z * r;
}

// atan(a) for 0 <= a <= 1: atan(c) for the nearest c = j/8, plus atan of what is left,
// (a - c) / (1 + a c), at most 1/16.
double AtanUpToOne(double a) {
    const int j = static_cast<int>(NearestWhole(a * 8.0));
    if (j == 0) return AtanSeries(a);
    const double c = j / 8.0;
    const double t = (a - c) / (1.0 + a * c);
    return kAtanHi[j] + (kAtanLo[j] + AtanSeries(t));
}

// atan(a) for a >= 0 (infinity included).
double AtanOfNonNegative(double a) {
    if (a <= 1.0) return AtanUpToOne(a);
    return kPio2 - (AtanUpToOne(1.0 / a) - kPio2Lo);
}

// --- exp and log -------------------------------------------------------------------------------

// exp(x + tail) for finite x, tail a correction far below x's last bit: x = k ln 2 + r with
// |r| <= ln 2 / 2, exp(r) by its series (the first term left out, r^14/14!, is below 2^-58), then
// times 2^k.
double ExpWithTail(double x, double tail) {
    if (x > kExpOverflow) return kInfinity;
    if (x < kExpUnderflow) return 0.0;
    const double k = NearestWhole(x * kOneOverLn2);
    const double hi = x - k * kLn2Hi;  // exact: k has at most 11 bits, kLn2Hi 32
    const double lo = k * kLn2Lo - tail;
    const double r = hi - lo;
    const double p =
        1.0 / 2.0 +
        r * (1.0 / 6.0 +
             r * (1.0 / 24.0 +
                  r * (1.0 / 120.0 +
                       r * (1.0 / 720.0 +
                            r * (1.0 / 5040.0 +
                                 r * (1.0 / 40320.0 +
                                      r * (1.0 / 362880.0 +
                                           r * (1.0 / 3628800.0 +
                                                r * (1.0 / 39916800.0 +
                                                     r * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0)))))))))));
    // 1 + hi exactly as a sum of two doubles, so that only the last addition rounds at 1's scale.
    const double one = 1.0 + hi;
    const double oneError = (1.0 - one) + hi;
    const double s = one + (oneError + (r * r * p - lo));
    const int exponent = static_cast<int>(k);
    if (exponent > 1023) return s * 2.0 * PowerOfTwo(exponent - 1);
    if (exponent < -1021) return s * PowerOfTwo(exponent + 54) * 0x1p-54;
    return s * PowerOfTwo(exponent);
}

struct TwoDoubles {
    double hi, lo;  // the value is hi + lo, |lo| far below hi's last bit
};

// The exact product a b as a sum of two doubles (Dekker's, without a fused multiply-add).
TwoDoubles ExactProduct(double a, double b) {
    constexpr double kSplit = 0x1p27 + 1.0;
    const double p = a * b;
    const double ca = kSplit * a, cb = kSplit * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// log x for finite x > 0, to well beyond a double: x = 2^e (1 + f) with 1 + f in [sqrt(2)/2,
// sqrt(2)), and log(1 + f) = f - f^2/2 + s (f^2/2 + R(s^2)), s = f / (2 + f), R = 2 atanh(s)/s - 2
// by its series (the first term left out is below 2^-64).
TwoDoubles LogOfPositive(double x) {
    int e = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 0x1p54;
        e = -54;
    }
    const std::uint64_t bits = BitsOf(x);
    e += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    double m = FromBits((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > kSqrt2) {
        m *= 0.5;
        e += 1;
    }
    const double f = m - 1.0;  // exact
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double series =
        z *
        (2.0 / 3.0 +
         z * (2.0 / 5.0 +
              z * (2.0 / 7.0 +
                   z * (2.0 / 9.0 +
                        z * (2.0 / 11.0 +
                             z * (2.0 / 13.0 +
                                  z * (2.0 / 15.0 +
                                       z * (2.0 / 17.0 + z * (2.0 / 19.0 + z * (2.0 / 21.0 + z * (2.0 / 23.0)))))))))));
    const double halfSquare = 0.5 * f * f;
    const double ek = e;
    const double small = (s * (halfSquare + series) + ek * kLn2Lo) - halfSquare;
    const double big = ek * kLn2Hi;  // exact
    const double sum = big + f;
    const double sumError = (big - (sum - (sum - big))) + (f - (sum - big));  // two-sum, exact
    const double rest = sumError + small;
    const double hi = sum + rest;
    return {hi, rest - (hi - sum)};
}

// x^y for x > 0 finite, y finite: exp(y log x) with log x and the product carried in two doubles,
// so that a large y does not magnify log's rounding.
double PowOfPositive(double x, double y) {
    const TwoDoubles log = LogOfPositive(x);
    const double product = y * log.hi;
    if (!(std::fabs(product) < 2.0 * kExpOverflow)) return product > 0.0 ? kInfinity : 0.0;
    const TwoDoubles exact = ExactProduct(y, log.hi);
    return ExpWithTail(exact.hi, exact.lo + y * log.lo);
}

bool IsOddWhole(double y) { return std::fabs(y) < 0x1p53 && std::floor(y) == y && std::fmod(y, 2.0) != 0.0; }

}  // namespace

extern "C" {

double quorvale_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ay = std::fabs(y), ax = std::fabs(x);
    double angle;  // for y's magnitude; y's sign is put on last
    if (ay == 0.0) {
        angle = std::signbit(x) ? kPi : 0.0;
    } else if (std::isinf(ax)) {
        if (std::isinf(ay))
            angle = x > 0.0 ? kPio4 : kThreePio4;
        else
            angle = x > 0.0 ? 0.0 : kPi;
    } else if (ax == 0.0 || std::isinf(ay)) {
        angle = kPio2;
    } else {
        const double a = AtanOfNonNegative(ay / ax);
        angle = x > 0.0 ? a : kPi - (a - kPiLo);
    }
    return std::signbit(y) ? -angle : angle;
}

double quorvale_acos(double x) {
    if (std::isnan(x)) return x + x;
    if (std::fabs(x) > 1.0) return kNaN;
    return quorvale_atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double quorvale_exp(double x) {
    if (std::isnan(x)) return x + x;
    return ExpWithTail(x, 0.0);
}

double quorvale_pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1.0) return 1.0;
        return (ax < 1.0) == (y > 0.0) ? 0.0 : kInfinity;
    }
    const bool odd = IsOddWhole(y);
    if (ax == 0.0 || std::isinf(ax)) {
        const double magnitude = (ax == 0.0) == (y < 0.0) ? kInfinity : 0.0;
        return std::signbit(x) && odd ? -magnitude : magnitude;
    }
    if (x < 0.0 && std::floor(y) != y) return kNaN;
    const double magnitude = PowOfPositive(ax, y);
    return x < 0.0 && odd ? -magnitude : magnitude;
}

}  // extern "C"

namespace quorvale::maths {

float Hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace quorvale::maths
