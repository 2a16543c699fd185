// The registry of built-in resources: bytes compiled into the program, reached by name.
#pragma once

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
