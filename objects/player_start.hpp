// Whether a level has room for the player's squid at its start, by the rule every squid is made
// by (objects/release.hpp): a release there, and the editor's S key, would be refused too. Asked
// when a map is loaded, before any window: a level whose player would be made in rock, against
// its border or outside it (and be lost at once) is refused with one line.
#pragma once

#include <string>

#include "level/tiled_level.hpp"

namespace quorvale {

// Empty when the squid fits at the start, else the line "NAME: WHERE: WHAT" naming the start.
std::string PlayerStartProblem(const MapLevel& level);

// How far from its centre the player's squid reaches, its tentacle laid out straight: the
// collision within it (CollisionAround) is all the question needs.
float PlayerSquidReach();

}  // namespace quorvale
