// Library-wide physics operations: start-up, the shape counter and moments of inertia.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vect.hpp"

namespace quorvale {

// The one-time global set-up of the physics library. Chipmunk 7 needs none (its collision
// functions are static tables), so this only exists to keep the start-up sequence readable.
void cpInitChipmunk();
// Chipmunk 7 numbers shapes per space (hash ids are handed out by the space that takes the
// shape), so there is no global counter to reset; kept for the same reason as cpInitChipmunk.
void cpResetShapeIdCounter();

// Moment of a ring / solid disc of mass m between radii r1 and r2, centred at offset.
float cpMomentForCircle(float mass, float r1, float r2, CPVect offset);
// Moment of a solid polygon of mass m with the given corners, moved by offset.
float cpMomentForPoly(float mass, const std::vector<CPVect>& verts, CPVect offset);

}  // namespace quorvale
