// How the program is run: the window or headless, scripted or live input, recording, screenshots.
// Only the application's entry uses this; the game itself sees the kit of kit.hpp alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.hpp"
#include "script/input_script.hpp"

namespace quorvale {

// The largest drawable side the window is drawn and kept at, in pixels (window points times the
// pixel ratio): what OpenGL's renderbuffers and viewports hold on common drivers (software GL
// included), and a window shot of at most 1 GiB of RGBA. A GL that holds less refuses it at run
// time (PresentedWindow then says why).
inline constexpr int32_t kMaxDrawableSide = 16384;

// Which renderer draws the frame: the CPU's (cpu_renderer.hpp), GL's, or, for auto, the CPU's
// where GL is a software rasteriser or missing and GL's on a real GPU.
enum class RendererChoice { Auto, Cpu, Gl };

struct RunOptions {
    bool headless = false;  // SDL's offscreen driver and a virtual clock
    RendererChoice renderer = RendererChoice::Auto;
    int32_t cpuBands = 0;             // the CPU renderer's threads (0: one a core, up to 8), for benchmarks
    std::vector<ScriptEvent> script;  // replayed: events of frame F apply before frame F reads input
    bool recordInput = false;         // keep this run's input for RecordedInput()
    // Keep each presented frame where PresentedFrame and WriteScreenshot read it. It costs a copy
    // of the whole window per frame; without it frames are drawn straight into the window.
    bool keepFrames = true;
    // Draw every primitive as submitted: no quads left out under opaque tiles. For comparing
    // pixels and costs with the renderer's savings.
    bool plainDrawing = false;
    // The window around the frame (window_view.hpp): its starting size in points (0: the frame's
    // size where the display holds it), full screen, and keeping each presented window for
    // PresentedWindow / WriteWindowShot (a copy of the window per frame).
    int32_t windowWidth = 0, windowHeight = 0;
    // The starting size is held within the display's usable area (a remembered size: the display
    // may be smaller than the one it was remembered on); an asked-for size is taken as it is.
    bool windowFitsDisplay = false;
    bool fullscreen = false;
    bool keepWindow = false;
    // Headless only, for tests: a simulated display. Its drawable has `pixelRatio` pixels per point
    // (2: a laptop at 200 %), and with `refreshHertz` it refreshes that often with vsync, each
    // present advancing the virtual clock by one refresh.
    int32_t pixelRatio = 1;
    int32_t refreshHertz = 0;
};

// Chooses the surface, clock and input source; call once before OpenGraphicsWindow. Headless
// selects SDL's offscreen driver (no display needed) and a virtual clock starting at 0, which
// sleeps and pacing advance instead of waiting. Without a call: a real window and the real clock.
void ConfigureKit(const RunOptions& options);
// Why the last OpenGraphicsWindow answered 0 (one line), or empty.
const std::string& KitError();
// The input of this run so far, as script events (with recordInput).
const std::vector<ScriptEvent>& RecordedInput();
// While a script drives the game, the window's own key and focus events are kept from it (all but
// Esc, which reaches it too: a person can always quit). Answers those collected since the last
// call (the newest 1,024 at most), in order, and forgets them: a replay's timeline reads its keys
// here.
std::vector<ScriptEvent> TakeSetAsideWindowEvents();
// Starts the script again from its frame 0, with nothing held and nothing recorded (a replay
// seeking back).
void RewindScript();
// The script's events not yet applied are dropped: from the next frame the window's own input
// drives the game, and is recorded after what the script applied (a replay taken over).
void StopScript();
// While on, Flip counts the frame and takes its events but neither presents nor paces it: a
// replay seeking forward runs frames as fast as the machine allows.
void FastForward(bool on);
// Presents what was drawn since Cls, paced, and takes the window's events, without counting a
// frame or applying input: a paused replay keeps its window alive and its script where it was.
void FlipHeld();
// Writes the last presented frame as a PNG, whole or not at all. Answers an empty string or a
// one-line error naming the file; nothing is written before a frame has been presented.
// Works while the window is open and after CloseGraphicsWindow (which keeps the last frame).
std::string WriteScreenshot(const std::string& path);
// The last presented frame (window size, top row first, opaque); empty with a reason if none.
Picture PresentedFrame(std::string& error);
// Writes the whole window as last presented, bars included, at its drawable size (keepWindow).
std::string WriteWindowShot(const std::string& path);
// The whole window as last presented (keepWindow); empty with a reason if none.
Picture PresentedWindow(std::string& error);
// The renderer drawing the open window's frames ("cpu" or "gl"), or the last window's once it has
// closed; empty before any window opened.
const std::string& ActiveRenderer();
// Number of Flip calls since the window opened (game frames).
int32_t FramesPresented();
// Number of times a picture was handed to the display since the window opened: with vsync on a
// display faster than 60 Hz a game frame is shown more than once, on a slower one some not at all.
int32_t DisplayPresents();
// GL draw calls issued by the last presented frame (0 without GL).
int32_t LastFrameDrawCalls();
// The next presented frame is kept for PresentedFrame and WriteScreenshot, also without keepFrames.
void KeepNextFrame();
// How long the last Flip took to present, in milliseconds, the pacing wait left out.
double LastPresentMilliseconds();
// What the renderer saved in the last presented frame: quads left out because opaque tiles drawn
// later hide them, and whether its backdrop was copied from the frames before (nothing without GL
// or with plain drawing).
struct DrawSavings {
    int32_t hiddenQuads = 0;
    bool backdropCopied = false;  // the opaque tiles it starts with were the last frames': copied
    int32_t composedPairs = 0;    // pictures and the highlights over them drawn as one quad each
};
DrawSavings LastFrameSavings();
// The window as it is now: its size in points and whether it is in full screen (all zero and
// false before it opens).
struct WindowPlacement {
    int32_t width = 0, height = 0;
    bool fullscreen = false;
};
WindowPlacement CurrentWindowPlacement();
// Waits until every presented frame has been drawn, so that a benchmark can time other work with
// the GL driver idle (headless, the last frame is otherwise drawn while the next one is made); a
// window's last swap, which software GL puts off until the next frame, is made (a run's end).
void FinishDrawing();

}  // namespace quorvale
