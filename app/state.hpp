// The state of a run as one JSON object: frames, scroll, object lists, the heads-up text, the player.
#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

std::string StateJson(int32_t framesCompleted);
// The world as the state writes it (the camera's scroll, every object's place, the player), without
// the frame count, the heads-up text, the switches or the level's name: what a shared run hashes,
// the same bytes for the same world on every build.
std::string WorldStateText();

}  // namespace quorvale
