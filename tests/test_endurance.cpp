// Long runs: objects that come and go by the hundred thousand, and a monkey on the controls.
#include <gtest/gtest.h>

#include <random>

#include "app/controls.hpp"
#include "world_fixture.hpp"

namespace quorvale {
namespace {

using Endurance = testing::GameTest;

// What the world should hold for the objects in the lists: a body and shape per ball; per squid a
// body and shape, and per segment a body, a circle, a rectangle but for the first, two joints.
struct Census {
    int bodies = 0, shapes = 0, joints = 0;
};

Census Expected() {
    Census c;
    const int32_t balls = TBall::Count();
    c.bodies += balls;
    c.shapes += balls;
    if (SquidList) {
        for (const auto& squid : *SquidList) {
            const int32_t segments = squid->_tentacle->Count();
            c.bodies += 1 + segments;
            c.shapes += 1 + segments + std::max(segments - 1, 0);
            c.joints += 2 * segments;
        }
    }
    return c;
}

void ExpectWorldHoldsExactlyTheLists(CPSpace& world) {
    const Census expected = Expected();
    EXPECT_EQ(world.BodyCount(), expected.bodies);
    EXPECT_EQ(world.ShapeCount(), expected.shapes);
    EXPECT_EQ(world.JointCount(), expected.joints);
    EXPECT_EQ(TentacleList->Length(), SquidList->Length());
}

void Pass() {
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
}

// Spawned beyond the level's sides, every ball and squid leaves at once: marked dead in one pass,
// released in the next.
TEST_F(Endurance, ChurnOfAHundredThousandBallsAndFiveThousandSquids) {
    auto keeper = TBall::Spawn(ForegroundRef(), Vec2(108, 500));
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const float x = (i % 2 == 0) ? -40.0f - static_cast<float>(i % 50) : 2060.0f + static_cast<float>(i % 50);
            TBall::Spawn(ForegroundRef(), Vec2(x, 100.0f + static_cast<float>(i % 500)));
        }
        for (int i = 0; i < 50; ++i) {
            TSquid::Spawn(ForegroundRef(), Vec2(-300.0f - 40.0f * static_cast<float>(i), 300.0f));
        }
        Game().CurrentLevel->update(CameraTarget());
        Pass();
        Pass();
        ASSERT_EQ(TBall::Count(), 1) << "round " << round;
        ASSERT_EQ(SquidList->Length(), 1) << "round " << round;
    }
    ExpectWorldHoldsExactlyTheLists(World());
    EXPECT_EQ(World().BodyCount(), 1 + 16);
    EXPECT_EQ(DynamicObjectCount(), 1 + 16);
}

// Seeded random input for 10,000 frames: keys, buttons, the pointer anywhere in the window, clicks
// in bursts; never Esc. Every frame the count line must match the lists and the world must hold
// exactly what the lists own.
TEST_F(Endurance, MonkeyOnTheControls) {
    std::mt19937 random(20261215);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
    const int32_t keys[] = {37, 38, 39, 40, 65, 32, 13};
    bool leftHeld = false;
    for (int frame = 0; frame < 10000; ++frame) {
        if (chance(10)) InjectInput({frame, ScriptEvent::Kind::MouseMove, pick(-20, 1043), pick(-20, 787)});
        if (chance(8)) {
            const int32_t key = keys[pick(0, 6)];
            InjectInput({frame, chance(50) ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0});
        }
        // The left button comes in short bursts, so the population stays in the hundreds.
        if (!leftHeld && chance(1)) leftHeld = true, InjectInput({frame, ScriptEvent::Kind::MouseDown, 1, 0});
        else if (leftHeld && chance(15)) leftHeld = false, InjectInput({frame, ScriptEvent::Kind::MouseUp, 1, 0});
        if (chance(1)) {
            for (int clicks = pick(1, 4); clicks > 0; --clicks) {
                InjectInput({frame, ScriptEvent::Kind::MouseDown, 2, 0});
                InjectInput({frame, ScriptEvent::Kind::MouseUp, 2, 0});
            }
        }
        ASSERT_EQ(GameFrame(), QuitAsked::No) << "frame " << frame;
        // One body per ball, squid and segment: the count the line must show.
        ASSERT_EQ(Game().HudTexts[1], " Dynamics Object :" + std::to_string(Expected().bodies)) << "frame " << frame;
        if (frame % 500 == 0) ExpectWorldHoldsExactlyTheLists(World());
    }
    ExpectWorldHoldsExactlyTheLists(World());
    RecordProperty("balls", TBall::Count());
    RecordProperty("squids", SquidList->Length());
}

}  // namespace
}  // namespace quorvale
