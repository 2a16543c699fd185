// The game's state as the tests reach it: the level, its foreground and world, the player and the
// object lists. Tests go through these instead of naming the game's globals, so that where the
// game keeps its state is known here alone.
#pragma once

#include <memory>
#include <string>

#include "app/game.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"

namespace quorvale::testing {

inline TLevel& GameLevel() { return *CurrentLevel; }
inline const std::shared_ptr<TLayer>& GameForegroundRef() { return CurrentLevel->_FGLayer; }
inline TLayer& GameForeground() { return *CurrentLevel->_FGLayer; }
// The physics world of the level (its foreground layer's space).
inline CPSpace& GameWorld() { return *CurrentLevel->_FGLayer->spaceMap; }
// The player's squid; null before the game starts.
inline const std::shared_ptr<TSquid>& Player() { return PlayerSquid; }

// The object lists; empty before the game starts.
template <typename Visit>
void EachBall(Visit visit) {
    if (BallList) {
        for (const auto& ball : *BallList) visit(ball);
    }
}
template <typename Visit>
void EachSquid(Visit visit) {
    if (SquidList) {
        for (const auto& squid : *SquidList) visit(squid);
    }
}
inline int32_t SquidCount() { return SquidList ? SquidList->Length() : 0; }
inline int32_t TentacleCount() { return TentacleList ? TentacleList->Length() : 0; }

// The heads-up text's object count line as the last frame drew it, and the line it shows for
// `count` objects.
inline const std::string& HudCountLine() { return HudTexts[1]; }
inline std::string HudCountLineFor(int32_t count) { return " Dynamics Object :" + std::to_string(count); }

}  // namespace quorvale::testing
