// Where a squid can be released. A squid is made with its tentacle laid out straight; made over
// rock or against the border, its shapes would start inside the static geometry, where contacts
// and the tentacle's pins fight and throw bodies across the level. So a squid is only released
// where its body and its laid-out tentacle touch neither the level's rock nor its border nor another
// squid or tentacle, and the body is inside the level and not walled up in rock.
#pragma once

#include <cstdint>
#include <optional>

#include "physics/cp.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

// The direction to lay the tentacle of a squid (body `radius`, tentacle of `count` + 1 segments of
// the given size and radius) at `position`: the left if it fits there, else the first that fits of
// the other compass directions, going round from below; none when the squid fits nowhere here.
std::optional<CPVect> FreeTentacleDirection(const TLayer& layer, CPVect position, float radius, int32_t count,
                                            float size, float segmentRadius);

// Whether `p` lies inside rock: the level's cell sides round it close it in.
bool WalledUpInRock(const CPSpace& world, CPVect p);

}  // namespace quorvale
