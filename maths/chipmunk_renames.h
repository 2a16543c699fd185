/* Included before every Chipmunk source (cmake/chipmunk.cmake): the system's <math.h> is read
   first, as it is, and then the functions Chipmunk reaches through its cpf* names are renamed to
   maths/'s, so that its later #include <math.h> changes nothing and its sin is quorvale_sin.
   sqrt, floor, ceil and fmod are exact operations and stay the system's. */
#ifndef QUORVALE_CHIPMUNK_RENAMES_H
#define QUORVALE_CHIPMUNK_RENAMES_H

#include <math.h>

#include "maths/exact_maths.h"

#define sin quorvale_sin
#define cos quorvale_cos
#define acos quorvale_acos
#define atan2 quorvale_atan2
#define exp quorvale_exp
#define pow quorvale_pow

#endif
