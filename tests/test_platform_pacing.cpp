// Frame pacing of Flip(-1) and the virtual clock.
#include <gtest/gtest.h>

#include "platform/detail/pacing.hpp"
#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

// A 60 Hz frame lasts 1000/60 ms, which whole milliseconds can't hold: step is the quotient 16 and
// rest the remainder 40. The remainders add up to the missing time, 60 * 16 + 60 * 40 / 60 = 1000.
TEST(Pacing, SixtyFramesTakeOneSecond) {
    FramePacer pacer;
    pacer.Start(60, 0);
    EXPECT_EQ(pacer.step, 16);
    EXPECT_EQ(pacer.rest, 40);
    int32_t clock = 0;
    for (int i = 0; i < 60; ++i) clock += pacer.NextFrame(clock);
    EXPECT_EQ(clock, 1000);
    EXPECT_EQ(pacer.next, 1000);
    EXPECT_EQ(pacer.sum, 0);
    // Ten more seconds in a row: a rounding error kept from frame to frame would show here as
    // drift from 11000.
    for (int i = 0; i < 600; ++i) clock += pacer.NextFrame(clock);
    EXPECT_EQ(clock, 11000);
}

TEST(Pacing, FrameLengthsAreSixteenOrSeventeen) {
    FramePacer pacer;
    pacer.Start(60, 5);
    int32_t clock = 5;
    int seventeens = 0;
    for (int i = 0; i < 60; ++i) {
        const int32_t sleep = pacer.NextFrame(clock);
        ASSERT_TRUE(sleep == 16 || sleep == 17) << sleep;
        seventeens += sleep == 17;
        clock += sleep;
    }
    // Sixteens alone give 960 ms, so 40 of the 60 frames must carry one extra millisecond.
    EXPECT_EQ(seventeens, 40);
}

TEST(Pacing, StallRestartsFromNowWithoutCatchingUp) {
    FramePacer pacer;
    pacer.Start(60, 0);
    int32_t clock = 0;
    for (int i = 0; i < 10; ++i) clock += pacer.NextFrame(clock);
    clock += 500;  // a long frame
    // The deadline is already far behind the clock, so there is no sleep and next moves up to now.
    // Keeping the old deadline would make the following frames run without sleep until the 500 ms
    // were made up.
    EXPECT_EQ(pacer.NextFrame(clock), 0);
    EXPECT_EQ(pacer.next, clock);
    const int32_t sleep = pacer.NextFrame(clock);  // then it resumes at the normal rhythm
    EXPECT_TRUE(sleep == 16 || sleep == 17);
}

TEST(Pacing, SlightlyLateFrameSleepsOnlyTheRest) {
    FramePacer pacer;
    pacer.Start(60, 0);
    EXPECT_EQ(pacer.NextFrame(10), 6);  // next = 16, clock 10
}

TEST(Pacing, ClockWrapsAround) {
    FramePacer pacer;
    // The first six frames take exactly 100 ms and bring the clock to the int32_t maximum; the
    // seventh carries it over to negative values.
    const int32_t start = std::numeric_limits<int32_t>::max() - 100;
    pacer.Start(60, start);
    int64_t elapsed = 0;
    int32_t clock = start;
    for (int i = 0; i < 60; ++i) {
        const int32_t sleep = pacer.NextFrame(clock);
        ASSERT_GE(sleep, 16);
        ASSERT_LE(sleep, 17);
        elapsed += sleep;
        // Added as unsigned, because signed overflow is undefined behaviour.
        clock = static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(sleep));
    }
    EXPECT_EQ(elapsed, 1000);
}

TEST(Pacing, FlipPacesTheVirtualClock) {
    OpenFresh(0);
    for (int i = 0; i < 60; ++i) Flip(-1);
    EXPECT_EQ(MillisecondClock(), 1000);
    EXPECT_EQ(FramesPresented(), 60);
    AdvanceVirtualClock(300);  // a stall
    Flip(-1);
    // Only the stall itself passes, 1000 + 300: the late Flip adds no sleep.
    EXPECT_EQ(MillisecondClock(), 1300);
    Flip(-1);
    EXPECT_TRUE(MillisecondClock() == 1316 || MillisecondClock() == 1317);
    Flip(0);  // no pacing
    EXPECT_TRUE(MillisecondClock() == 1316 || MillisecondClock() == 1317);
}

TEST(Clock, VirtualSleepAdvances) {
    OpenFresh(40);
    EXPECT_EQ(MillisecondClock(), 40);
    SleepMillis(10);
    EXPECT_EQ(MillisecondClock(), 50);
    SleepMillis(-5);
    EXPECT_EQ(MillisecondClock(), 50);
}

}  // namespace
}  // namespace quorvale
