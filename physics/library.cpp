/*
 * Wraps Chipmunk's moment calculations in the game's own vector and float types; the two set-up
 * calls do nothing.
 */
#include "physics/library.hpp"

#include "physics/detail/native.hpp"

namespace quorvale {

void cpInitChipmunk() {}

void cpResetShapeIdCounter() {}

float cpMomentForCircle(float mass, float r1, float r2, CPVect offset) {
    // The leading :: names Chipmunk's function, not this wrapper.
    return static_cast<float>(::cpMomentForCircle(mass, r1, r2, ToCp(offset)));
}

float cpMomentForPoly(float mass, const std::vector<CPVect>& verts, CPVect offset) {
    std::vector<cpVect> corners;
    corners.reserve(verts.size());
    for (CPVect v : verts) corners.push_back(ToCp(v));
    // The final 0.0 is the corner radius: sharp corners.
    return static_cast<float>(
        ::cpMomentForPoly(mass, static_cast<int>(corners.size()), corners.data(), ToCp(offset), 0.0));
}

}  // namespace quorvale
