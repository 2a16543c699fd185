#include "app/gamepad.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <tuple>

#include "app/controls.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr float kAxisFull = 32767.0f;
// Sticks rest a little off centre; below this they count as centred (SDL's usual dead zone).
constexpr float kDeadZone = 8000.0f;
constexpr float kPointerSpeed = 12.0f;      // screen pixels a frame at full deflection
constexpr int32_t kTriggerHeld = 16384;     // half way down
constexpr int32_t kBackWindowFrames = 120;  // two seconds at 60 frames a second
const std::string kBackReminder = " press Back again to quit";

CPVect pointer{512.0f, 384.0f};
int32_t frame = 0;
int32_t backArmedUntil = -1;  // the frame up to which a second Back quits

// A stick axis as a deflection in -1..1, with the dead zone cut out and the rest rescaled so that
// a stick pushed all the way gives exactly 1.
float Deflection(int32_t raw) {
    const float magnitude = std::min(std::fabs(static_cast<float>(raw)), kAxisFull);
    if (magnitude <= kDeadZone) return 0.0f;
    const float scaled = (magnitude - kDeadZone) / (kAxisFull - kDeadZone);
    return raw < 0 ? -scaled : scaled;
}

float Steer(int32_t stickAxis, int32_t minusButton, int32_t plusButton) {
    const float dpad = static_cast<float>(PadButtonHeld(plusButton) - PadButtonHeld(minusButton));
    return std::clamp(Deflection(PadAxis(stickAxis)) + dpad, -1.0f, 1.0f);
}

CPVect PadPointerInLevel() { return ScreenToLevel(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)); }

}  // namespace

CPVect PadSteering() {
    if (PadInUse() == 0) return ZeroVect;
    return Vec2(Steer(kPadLeftX, kPadDpadLeft, kPadDpadRight), Steer(kPadLeftY, kPadDpadUp, kPadDpadDown));
}

bool PadAsksToQuit() {
    ++frame;
    // Every press counts, not every frame with a press: two presses that land in one frame (a
    // quick double tap between two polls) are a first and a second press.
    for (int32_t presses = PadButtonPressed(kPadBack); presses > 0; --presses) {
        if (frame <= backArmedUntil) return true;
        backArmedUntil = frame + kBackWindowFrames;
    }
    return false;
}

void ReadPadControls() {
    if (PadInUse() == 0) return;
    pointer.x = std::clamp(
        pointer.x + Deflection(PadAxis(kPadRightX)) * kPointerSpeed, 0.0f, static_cast<float>(WindowWidth() - 1));
    pointer.y = std::clamp(
        pointer.y + Deflection(PadAxis(kPadRightY)) * kPointerSpeed, 0.0f, static_cast<float>(WindowHeight() - 1));
    if (PadAxis(kPadRightTrigger) >= kTriggerHeld) DropBallAt(PadPointerInLevel());
    if (PadButtonPressed(kPadRightShoulder) != 0) ReleaseSquidAt(PadPointerInLevel());
}

void DiscardPadPresses() { PadButtonPressed(kPadRightShoulder); }

void DrawPadOverlay() {
    const bool reminder = frame <= backArmedUntil;
    if (PadInUse() == 0 && !reminder) return;
    int32_t red = 0, green = 0, blue = 0;
    GetColor(red, green, blue);
    const float alpha = GetAlpha();
    const int32_t blend = GetBlend();
    const float lineWidth = GetLineWidth();
    SetAlpha(1.0f);
    SetBlend(1);
    if (PadInUse() != 0) {
        // A cross with an open centre, dark under light so it shows on sky and on earth.
        const float x = std::floor(pointer.x), y = std::floor(pointer.y);
        for (const auto& [width, r, g, b] : {std::tuple{4.0f, 0, 0, 0}, std::tuple{2.0f, 255, 230, 0}}) {
            SetLineWidth(width);
            SetColor(r, g, b);
            DrawLine(x - 12.0f, y, x - 4.0f, y, 1);
            DrawLine(x + 4.0f, y, x + 12.0f, y, 1);
            DrawLine(x, y - 12.0f, x, y - 4.0f, 1);
            DrawLine(x, y + 4.0f, x, y + 12.0f, 1);
        }
    }
    if (reminder) {
        SetColor(255, 255, 255);
        DrawString(kBackReminder, 0.0f, 40.0f);
    }
    SetColor(red, green, blue);
    SetAlpha(alpha);
    SetBlend(blend);
    SetLineWidth(lineWidth);
}

std::optional<CPVect> PadPointer() {
    if (PadInUse() == 0) return std::nullopt;
    return Vec2(std::floor(pointer.x), std::floor(pointer.y));
}

void ResetPadControls() {
    pointer = Vec2(512.0f, 384.0f);
    frame = 0;
    backArmedUntil = -1;
}

}  // namespace quorvale
