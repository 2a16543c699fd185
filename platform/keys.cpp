/*
 * Translates between key codes and the words people read and type. KeyName builds the word by rule
 * or from the table, and KeyFromName searches by calling KeyName on each code, so a key given a
 * name there can be read back without a second list.
 */
#include "platform/keys.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quorvale {
namespace {

// The keys whose names are words; letters, digits, F-keys and the keypad's digits follow rules.
constexpr std::array<std::pair<Key, std::string_view>, 22> kNamed = {{
    {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},
    {Key::Enter, "Enter"},
    {Key::Shift, "Shift"},
    {Key::Ctrl, "Ctrl"},
    {Key::Alt, "Alt"},
    {Key::Pause, "Pause"},
    {Key::CapsLock, "CapsLock"},
    {Key::Esc, "Esc"},
    {Key::Space, "Space"},
    {Key::PageUp, "PageUp"},
    {Key::PageDown, "PageDown"},
    {Key::End, "End"},
    {Key::Home, "Home"},
    {Key::Left, "Left"},
    {Key::Up, "Up"},
    {Key::Right, "Right"},
    {Key::Down, "Down"},
    {Key::Insert, "Insert"},
    {Key::Delete, "Delete"},
    {Key::Plus, "+"},
    {Key::Minus, "-"},
}};

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // can hold.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool InRange(int32_t code, Key first, Key last) { return code >= KeyCode(first) && code <= KeyCode(last); }

}  // namespace

std::string KeyName(Key key) {
    const int32_t code = KeyCode(key);
    // These codes equal the ASCII characters, so code 80 becomes "P".
    if (InRange(code, Key::A, Key::Z) || InRange(code, Key::Num0, Key::Num9))
        return std::string(1, static_cast<char>(code));
    // F5 has code 116, and 116 - 112 + 1 gives "F5".
    if (InRange(code, Key::F1, Key::F12)) return std::string("F").append(std::to_string(code - KeyCode(Key::F1) + 1));
    if (InRange(code, Key::Keypad0, Key::Keypad9))
        return std::string("Keypad").append(std::to_string(code - KeyCode(Key::Keypad0)));
    for (const auto& [named, name] : kNamed) {
        if (named == key) return std::string(name);
    }
    return "";
}

std::optional<Key> KeyFromName(std::string_view name) {
    // Accepted spellings that KeyName never produces; they read back as "Esc", "Ctrl" and "+".
    if (SameWord(name, "Escape")) return Key::Esc;
    if (SameWord(name, "Control")) return Key::Ctrl;
    if (SameWord(name, "=")) return Key::Plus;
    for (int32_t code = 0; code < 256; ++code) {
        const std::string known = KeyName(static_cast<Key>(code));
        // Codes without a name are skipped, so an empty name finds no key instead of matching the
        // first of them.
        if (!known.empty() && SameWord(known, name)) return static_cast<Key>(code);
    }
    return std::nullopt;
}

}  // namespace quorvale
