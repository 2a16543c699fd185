// The keyboard's keys by name, as the kit reports them (the codes are Windows virtual-key codes,
// which input scripts carry as numbers: "12 key-down 80" presses P).
//
// Game code names a key as Key::P or Key::F1, never by its number; KeyName and KeyFromName turn
// a key into the word a person reads ("P", "F1", "Left", "-") and back, for the help and for the
// bindings in settings.ini. Included by platform/kit.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

enum class Key : int32_t {
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Shift = 16,
    Ctrl = 17,
    Alt = 18,
    Pause = 19,
    CapsLock = 20,
    Esc = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Insert = 45,
    Delete = 46,
    Num0 = 48,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A = 65,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Keypad0 = 96,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    F1 = 112,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Plus = 187,   // the = key (+ with Shift), and the keypad's +
    Minus = 189,  // and the keypad's -
};

constexpr int32_t KeyCode(Key key) { return static_cast<int32_t>(key); }

// "A", "F1", "Left", "Space", "-", "+", "Keypad 5", "0"; "" for a code that names no key.
std::string KeyName(Key key);
// The key a name stands for, in any case ("p", "F1", "left", "esc"); nullopt for none.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace quorvale
