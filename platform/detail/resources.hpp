// The registry of built-in resources: bytes compiled into the program, reached by name.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvale {

struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool found = false;
};

// By plain name ("ball.png"); not found if it was never registered.
ResourceBytes FindResource(const std::string& name);
// "incbin::ball.png" -> "ball.png"; false (and `plain` untouched) without the prefix.
bool StripResourcePrefix(const std::string& name, std::string& plain);

}  // namespace quorvale
