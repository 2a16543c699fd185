// The drawing transform: rotation r (degrees) and scale (sx, sy) map a point (x, y)
// relative to an anchor to anchor + (x cos r sx - y sin r sy, x sin r sx + y cos r sy).
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cmath>

namespace quorvale {

struct Transform {
    float cosR = 1.0f;
    float sinR = 0.0f;
    float sx = 1.0f;
    float sy = 1.0f;

    static Transform Make(float degrees, float scaleX, float scaleY) {
        Transform t;
        t.sx = scaleX;
        t.sy = scaleY;
        // Whole quarter turns are exact, so unrotated and right-angled drawing lands on pixels.
        const double turns = static_cast<double>(degrees) / 90.0;
        if (std::isfinite(turns) && turns == std::floor(turns)) {
            const long quarter = static_cast<long>(std::fmod(turns, 4.0) + 4.0) % 4;
            static constexpr float kCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};
            static constexpr float kSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
            t.cosR = kCos[quarter];
            t.sinR = kSin[quarter];
        } else {
            const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
            t.cosR = static_cast<float>(std::cos(r));
            t.sinR = static_cast<float>(std::sin(r));
        }
        return t;
    }

    // The offset (x, y) from the anchor after rotation and scale.
    float X(float x, float y) const { return x * cosR * sx - y * sinR * sy; }
    float Y(float x, float y) const { return x * sinR * sx + y * cosR * sy; }
};

}  // namespace quorvale
