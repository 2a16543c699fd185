#include "app/controls.hpp"

#include "app/game.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr int32_t kKeyEsc = 27;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;
constexpr int32_t kBallButton = 1;
constexpr int32_t kSquidButton = 2;
constexpr int32_t kImpulse = 35;

// The pointer in level coordinates, with the scroll that the previous frame left.
CPVect PointerInLevel() {
    const TLayer& fg = *CurrentLevel->_FGLayer;
    return Vec2(static_cast<float>(fg.ScrollX + MouseXPos()), static_cast<float>(fg.ScrollY + MouseYPos()));
}

}  // namespace

void ReadControls() {
    if (KeyPressed(kKeyEsc) != 0) EndProgram(0);

    const int32_t dy = (KeyHeld(kKeyDown) - KeyHeld(kKeyUp)) * kImpulse;
    const int32_t dx = (KeyHeld(kKeyRight) - KeyHeld(kKeyLeft)) * kImpulse;
    // Once the player's squid is gone there is nothing to push.
    if (PlayerSquid->_body) {
        PlayerSquid->_body->ApplyImpulse(Vec2(static_cast<float>(dx), static_cast<float>(dy)), ZeroVect);
    }

    if (MouseHeld(kBallButton) != 0) {
        auto ball = TBall::Create();
        ball->Init(CurrentLevel->_FGLayer, PointerInLevel(), 15.0f, 0.18f, 100, 0.0f, 1.0f);
    }
    // Over rock, against the border or outside the level there is no room for a squid: a click
    // there releases nothing.
    if (MouseClicked(kSquidButton) != 0 && TSquid::TentacleDirectionAt(*CurrentLevel->_FGLayer, PointerInLevel(), 6, 15.0f)) {
        auto squid = TSquid::Create();
        squid->Init(CurrentLevel->_FGLayer, PointerInLevel(), 6, 15.0f, 0.8f, 100, 0.0f, 1.0f);
    }
}

}  // namespace quorvale
