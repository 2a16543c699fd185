#include "platform/detail/input.hpp"

namespace quorvale {
namespace {

bool ValidKey(int32_t key) { return key >= 0 && key < kKeyCount; }
bool ValidButton(int32_t button) { return button >= 1 && button <= kButtonCount; }
void Count(int32_t& counter) {
    if (counter < 1000000) ++counter;  // saturates: a count nobody reads never overflows
}

}  // namespace

void InputState::Apply(const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::KeyDown:
            if (!ValidKey(event.a)) return;
            Count(keyPresses_[static_cast<std::size_t>(event.a)]);
            keyDown_[static_cast<std::size_t>(event.a)] = true;
            return;
        case ScriptEvent::Kind::KeyUp:
            if (ValidKey(event.a)) keyDown_[static_cast<std::size_t>(event.a)] = false;
            return;
        case ScriptEvent::Kind::MouseDown:
            if (!ValidButton(event.a)) return;
            Count(clicks_[static_cast<std::size_t>(event.a)]);
            buttonDown_[static_cast<std::size_t>(event.a)] = true;
            return;
        case ScriptEvent::Kind::MouseUp:
            if (ValidButton(event.a)) buttonDown_[static_cast<std::size_t>(event.a)] = false;
            return;
        case ScriptEvent::Kind::MouseMove:
            mouseX_ = event.a;
            mouseY_ = event.b;
            return;
        case ScriptEvent::Kind::Close:
            closeRequested_ = true;
            return;
    }
}

int32_t InputState::TakeKeyPresses(int32_t key) {
    if (!ValidKey(key)) return 0;
    const int32_t n = keyPresses_[static_cast<std::size_t>(key)];
    keyPresses_[static_cast<std::size_t>(key)] = 0;
    return n;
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

int32_t InputState::TakeCloseRequest() {
    const bool was = closeRequested_;
    closeRequested_ = false;
    return was ? 1 : 0;
}

}  // namespace quorvale
