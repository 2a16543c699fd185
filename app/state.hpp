// The state of a run as one JSON object: frames, scroll, object lists, the heads-up text, the player.
#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

std::string StateJson(int32_t framesCompleted);

}  // namespace quorvale
