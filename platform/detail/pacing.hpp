// Frame pacing of Flip(-1), as a pure value that tests drive with a fake clock.
//
// At rate h: on opening step = 1000 div h, rest = 1000 - step*h, sum = 0, next = clock. Each frame:
// next += step; sum += rest; if sum >= h then sum -= h and next += 1; if next > clock the caller
// sleeps next - clock ms, else next = clock (a stall: pacing restarts from now, no catching up).
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

namespace quorvale {

struct FramePacer {
    int32_t hertz = 0;  // 0 or less: no pacing
    int32_t step = 0;
    int32_t rest = 0;
    int32_t sum = 0;
    int32_t next = 0;

    void Start(int32_t rateHertz, int32_t clockNow) {
        hertz = rateHertz;
        step = hertz > 0 ? 1000 / hertz : 0;
        rest = hertz > 0 ? 1000 - step * hertz : 0;
        sum = 0;
        next = clockNow;
    }

    // One frame: answers how many milliseconds to sleep (0 when late). The 32-bit clock may wrap,
    // so "later" is judged on the wrapped difference.
    int32_t NextFrame(int32_t clockNow) {
        if (hertz <= 0) return 0;
        next = Add(next, step);
        sum += rest;
        if (sum >= hertz) {
            sum -= hertz;
            next = Add(next, 1);
        }
        const int32_t ahead = Sub(next, clockNow);
        if (ahead > 0) return ahead;
        next = clockNow;
        return 0;
    }

private:
    static int32_t Add(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    static int32_t Sub(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }
};

}  // namespace quorvale
