#include "app/controls.hpp"

#include <algorithm>
#include <utility>

#include "app/game.hpp"
#include "app/gamepad.hpp"
#include "app/sound.hpp"
#include "editor/editor_session.hpp"
#include "input/bindings.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr int32_t kBallButton = 1;
constexpr int32_t kSquidButton = 2;
constexpr int32_t kImpulse = 35;

// One axis of the push: the keys (-1, 0 or 1) with the pad's deflection, at most a key's worth.
float Push(int32_t keys, float pad) {
    return std::clamp(static_cast<float>(keys) + pad, -1.0f, 1.0f) * static_cast<float>(kImpulse);
}

bool& ReleaseRefused() { return Game().releaseRefused; }

}  // namespace

bool TakeRefusedRelease() { return std::exchange(ReleaseRefused(), false); }

CPVect PointerInLevel() { return ScreenToLevel(MouseXPos(), MouseYPos()); }

// Esc with unsaved edits in the editor asks first; a second Esc soon after quits.
QuitAsked ReadQuitKey() {
    const bool esc = ActionPresses(Action::Quit) != 0 && Game().editor.MayDiscardEdits(Action::Quit);
    return esc || PadAsksToQuit() ? QuitAsked::Yes : QuitAsked::No;
}

void DiscardWorldClicks() {
    MouseClicked(kSquidButton);
    DiscardPadPresses();
}

CPVect ScreenToLevel(int32_t x, int32_t y) {
    const TLayer& fg = *Game().CurrentLevel->_FGLayer;
    return Vec2(static_cast<float>(fg.ScrollX + x), static_cast<float>(fg.ScrollY + y));
}

void DropBallAt(CPVect place) { TBall::Spawn(Game().CurrentLevel->_FGLayer, place, kDroppedBall); }

void ReleaseSquidAt(CPVect place) {
    // In or against rock, the border or another squid, or outside the level, there is no room for
    // a squid: a release there makes nothing.
    if (!TSquid::TentacleDirectionAt(
            *Game().CurrentLevel->_FGLayer, place, kReleasedSquid.count, kReleasedSquid.radius)) {
        ReleaseRefused() = true;
        return;
    }
    TSquid::Spawn(Game().CurrentLevel->_FGLayer, place, kReleasedSquid);
    CueSound(Sound::Pop, place);
}

QuitAsked ReadControls() {
    if (ReadQuitKey() == QuitAsked::Yes) return QuitAsked::Yes;

    const CPVect pad = PadSteering();
    const float dy = Push(ActionHeld(Action::PushDown) - ActionHeld(Action::PushUp), pad.y);
    const float dx = Push(ActionHeld(Action::PushRight) - ActionHeld(Action::PushLeft), pad.x);
    // Once the player's squid is gone there is nothing to push.
    if (Game().PlayerSquid->_body) Game().PlayerSquid->_body->ApplyImpulse(Vec2(dx, dy), ZeroVect);

    if (MouseHeld(kBallButton) != 0) DropBallAt(PointerInLevel());
    if (MouseClicked(kSquidButton) != 0) ReleaseSquidAt(PointerInLevel());
    ReadPadControls();
    return QuitAsked::No;
}

}  // namespace quorvale
