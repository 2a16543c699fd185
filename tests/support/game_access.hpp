// The game's state as the tests reach it: the level, its foreground and world, the player and the
// object lists. Tests go through these instead of naming the game's globals, so that where the
// game keeps its state is known here alone.
#pragma once

#include <memory>
#include <string>

#include "app/game.hpp"
#include "app/game_state.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"

namespace quorvale::testing {

inline TLevel& GameLevel() { return *Game().CurrentLevel; }
inline const std::shared_ptr<TLayer>& GameForegroundRef() { return Game().CurrentLevel->_FGLayer; }
inline TLayer& GameForeground() { return *Game().CurrentLevel->_FGLayer; }
// The physics world of the level (its foreground layer's space).
inline CPSpace& GameWorld() { return *Game().CurrentLevel->_FGLayer->spaceMap; }
inline const std::shared_ptr<CPSpace>& GameWorldRef() { return Game().CurrentLevel->_FGLayer->spaceMap; }
// The player's squid; null before the game starts.
inline const std::shared_ptr<TSquid>& Player() { return Game().PlayerSquid; }

// The object lists: they exist from the game's start to its end.
inline bool ObjectListsExist() { return BallList || SquidList || TentacleList; }
inline ObjectList<TBall>& Balls() { return *BallList; }
inline ObjectList<TSquid>& Squids() { return *SquidList; }
// Each ball or squid in its list; none before the game starts.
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

// The heads-up text's lines as the last frame drew them (0 usage, 1 the object count, 2 frames per
// second), and the count line for `count` objects.
inline const std::string& HudLine(std::size_t line) { return Game().HudTexts.at(line); }
inline const std::string& HudCountLine() { return HudLine(1); }

// The frames-per-second count: frames counted in the current window, the value on show, and the
// clock time at which the window ends.
struct FpsCount {
    int32_t frames = 0, value = 0, deadline = 0;
};
inline FpsCount Fps() { return {Game().FpsFrames, Game().FpsValue, Game().FpsDeadline}; }
inline std::string HudCountLineFor(int32_t count) { return " Dynamics Object :" + std::to_string(count); }

}  // namespace quorvale::testing
