// The physics wrapper: what game code includes to reach Chipmunk.
#pragma once

#include "physics/body.hpp"
#include "physics/library.hpp"
#include "physics/pin_joint.hpp"
#include "physics/pivot_joint.hpp"
#include "physics/shape.hpp"
#include "physics/space.hpp"
#include "physics/vect.hpp"
