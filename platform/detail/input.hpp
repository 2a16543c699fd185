// Polled keyboard, mouse and gamepad state: presses and clicks counted once until read, keys
// and buttons held until released, the pointer, the pad's axes, and close requests. Fed with ScriptEvents, whether
// they come from SDL, a script or a test.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/kit.hpp"
#include "script/input_script.hpp"

namespace quorvale {

constexpr int32_t kKeyCount = 256;   // virtual-key codes 0..255
constexpr int32_t kButtonCount = 3;  // 1 left, 2 right, 3 middle

class InputState {
public:
    void Reset() { *this = InputState{}; }
    void Apply(const ScriptEvent& event);

    int32_t TakeKeyPresses(int32_t key);
    // Presses of `key` with exactly the modifiers `chord` held (kChordCtrl, kChordShift).
    int32_t TakeChordPresses(int32_t key, int32_t chord);
    bool KeyDown(int32_t key) const;
    int32_t TakeClicks(int32_t button);
    bool ButtonDown(int32_t button) const;
    int32_t MouseX() const { return mouseX_; }
    int32_t MouseY() const { return mouseY_; }
    // 1 once after a close request, else 0.
    int32_t TakeCloseRequest();
    // Lets go of every key, button and pad control, as their releases would (focus lost): nothing
    // stays held while the window cannot see it let go.
    void ReleaseAll();
    // Moves the pointer to a frame position (mouse-moves arrive in window points, the kit maps them).
    void MovePointer(int32_t x, int32_t y) {
        mouseX_ = x;
        mouseY_ = y;
    }

    int32_t PadAxisValue(int32_t axis) const;
    bool PadButtonDown(int32_t button) const;
    int32_t TakePadPresses(int32_t button);
    bool PadInUse() const { return padInUse_; }

private:
    static constexpr auto kShiftKey = static_cast<std::size_t>(Key::Shift),
                          kCtrlKey = static_cast<std::size_t>(Key::Ctrl);
    std::size_t HeldChord() const;  // the chord index of the modifiers held now

    std::array<int32_t, kKeyCount> keyPresses_{};
    std::array<bool, kKeyCount> keyDown_{};
    std::array<std::array<int32_t, 4>, kKeyCount> chordPresses_{};  // by the modifiers held at the press
    std::array<int32_t, kButtonCount + 1> clicks_{};
    std::array<bool, kButtonCount + 1> buttonDown_{};
    int32_t mouseX_ = 0, mouseY_ = 0;
    std::array<int32_t, kPadAxisCount> padAxes_{};
    std::array<bool, kPadButtonCount> padDown_{};
    std::array<int32_t, kPadButtonCount> padPresses_{};
    bool padInUse_ = false;
    bool closeRequested_ = false;
};

}  // namespace quorvale
