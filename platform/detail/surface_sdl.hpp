// The SDL2 surfaces: a window with an OpenGL 3.3 core context, or the same through SDL's
// "offscreen" video driver (EGL; Mesa's llvmpipe where there is no GPU), selected by the program
// itself. Both draw with the GL renderer into an offscreen framebuffer and blit it to the window.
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

namespace quorvale {

// Opens the window (headless: through the offscreen driver); nullptr with a one-line reason.
std::unique_ptr<Surface> OpenSdlSurface(const std::string& title, int32_t width, int32_t height, int32_t depth,
                                        bool headless, bool keepFrames, bool plainDrawing, std::string& error);

// The Windows virtual-key code of an SDL key code (SDL_Keycode), or -1 for keys the kit ignores.
int32_t VirtualKeyFromSdlKeycode(int32_t keycode);
// The kit's button (1 left, 2 right, 3 middle) of an SDL button, or -1.
int32_t KitButtonFromSdlButton(int32_t button);

}  // namespace quorvale
