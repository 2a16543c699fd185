// The elementary functions the world's state depends on, computed by this code alone, so that the
// native program and the page (and Chipmunk inside both) get the same bits from the same input.
// The system's maths libraries (glibc natively, Emscripten's in the page) differ in the last bits,
// and a world that is stepped ten thousand times turns those bits into pixels.
//
// Only IEEE operations are used: +, -, *, /, sqrt, fused multiply-add and exact conversions. The
// compilers may not fuse anything themselves (every build compiles with -ffp-contract=off, no
// fast-math), so the results are the same on any IEEE double machine built this way. sin and cos
// (sin_cos.cpp) follow glibc's operation for operation and give its bits on an x86-64 with FMA, the
// machines the stored runs were made on; the others are within about one unit in the last place
// over the ranges physics uses (tests/test_maths.cpp). sqrt, floor, ceil and fmod are exact
// operations and are left to the system.
#pragma once

#include "maths/exact_maths.h"

namespace quorvale::maths {

inline double Sin(double x) { return quorvale_sin(x); }
inline double Cos(double x) { return quorvale_cos(x); }
inline double Acos(double x) { return quorvale_acos(x); }
inline double Atan2(double y, double x) { return quorvale_atan2(y, x); }
inline double Exp(double x) { return quorvale_exp(x); }
inline double Pow(double x, double y) { return quorvale_pow(x, y); }
// The length of (x, y): the squares are exact in double, so one sum and one sqrt round.
float Hypot(float x, float y);

}  // namespace quorvale::maths
