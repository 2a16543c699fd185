#include "platform/detail/clock.hpp"

#include <cerrno>
#include <ctime>

namespace quorvale {

int32_t Clock::Now() const {
    if (virtual_) return now_;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));  // wraps like a 32-bit tick count
}

void Clock::Sleep(int32_t milliseconds) {
    if (milliseconds <= 0) return;
    if (virtual_) {
        Advance(milliseconds);
        return;
    }
#ifdef __EMSCRIPTEN__
    // A page never blocks: the browser calls each frame when it is due (frame_steps.hpp), so
    // there is nothing to wait for.
#else
    timespec request{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
#endif
}

void Clock::Advance(int32_t milliseconds) {
    if (!virtual_ || milliseconds <= 0) return;
    now_ = static_cast<int32_t>(static_cast<uint32_t>(now_) + static_cast<uint32_t>(milliseconds));
}

}  // namespace quorvale
