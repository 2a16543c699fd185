/*
 * Stores drawing settings, forcing most into a usable range first: colour channels, alpha and line
 * width are clamped, and a rotation or scale that is not finite falls back to neutral. Rotation
 * and scale share one cached transform, so either setter rebuilds it from both.
 */
#include "platform/detail/draw_state.hpp"

#include <algorithm>
#include <cmath>

namespace quorvale {

float ClampFloat(float value, float lo, float hi) {
    if (!(value >= lo)) return lo;  // also NaN
    return value > hi ? hi : value;
}

namespace {
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
}  // namespace

void DrawState::Reset() {
    const bool keepAuto = autoCentreHandles;
    *this = DrawState{};
    // The whole-object assignment above would otherwise put this flag back to its default.
    autoCentreHandles = keepAuto;
}

void DrawState::SetColor(int32_t r, int32_t g, int32_t b) {
    red = std::clamp(r, 0, 255);
    green = std::clamp(g, 0, 255);
    blue = std::clamp(b, 0, 255);
}

void DrawState::SetAlpha(float a) { alpha = ClampFloat(a, 0.0f, 1.0f); }

void DrawState::SetBlend(int32_t mode) { blend = mode; }

void DrawState::SetLineWidth(float width) { lineWidth = ClampFloat(width, 0.0f, 1.0e6f); }

void DrawState::SetRotation(float degrees) {
    rotation = Finite(degrees, 0.0f);
    transform = Transform::Make(rotation, scaleX, scaleY);
}

void DrawState::SetScale(float x, float y) {
    scaleX = Finite(x, 1.0f);
    scaleY = Finite(y, 1.0f);
    transform = Transform::Make(rotation, scaleX, scaleY);
}

}  // namespace quorvale
