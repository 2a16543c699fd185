// A static segment of the level as the world holds it, read once by the benchmark's scenes.
#pragma once

#include <cstdint>

#include "physics/vect.hpp"

namespace quorvale::bench {

struct LevelSegment {
    CPVect a, b;
    float radius = 0.0f;
    int32_t collisionType = 0;
    float elasticity = 0.0f;
    float friction = 0.0f;
};

}  // namespace quorvale::bench
