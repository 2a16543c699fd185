// Which key presses the page keeps from the browser while its canvas has the focus: the game's
// own keys whose browser defaults would take the player out of the game (help pages, the find
// bar, developer tools, the browser's full screen, focus moving on, scrolling, saving or undoing
// in the page). A pure function of the key, so tests check the table directly.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

#include "platform/keys.hpp"

namespace quorvale {

struct PageKey {
    uint32_t code = 0;     // the Windows key code (keyCode), as input scripts use
    bool control = false;  // Ctrl, or Cmd on a Mac (the browser's shortcuts use either)
};

inline bool KeptFromBrowser(const PageKey& key) {
    const auto is = [&key](Key k) { return key.code == static_cast<uint32_t>(KeyCode(k)); };
    const auto from = [&key](Key first, Key last) {
        return key.code >= static_cast<uint32_t>(KeyCode(first)) && key.code <= static_cast<uint32_t>(KeyCode(last));
    };
    if (is(Key::Tab) || is(Key::Space)) return true;
    if (from(Key::PageUp, Key::Down)) return true;  // page keys, Home, End, the arrows
    if (from(Key::F1, Key::F3)) return true;        // help, the debug view, the profile
    if (is(Key::F11) || is(Key::F12)) return true;  // full screen, the screenshot
    // Saving, undoing and the editor's redo (Ctrl+Y opens the history in some browsers).
    return key.control && (is(Key::S) || is(Key::Z) || is(Key::Y));
}

// The key code the game is given for a key the page saw. On a Mac, Cmd is what Ctrl is elsewhere
// (Cmd+S saves, Cmd+Z undoes), so the Cmd keys reach the game as Ctrl; elsewhere that key is the
// system's (Windows' Start menu takes it and its release may never reach the page), so it stays
// apart. The Cmd keys: 91 and 93 (left and right), 224 in Firefox.
inline uint32_t GameKeyCode(uint32_t code, bool mac) {
    constexpr uint32_t kCmdLeft = 91, kCmdRight = 93, kCmdFirefox = 224;  // no keys of the game's own
    if (mac && (code == kCmdLeft || code == kCmdRight || code == kCmdFirefox))
        return static_cast<uint32_t>(KeyCode(Key::Ctrl));
    return code;
}

}  // namespace quorvale
