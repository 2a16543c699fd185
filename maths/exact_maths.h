/* maths/'s elementary functions under C names (maths/exact_maths.hpp says what they are for):
   Chipmunk, which is C, calls them through maths/chipmunk_renames.h. */
#ifndef QUORVALE_EXACT_MATHS_H
#define QUORVALE_EXACT_MATHS_H

#ifdef __cplusplus
extern "C" {
#endif

double quorvale_sin(double x);
double quorvale_cos(double x);
double quorvale_acos(double x);
double quorvale_atan2(double y, double x);
double quorvale_exp(double x);
double quorvale_pow(double x, double y);

#ifdef __cplusplus
}
#endif

#endif
