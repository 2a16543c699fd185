// The kit's millisecond clock: the system's (real sleeps) or a virtual one, where sleeping and
// pacing only advance a counter, so headless runs and unit tests are deterministic.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

namespace quorvale {

class Clock {
public:
    void UseReal() { virtual_ = false; }
    void UseVirtual(int32_t start) {
        virtual_ = true;
        now_ = start;
    }
    bool IsVirtual() const { return virtual_; }
    // Milliseconds: since system start (real) or since the virtual clock was set.
    int32_t Now() const;
    void Sleep(int32_t milliseconds);
    // Moves the virtual clock on (a stall); the real clock ignores it.
    void Advance(int32_t milliseconds);

private:
    bool virtual_ = false;
    int32_t now_ = 0;
};

}  // namespace quorvale
