// The sandbox around the game's frame: pause (P), one frame at a time (N), restart (R), the next or
// previous level (L, Shift+L), the help,
// debug view and profile overlays (F1, F2, F3), screenshots (F12) and the middle-button grab.
// With none of its keys used, a sandbox frame is exactly the game's frame.
#pragma once

#include <cstdint>
#include <string>

#include "app/controls.hpp"
#include "app/grab.hpp"
#include "overlays/debug_view.hpp"
#include "overlays/status.hpp"

namespace quorvale {

// The sandbox's own state, which the game state holds: what is on, the grab and the note line.
struct SandboxSession {
    bool paused = false;
    bool stepping = false;         // paused, and this frame advances the world by one
    bool screenshotAsked = false;  // this frame is kept and written after it is presented
    bool help = false;
    bool profile = false;
    DebugView debugView = DebugView::Off;
    Grab grab;
    Note note;
    int32_t noteUntil = 0;  // kit clock
};

// What the state shows of the sandbox.
struct SandboxState {
    bool paused = false;
    int32_t debugView = 0;  // 0 off, 1 shapes and joints, 2 with contacts
    bool profile = false;
    bool help = false;
    bool grabbing = false;
    std::string note;  // the note shown at the bottom, or empty
};

// The sandbox's keys, then the game's frame (or, paused, the world as it stands), the overlays,
// present, and a screenshot if one was asked for. On a quit the frame ends where the quit is read.
// The program runs it through RunOneFrame (app/frame.hpp).
QuitAsked SandboxFrame();
SandboxState CurrentSandboxState();
// Lets go of any grab and turns everything off, as at start-up. Call before EndGame.
void ResetSandbox();
// The chosen level's name on the note line for two seconds from the next frame (a level given on
// the command line; L and Shift+L say theirs themselves).
void AnnounceLevel();

}  // namespace quorvale
