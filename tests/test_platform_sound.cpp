// The sound output on SDL's audio device: a failed open (no sound card, here an ALSA output that
// does not exist) leaves SDL's audio ready to be opened again, whichever way the failed one is
// quit, and a working device (SDL's dummy driver) then asks for samples.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kit.hpp"

namespace quorvale {
namespace {

void CountCalls(void* user, int16_t* interleaved, std::size_t frames) {
    for (std::size_t i = 0; i < frames * 2; ++i) interleaved[i] = 0;
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

bool FailToOpen() {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "quorvale-no-such-output", 1);
    std::atomic<int> calls{0};
    std::string error;
    const bool opened = OpenSoundOutput(CountCalls, &calls, error);
    EXPECT_FALSE(opened);
    EXPECT_NE(error, "");
    return !opened;
}

TEST(SoundOutput, AFailedOpenLeavesTheNextOneWorking) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(FailToOpen());
        if (round == 1) CloseSoundOutput();  // closed at once, and also opened over at once
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::atomic<int> calls{0};
        std::string error;
        ASSERT_TRUE(OpenSoundOutput(CountCalls, &calls, error)) << error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(calls.load(), 0) << "the device asked for samples";
        CloseSoundOutput();
    }
    ASSERT_TRUE(FailToOpen());
    CloseSoundOutput();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
}

}  // namespace
}  // namespace quorvale
