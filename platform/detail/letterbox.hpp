// Where the game's fixed-size frame sits in a window of any size: as large as fits with its aspect
// kept, centred, with black bars on the sides that differ (letterbox or pillarbox). A pure value,
// so the drawing pass, the pointer mapping and the tests all use the same arithmetic.
//
// Sizes come in two units: the window in points (what the pointer reports) and its drawable in
// pixels (larger on high-DPI displays). The picture is placed in drawable pixels.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvale {

struct WindowGeometry {
    int32_t windowWidth = 0, windowHeight = 0;      // points
    int32_t drawableWidth = 0, drawableHeight = 0;  // pixels
};

struct Letterbox {
    int32_t frameWidth = 0, frameHeight = 0;
    WindowGeometry window;
    // The picture's rectangle in drawable pixels, top-left origin.
    int32_t x = 0, y = 0, width = 0, height = 0;
    double scale = 1.0;  // drawable pixels per frame pixel
    bool whole = true;   // the scale is a whole number: nearest sampling shows it exactly

    static Letterbox Fit(int32_t frameW, int32_t frameH, const WindowGeometry& geometry) {
        Letterbox box;
        box.frameWidth = frameW;
        box.frameHeight = frameH;
        box.window = geometry;
        const int32_t dw = std::max(geometry.drawableWidth, 1), dh = std::max(geometry.drawableHeight, 1);
        if (frameW <= 0 || frameH <= 0) return box;
        // Whole multiples first, so that a size that is one (2048 x 1536) is exactly that.
        const int32_t factor = std::min(dw / frameW, dh / frameH);
        const double fit = std::min(static_cast<double>(dw) / frameW, static_cast<double>(dh) / frameH);
        box.whole = factor >= 1 && factor == fit;
        box.scale = fit;
        box.width = std::clamp(static_cast<int32_t>(std::lround(frameW * fit)), 1, dw);
        box.height = std::clamp(static_cast<int32_t>(std::lround(frameH * fit)), 1, dh);
        box.x = (dw - box.width) / 2;
        box.y = (dh - box.height) / 2;
        return box;
    }

    // True when the picture fills the drawable one to one: nothing to scale.
    bool Identity() const {
        return x == 0 && y == 0 && width == frameWidth && height == frameHeight && window.drawableWidth == frameWidth &&
               window.drawableHeight == frameHeight;
    }

    // A pointer position in window points to a frame pixel. Positions on the bars, or outside the
    // window while a drag is captured, are clamped to the picture's edge: the pointer keeps acting
    // where it last touched the picture instead of far outside what the player sees.
    void ToFrame(int32_t pointX, int32_t pointY, int32_t& frameX, int32_t& frameY) const {
        frameX = Map(pointX, window.windowWidth, window.drawableWidth, x, width, frameWidth);
        frameY = Map(pointY, window.windowHeight, window.drawableHeight, y, height, frameHeight);
    }

private:
    static int32_t Map(int32_t point, int32_t points, int32_t pixels, int32_t offset, int32_t extent, int32_t frame) {
        if (frame <= 0) return point;
        const double perPoint = points > 0 ? static_cast<double>(pixels) / points : 1.0;
        // The centre of the pointer's point, in drawable pixels, then in frame pixels.
        const double pixel = (point + 0.5) * perPoint;
        const double inFrame = (pixel - offset) * frame / std::max(extent, 1);
        return std::clamp(static_cast<int32_t>(std::floor(inFrame)), 0, frame - 1);
    }
};

// The window's starting size: the frame's own where the display's usable area holds it, otherwise
// the largest whole multiple of the frame's aspect (4 x 3 for 1024 x 768) within 90 % of it.
inline void DefaultWindowSize(int32_t frameW, int32_t frameH, int32_t displayW, int32_t displayH, int32_t& width,
                              int32_t& height) {
    width = frameW;
    height = frameH;
    if (displayW <= 0 || displayH <= 0 || (frameW <= displayW && frameH <= displayH)) return;
    int32_t a = frameW, b = frameH;
    while (b != 0) {
        const int32_t r = a % b;
        a = b;
        b = r;
    }
    const int32_t unitW = frameW / a, unitH = frameH / a;
    const int32_t units = std::max(1, std::min(displayW * 9 / 10 / unitW, displayH * 9 / 10 / unitH));
    width = unitW * units;
    height = unitH * units;
}

}  // namespace quorvale
