/*
 * Turns input events into state that can be asked for: what is held now, and how often something
 * was pressed since it was last asked. Apply takes the events in order; the Take methods return a
 * count and set it to zero, so a second caller gets 0, while the Down methods change nothing. The
 * two are kept apart so that a key pressed and released between two queries still counts as one
 * press. Codes out of range are ignored or read as 0 or false.
 */
#include "platform/detail/input.hpp"

namespace quorvale {
namespace {

bool ValidKey(int32_t key) { return key >= 0 && key < kKeyCount; }
// Buttons count from 1 and index their arrays directly, unlike keys, pad axes and pad buttons,
// which count from 0.
bool ValidButton(int32_t button) { return button >= 1 && button <= kButtonCount; }
bool ValidPadAxis(int32_t axis) { return axis >= 0 && axis < kPadAxisCount; }
bool ValidPadButton(int32_t button) { return button >= 0 && button < kPadButtonCount; }
void Count(int32_t& counter) {
    if (counter < 1000000) ++counter;  // saturates: a count nobody reads never overflows
}

}  // namespace

void InputState::Apply(const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::KeyDown:
            if (!ValidKey(event.a)) return;
            Count(keyPresses_[static_cast<std::size_t>(event.a)]);
            // The chord is read before this key is marked as down, so a first press of Ctrl itself
            // is not counted under Ctrl. Each press goes into both counters, and taking one leaves
            // the other.
            Count(chordPresses_[static_cast<std::size_t>(event.a)][HeldChord()]);
            keyDown_[static_cast<std::size_t>(event.a)] = true;
            return;
        case ScriptEvent::Kind::KeyUp:
            if (ValidKey(event.a)) keyDown_[static_cast<std::size_t>(event.a)] = false;
            return;
        case ScriptEvent::Kind::MouseDown:
            if (!ValidButton(event.a)) return;
            // The device used last decides this flag: mouse presses and moves clear it, pad
            // presses and axis events set it, and keys and releases leave it alone.
            padInUse_ = false;
            Count(clicks_[static_cast<std::size_t>(event.a)]);
            buttonDown_[static_cast<std::size_t>(event.a)] = true;
            return;
        case ScriptEvent::Kind::MouseUp:
            if (ValidButton(event.a)) buttonDown_[static_cast<std::size_t>(event.a)] = false;
            return;
        case ScriptEvent::Kind::MouseMove:
            MovePointer(event.a, event.b);
            padInUse_ = false;
            return;
        case ScriptEvent::Kind::Close: closeRequested_ = true; return;
        case ScriptEvent::Kind::FocusLost:
        // Releases may go elsewhere once the window has lost focus or is hidden, so everything
        // held is let go here; otherwise a key could stay down with no event to end it.
        case ScriptEvent::Kind::Hidden: ReleaseAll(); return;
        case ScriptEvent::Kind::PadAxis:
            if (!ValidPadAxis(event.a)) return;
            padAxes_[static_cast<std::size_t>(event.a)] = event.b;
            padInUse_ = true;
            return;
        case ScriptEvent::Kind::PadDown:
            if (!ValidPadButton(event.a)) return;
            Count(padPresses_[static_cast<std::size_t>(event.a)]);
            padDown_[static_cast<std::size_t>(event.a)] = true;
            padInUse_ = true;
            return;
        case ScriptEvent::Kind::PadUp:
            if (ValidPadButton(event.a)) padDown_[static_cast<std::size_t>(event.a)] = false;
            return;
        case ScriptEvent::Kind::WindowSize:
        case ScriptEvent::Kind::FocusGained:
        case ScriptEvent::Kind::Shown: return;  // the window's business (kit.cpp)
    }
}

int32_t InputState::TakeKeyPresses(int32_t key) {
    if (!ValidKey(key)) return 0;
    const int32_t n = keyPresses_[static_cast<std::size_t>(key)];
    keyPresses_[static_cast<std::size_t>(key)] = 0;
    return n;
}

int32_t InputState::TakeChordPresses(int32_t key, int32_t chord) {
    // The chord must match exactly: a press made with Ctrl and Shift held is not returned to a
    // caller asking for Ctrl alone.
    if (!ValidKey(key) || chord < 0 || chord > 3) return 0;
    int32_t& presses = chordPresses_[static_cast<std::size_t>(key)][static_cast<std::size_t>(chord)];
    const int32_t n = presses;
    presses = 0;
    return n;
}

std::size_t InputState::HeldChord() const {
    return (keyDown_[kCtrlKey] ? static_cast<std::size_t>(kChordCtrl) : 0u) |
           (keyDown_[kShiftKey] ? static_cast<std::size_t>(kChordShift) : 0u);
}

bool InputState::KeyDown(int32_t key) const { return ValidKey(key) && keyDown_[static_cast<std::size_t>(key)]; }

int32_t InputState::TakeClicks(int32_t button) {
    if (!ValidButton(button)) return 0;
    const int32_t n = clicks_[static_cast<std::size_t>(button)];
    clicks_[static_cast<std::size_t>(button)] = 0;
    return n;
}

bool InputState::ButtonDown(int32_t button) const {
    return ValidButton(button) && buttonDown_[static_cast<std::size_t>(button)];
}

// Clears only what is held. Presses already counted, a pending close request and the pad-in-use
// flag survive, so a press made just before the focus went is still delivered.
void InputState::ReleaseAll() {
    keyDown_.fill(false);
    buttonDown_.fill(false);
    padDown_.fill(false);
    padAxes_.fill(0);
}

int32_t InputState::PadAxisValue(int32_t axis) const {
    return ValidPadAxis(axis) ? padAxes_[static_cast<std::size_t>(axis)] : 0;
}

bool InputState::PadButtonDown(int32_t button) const {
    return ValidPadButton(button) && padDown_[static_cast<std::size_t>(button)];
}

int32_t InputState::TakePadPresses(int32_t button) {
    if (!ValidPadButton(button)) return 0;
    const int32_t n = padPresses_[static_cast<std::size_t>(button)];
    padPresses_[static_cast<std::size_t>(button)] = 0;
    return n;
}

// Several close events before one call are answered as a single request.
int32_t InputState::TakeCloseRequest() {
    const bool was = closeRequested_;
    closeRequested_ = false;
    return was ? 1 : 0;
}

}  // namespace quorvale
