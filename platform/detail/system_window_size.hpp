// The size of an SDL window as the window system has it, which is not always what SDL reports:
// SDL takes a full-screen request as done and reports the display's size from then on, but on an
// X server with no window manager nobody carries the request out and the window keeps its size.
#pragma once

#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <optional>

struct SDL_Window;

namespace quorvale {

struct SystemWindowSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The window's size in the window system's own units, asked of it now (one round trip); nullopt
// where the window system is not one this knows how to ask (then SDL's own size holds).
std::optional<SystemWindowSize> AskSystemWindowSize(SDL_Window* window);

}  // namespace quorvale
