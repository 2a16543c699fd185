// A 2,000-ball rain, heard: twenty balls a frame across the view for a hundred frames, then the
// pile settling, all through the game's sound at full volume. The mix never clips and never holds
// more than 24 voices, and it is busy enough that both limits are met by the rules, not by quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/sound.hpp"
#include "audio/mixer.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using Rain = testing::GameTest;

TEST_F(Rain, TwoThousandBallsNeverClipAndNeverPassTwentyFourVoices) {
    OpenSound({false, true});
    SetSoundVolume(10);
    for (int32_t frame = 0; frame < 160; ++frame) {
        if (frame < 100) {
            for (int i = 0; i < 20; ++i) {
                const float x = 40.0f + 48.0f * static_cast<float>(i) + static_cast<float>(frame % 5) * 3.0f;
                TBall::Spawn(ForegroundRef(), Vec2(x, 30.0f + static_cast<float>(i % 2) * 20.0f));
            }
        }
        ListenToWorld();
        testing::GameLevel().update(CameraTarget());
        TBall::UpdateAll();
        HearFrame();
        ASSERT_LE(MostVoicesRecorded(), Mixer::kMostVoices) << "frame " << frame;
        if (frame == 99) {
            EXPECT_GT(TBall::Count(), 1700);  // the rain is in the level (a few slip out at its sides)
        }
    }
    const std::vector<int16_t>& sound = RecordedSound();
    ASSERT_EQ(sound.size(), 160u * 2 * 800);
    int peak = 0;
    for (int16_t s : sound) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, static_cast<int>(Mixer::kCeiling * 32767.0f) + 1);
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 16000);  // loud: the limiter had work to do
    EXPECT_EQ(MostVoicesRecorded(), Mixer::kMostVoices);
    CloseSound();
}

}  // namespace
}  // namespace quorvale
