// ReadControls: Esc ends the run, the arrows (and a gamepad, gamepad.hpp) push the player's
// squid, the left button drops a ball every frame it is held, a right click releases a squid.
#pragma once

#include <cstdint>

#include "physics/cp.hpp"

namespace quorvale {

// Whether the player asked in this frame to end the run (Esc, the pad's Back twice). The frame
// that reads a quit goes no further: it is neither counted nor presented, and the run ends in order.
enum class QuitAsked : bool { No, Yes };

// Reads the quit key first: on a quit nothing else is read.
[[nodiscard]] QuitAsked ReadControls();
// A screen position in level coordinates, with the scroll that the previous frame left.
CPVect ScreenToLevel(int32_t x, int32_t y);
// What the buttons do, at a place in the level.
void DropBallAt(CPVect place);
void ReleaseSquidAt(CPVect place);
// Whether a release found no room since the last call (the sandbox says so on its note line).
bool TakeRefusedRelease();
// The pointer in level coordinates, with the scroll that the previous frame left.
CPVect PointerInLevel();
// Esc or the pad's Back twice; read by every frame, also those in which the world stands still.
[[nodiscard]] QuitAsked ReadQuitKey();
// Takes the clicks (and the pad's presses) that would act on the world and drops them: a click made
// while the world stood still does nothing later.
void DiscardWorldClicks();

}  // namespace quorvale
