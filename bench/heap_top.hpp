// Where a ball dropped straight down first meets the heap: the balls and the level's outline under
// a point, as someone raining balls sees them before moving the pointer there.
#pragma once

#include <vector>

#include "bench/level_segment.hpp"
#include "physics/vect.hpp"

namespace quorvale::bench {

// The y of the centre of a ball of `radius` falling straight down at `x` when it first touches one
// of `balls` (centres of balls of the same radius) or a segment of `level`; +infinity when nothing
// is under it. y grows downwards: the smaller, the higher the heap.
float FirstTouchY(float x, float radius, const std::vector<CPVect>& balls, const std::vector<LevelSegment>& level);

}  // namespace quorvale::bench
