// maths/: the elementary functions every build computes alike. Their special values (signed
// zeros, infinities, NaN), their accuracy against the system's maths library (within one or two
// units in the last place over the ranges physics uses) — a wrong coefficient, constant or
// quadrant shows as many ulps — and sin and cos bit for bit as glibc gives them on an x86-64 with
// FMA, which the stored runs were made with.
#include <gnu/libc-version.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "maths/exact_maths.hpp"

namespace quorvale {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// The distance between two doubles in units in the last place (0 for two NaNs).
int64_t Ulps(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    auto ordered = [](double v) {
        const int64_t bits = std::bit_cast<int64_t>(v);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(Maths, SpecialValuesAsC99Has) {
    struct Case {
        const char* what;
        double got, want;
    };
    const Case cases[] = {
        {"sin(-0)", maths::Sin(-0.0), -0.0},
        {"sin(tiny)", maths::Sin(1e-300), 1e-300},
        {"cos(0)", maths::Cos(0.0), 1.0},
        {"atan2(+0, +0)", maths::Atan2(0.0, 0.0), 0.0},
        {"atan2(-0, +0)", maths::Atan2(-0.0, 0.0), -0.0},
        {"atan2(+0, -0)", maths::Atan2(0.0, -0.0), kPi},
        {"atan2(-0, -1)", maths::Atan2(-0.0, -1.0), -kPi},
        {"atan2(1, 0)", maths::Atan2(1.0, 0.0), kPi / 2},
        {"atan2(-1, -0)", maths::Atan2(-1.0, -0.0), -kPi / 2},
        {"atan2(1, -inf)", maths::Atan2(1.0, -kInf), kPi},
        {"atan2(-1, inf)", maths::Atan2(-1.0, kInf), -0.0},
        {"atan2(inf, inf)", maths::Atan2(kInf, kInf), kPi / 4},
        {"atan2(-inf, -inf)", maths::Atan2(-kInf, -kInf), -3 * kPi / 4},
        {"atan2(1, 1)", maths::Atan2(1.0, 1.0), kPi / 4},
        {"acos(1)", maths::Acos(1.0), 0.0},
        {"acos(-1)", maths::Acos(-1.0), kPi},
        {"acos(0)", maths::Acos(0.0), kPi / 2},
        {"exp(0)", maths::Exp(0.0), 1.0},
        {"exp(-inf)", maths::Exp(-kInf), 0.0},
        {"exp(inf)", maths::Exp(kInf), kInf},
        {"exp(710)", maths::Exp(710.0), kInf},
        {"exp(-746)", maths::Exp(-746.0), 0.0},
        {"exp(1)", maths::Exp(1.0), 2.718281828459045},
        {"pow(x, 0)", maths::Pow(std::nan(""), 0.0), 1.0},
        {"pow(1, y)", maths::Pow(1.0, std::nan("")), 1.0},
        {"pow(2, 10)", maths::Pow(2.0, 10.0), 1024.0},
        {"pow(2, -1074)", maths::Pow(2.0, -1074.0), std::numeric_limits<double>::denorm_min()},
        {"pow(-2, 3)", maths::Pow(-2.0, 3.0), -8.0},
        {"pow(-2, 2)", maths::Pow(-2.0, 2.0), 4.0},
        {"pow(-0, -1)", maths::Pow(-0.0, -1.0), -kInf},
        {"pow(-0, 0.5)", maths::Pow(-0.0, 0.5), 0.0},
        {"pow(0, -2)", maths::Pow(0.0, -2.0), kInf},
        {"pow(-inf, 3)", maths::Pow(-kInf, 3.0), -kInf},
        {"pow(-inf, -3)", maths::Pow(-kInf, -3.0), -0.0},
        {"pow(0.5, inf)", maths::Pow(0.5, kInf), 0.0},
        {"pow(2, -inf)", maths::Pow(2.0, -kInf), 0.0},
        {"pow(-1, inf)", maths::Pow(-1.0, kInf), 1.0},
        {"pow(4, 0.5)", maths::Pow(4.0, 0.5), 2.0},
        {"hypot(3, 4)", maths::Hypot(3.0f, 4.0f), 5.0},
    };
    for (const Case& c : cases) EXPECT_TRUE(SameBits(c.got, c.want)) << c.what << ": " << c.got << " vs " << c.want;
    for (double nan : {maths::Sin(kInf),
                       maths::Cos(-kInf),
                       maths::Sin(std::nan("")),
                       maths::Acos(1.5),
                       maths::Pow(-2.0, 0.5),
                       maths::Exp(std::nan("")),
                       maths::Atan2(std::nan(""), 1.0)}) {
        EXPECT_TRUE(std::isnan(nan));
    }
}

// Against glibc, which is within one ulp of the truth: a sweep of each function over the inputs
// physics gives it (body angles, damping and bias powers over a frame's time step).
TEST(Maths, WithinAnUlpOrTwoOfTheTruth) {
    struct Range {
        const char* what;
        double (*mine)(double, double);
        double (*system)(double, double);
        double lo, hi, lo2, hi2;
        int64_t ulps;
    };
    const Range ranges[] = {
        {"sin",
         [](double x, double) { return maths::Sin(x); },
         [](double x, double) { return std::sin(x); },
         -1e5,
         1e5,
         0,
         0,
         1},
        {"sin near 0",
         [](double x, double) { return maths::Sin(x); },
         [](double x, double) { return std::sin(x); },
         -1,
         1,
         0,
         0,
         1},
        {"cos",
         [](double x, double) { return maths::Cos(x); },
         [](double x, double) { return std::cos(x); },
         -1e5,
         1e5,
         0,
         0,
         1},
        {"atan2",
         [](double y, double x) { return maths::Atan2(y, x); },
         [](double y, double x) { return std::atan2(y, x); },
         -100,
         100,
         -100,
         100,
         2},
        {"acos",
         [](double x, double) { return maths::Acos(x); },
         [](double x, double) { return std::acos(x); },
         -1,
         1,
         0,
         0,
         2},
        {"exp",
         [](double x, double) { return maths::Exp(x); },
         [](double x, double) { return std::exp(x); },
         -745,
         709,
         0,
         0,
         1},
        {"pow over a time step",
         [](double x, double y) { return maths::Pow(x, y); },
         [](double x, double y) { return std::pow(x, y); },
         0,
         1,
         0,
         0.1,
         1},
        {"pow",
         [](double x, double y) { return maths::Pow(x, y); },
         [](double x, double y) { return std::pow(x, y); },
         0,
         1e10,
         -30,
         30,
         8},
    };
    std::mt19937_64 random(20);
    for (const Range& r : ranges) {
        std::uniform_real_distribution<double> first(r.lo, r.hi), second(r.lo2, r.hi2);
        int64_t worst = 0;
        for (int i = 0; i < 200000; ++i) {
            const double a = first(random), b = r.lo2 == r.hi2 ? 0.0 : second(random);
            const int64_t u = Ulps(r.mine(a, b), r.system(a, b));
            if (u > worst) worst = u;
        }
        EXPECT_LE(worst, r.ulps) << r.what;
    }
    // Near multiples of pi/2 the argument's reduction cancels most of its bits.
    for (double x : {kPi / 2, kPi, 3 * kPi / 2, 100 * kPi, 1e5 * kPi / 2, 710.0 * kPi}) {
        EXPECT_LE(Ulps(maths::Sin(x), std::sin(x)), 1) << x;
        EXPECT_LE(Ulps(maths::Cos(x), std::cos(x)), 1) << x;
    }
}

// sin and cos of glibc 2.36 on an x86-64 with FMA (printed there with %a): one input in each of the
// paths (the series, the table, near pi/2, whole quarter turns), each side of zero.
TEST(Maths, SinAndCosGiveGlibcsBitsAtFixedPoints) {
    struct Case {
        double x, sin, cos;
    };
    const Case cases[] = {
        {0x1.8p-20, 0x1.7fffffffff7p-20, 0x1.fffffffffdcp-1},
        {0x1.999999999999ap-4, 0x1.98eaecb8bcb2cp-4, 0x1.fd712f9a817c1p-1},
        {-0x1p-3, -0x1.feaaeee86ee36p-4, 0x1.fc015527d5bd3p-1},
        {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
        {0x1.b333333333333p-1, 0x1.80a7d34468083p-1, 0x1.51e94f96f971bp-1},
        {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
        {-0x1p+1, -0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
        {0x1.35c28f5c28f5cp+1, 0x1.5237b2ffb1706p-1, -0x1.8062e8553c1aap-1},
        {0x1.8p+1, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
        {0x1.ep+2, 0x1.e041886fcae3p-1, 0x1.62f45e66f5c2fp-2},
        {-0x1.edd2f1a9fbe77p+6, 0x1.9b9dadc41aeb6p-1, -0x1.307e5980a1558p-1},
        {0x1.000cp+12, 0x1.ce98545eba794p-4, 0x1.fcb96711707ecp-1},
        {0x1.312dp+23, 0x1.aea414a8a3352p-2, -0x1.d085be7a8f4a1p-1},
        {0x1.908b1p+26, 0x1.3bea84fae5f62p-3, 0x1.f9df309c51722p-1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBits(maths::Sin(c.x), c.sin)) << "sin(" << c.x << ")";
        EXPECT_TRUE(SameBits(maths::Cos(c.x), c.cos)) << "cos(" << c.x << ")";
    }
}

// Where the system is that glibc on such a processor, a sweep of random angles: any product fused
// where glibc's build did not (or the other way round) shows in a last bit somewhere.
TEST(Maths, SinAndCosAreGlibcsBitForBitOnAnFmaMachine) {
    if (std::strcmp(gnu_get_libc_version(), "2.36") != 0 || !__builtin_cpu_supports("fma")) {
        GTEST_SKIP() << "the system's sin and cos are not glibc 2.36's on a processor with FMA";
    }
    std::mt19937_64 random(36);
    const double ranges[] = {0.126, 0.855469, 2.426265, 10.0, 1e4, 1e8};
    int differing = 0;
    double first = 0.0;
    for (double range : ranges) {
        std::uniform_real_distribution<double> angle(-range, range);
        for (int i = 0; i < 200000; ++i) {
            const double x = angle(random);
            if (SameBits(maths::Sin(x), std::sin(x)) && SameBits(maths::Cos(x), std::cos(x))) continue;
            if (differing++ == 0) first = x;
        }
    }
    EXPECT_EQ(differing, 0) << "the first at " << first;
}

}  // namespace
}  // namespace quorvale
