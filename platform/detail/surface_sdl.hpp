// The SDL2 surfaces: a window with an OpenGL 3.3 core context, or the same through SDL's
// "offscreen" video driver (EGL; Mesa's llvmpipe where there is no GPU), selected by the program
// itself. Both draw the game's frame with the GL renderer and show it through the window's pass
// (window_view.hpp), scaled to the window; headless, the window and its display are simulated.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <memory>
#include <string>

#include "platform/detail/surface.hpp"
#include "platform/picture.hpp"

namespace quorvale {

struct WindowRequest {
    std::string title;
    Picture icon;                               // none when empty
    int32_t frameWidth = 0, frameHeight = 0;    // what the game draws
    int32_t windowWidth = 0, windowHeight = 0;  // the window in points; 0: the default size
    bool windowFitsDisplay = false;             // a given size is held within the usable display
    bool fullscreen = false;
    bool headless = false;      // SDL's offscreen driver; the window and its display are simulated
    bool keepFrames = false;    // keep each game frame for ReadFrame
    bool plainDrawing = false;  // draw every quad, none left out under opaque tiles
    bool keepWindow = false;    // keep each presented window for ReadWindow
    int32_t pixelRatio = 1;     // headless: drawable pixels per point
    int32_t refreshHertz = 0;   // headless: the simulated display's refresh rate with vsync (0: none)
    RendererChoice renderer = RendererChoice::Auto;
    int32_t cpuBands = 0;  // 0: CpuRenderer::DefaultBands
};

// Opens the window (headless: through the offscreen driver); nullptr with a one-line reason.
std::unique_ptr<Surface> OpenSdlSurface(const WindowRequest& request, std::string& error);

// Waits until the audio subsystem that a failed sound output quits on a thread of its own
// (sound_sdl.cpp) is quit: before SDL itself is, and before SDL's audio is used again.
void FinishAudioQuit();

// The Windows virtual-key code of an SDL key code (SDL_Keycode), or -1 for keys the kit ignores.
int32_t VirtualKeyFromSdlKeycode(int32_t keycode);
// The kit's button (1 left, 2 right, 3 middle) of an SDL button, or -1.
int32_t KitButtonFromSdlButton(int32_t button);

}  // namespace quorvale
