// The gamepad's share of the controls: the left stick and the d-pad steer like the arrow keys
// (the stick's push scales with its deflection, full deflection pushes as hard as an arrow), the
// right stick moves a pointer of its own, drawn while the pad is in use, the right trigger rains
// balls at it and the right shoulder releases a squid there. Back quits, but only when pressed
// twice within two seconds: a pad button is easily hit by accident.
#pragma once

#include <optional>

#include "physics/cp.hpp"

namespace quorvale {

// The steering of this frame, each axis in -1..1 (0 without a pad).
CPVect PadSteering();
// True on the second press of Back within two seconds of the first; the first shows a reminder.
// Call once a frame, first.
bool PadAsksToQuit();
// Moves the pointer; rains and releases at it. Call once a frame, after the keyboard and mouse.
void ReadPadControls();
// Drops the presses that act on the world (the right shoulder's releases), as a click made while
// the world stands still is dropped.
void DiscardPadPresses();
// Draws the pad's pointer and the Back reminder, while a pad is in use; leaves the draw state as
// it found it.
void DrawPadOverlay();
// The pad pointer in screen pixels while a pad is in use.
std::optional<CPVect> PadPointer();
// Forgets the pointer and a pending Back (a new game).
void ResetPadControls();

}  // namespace quorvale
