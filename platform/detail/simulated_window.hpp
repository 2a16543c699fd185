// The window a headless run pretends to have: its size in points, its drawable at the simulated
// pixel ratio, and full screen on a simulated 1920 x 1080 display. The pointer is mapped through
// this window into the frame, so every headless surface (SDL's offscreen one, the windowless one)
// must keep it alike for a script to move the same world.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <algorithm>
#include <cstdint>

#include "platform/detail/letterbox.hpp"

namespace quorvale {

// The display a headless window pretends to be on: its size (full screen fills it) and usable area.
inline constexpr int32_t kHeadlessDisplayWidth = 1920;
inline constexpr int32_t kHeadlessDisplayHeight = 1080;

class SimulatedWindow {
public:
    SimulatedWindow() = default;
    // A window of the asked size in points, or (0 x 0) the frame's default size on the display.
    SimulatedWindow(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth, int32_t windowHeight,
                    int32_t pixelRatio)
        : pixelRatio_(std::max(pixelRatio, 1)) {
        if (windowWidth <= 0 || windowHeight <= 0) {
            DefaultWindowSize(
                frameWidth, frameHeight, kHeadlessDisplayWidth, kHeadlessDisplayHeight, windowWidth, windowHeight);
        }
        windowed_ = Sized(windowWidth, windowHeight);
        now_ = windowed_;
    }

    WindowGeometry Geometry() const { return now_; }
    // A resize in full screen changes the window now; leaving full screen brings back the size it
    // had before it went there.
    void Resize(int32_t width, int32_t height) {
        if (width <= 0 || height <= 0) return;
        now_ = Sized(width, height);
        if (!fullscreen_) windowed_ = now_;
    }
    void SetFullscreen(bool on) {
        fullscreen_ = on;
        now_ = on ? Sized(kHeadlessDisplayWidth, kHeadlessDisplayHeight) : windowed_;
    }
    bool Fullscreen() const { return fullscreen_; }

private:
    WindowGeometry Sized(int32_t width, int32_t height) const {
        return WindowGeometry{width, height, width * pixelRatio_, height * pixelRatio_};
    }

    int32_t pixelRatio_ = 1;
    bool fullscreen_ = false;
    WindowGeometry windowed_;  // the size out of full screen
    WindowGeometry now_;
};

}  // namespace quorvale
