// The kit's one global drawing state with its defaults on opening and its clamping.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

#include "platform/detail/transform.hpp"

namespace quorvale {

struct DrawState {
    int32_t red = 255, green = 255, blue = 255;  // 0..255
    float alpha = 1.0f;                          // 0..1
    int32_t blend = 1;                           // 1 solid with alpha test, 3 alpha blending
    float lineWidth = 1.0f;
    float rotation = 0.0f;  // degrees
    float scaleX = 1.0f, scaleY = 1.0f;
    float originX = 0.0f, originY = 0.0f;
    int32_t clearRed = 0, clearGreen = 0, clearBlue = 0;
    bool autoCentreHandles = false;  // not reset by opening a window: it belongs to image loading
    Transform transform;             // cached from rotation and scale

    void Reset();  // the state on opening (keeps autoCentreHandles)
    void SetColor(int32_t r, int32_t g, int32_t b);
    void SetAlpha(float a);
    void SetBlend(int32_t mode);
    void SetLineWidth(float width);
    void SetRotation(float degrees);
    void SetScale(float x, float y);
};

// Clamps to [lo, hi]; NaN becomes lo.
float ClampFloat(float value, float lo, float hi);

}  // namespace quorvale
