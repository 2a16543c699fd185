// The level: world settings and the camera (truncation, sub-steps, clamping, parallax).
#include <gtest/gtest.h>

#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using Camera = testing::LevelTest;

TEST_F(Camera, TargetsBecomeClampedScrollAndOneThirdParallax) {
    struct Case {
        CPVect target;
        int32_t scrollX, scrollY, backX, backY;
    };
    const Case cases[] = {
        {Vec2(-190, -180), 0, 0, 0, 0},
        {Vec2(1500, 0), 992, 0, 330, 0},
        {Vec2(500, 5000), 500, 0, 166, 0},  // any y: the level is exactly the window's height
        {Vec2(500, -5000), 500, 0, 166, 0},
        {Vec2(100.9f, -0.5f), 100, 0, 33, 0},
        {Vec2(10, 0), 10, 0, 3, 0},
        {Vec2(2, 0), 2, 0, 0, 0},
        {Vec2(992.99f, 0), 992, 0, 330, 0},
        {Vec2(3e30f, -3e30f), 992, 0, 330, 0},  // a body flung far away still gives a clamped scroll
    };
    for (const Case& c : cases) {
        testing::GameLevel().update(c.target);
        EXPECT_EQ(Foreground().ScrollX, c.scrollX) << c.target.x;
        EXPECT_EQ(Foreground().ScrollY, c.scrollY) << c.target.y;
        EXPECT_EQ(testing::GameLevel()._BGLayer->ScrollX, c.backX) << c.target.x;
        EXPECT_EQ(testing::GameLevel()._BGLayer->ScrollY, c.backY) << c.target.y;
    }
}

TEST_F(Camera, WorldSettingsOfLevelZero) {
    EXPECT_EQ(testing::GameLevel()._steps, 3);
    EXPECT_EQ(testing::GameLevel()._dt, 0.016666668f / 3.0f);
    EXPECT_EQ(testing::GameLevel()._maxScrollW, 992);
    EXPECT_EQ(testing::GameLevel()._maxScrollH, 0);
    EXPECT_EQ(World().GetGravity(), Vec2(0, 600));
    EXPECT_EQ(testing::GameLevel()._BGLayer->ShiftY, 20);
    EXPECT_EQ(testing::GameLevel()._BGLayer->HorzRepPat, 1);
    EXPECT_EQ(testing::GameLevel()._BGLayer->VertRepPat, 2);
    EXPECT_EQ(Foreground().maxLevelW, 2016);
    EXPECT_EQ(testing::GameLevel()._BGLayer->maxLevelW, 720);
    EXPECT_EQ(testing::GameLevel()._BGLayer->maxLevelH, 456);
}

// One update advances the world by exactly three steps of 1/180 s: a free body under the world's
// gravity gains 600 * 3 * dt of speed.
TEST_F(Camera, OneUpdateIsThreeSubSteps) {
    auto body = CPBody::Create(1.0f, 1.0f);
    body->SetPosition(Vec2(108, 100));
    World().AddBody(body);
    testing::GameLevel().update(Vec2(0, 0));
    EXPECT_NEAR(body->GetVelocity().y, 600.0f * 3.0f * testing::GameLevel()._dt, 1e-3f);
    body->Free();
}

TEST(LevelLoad, AnotherLevelBeforeLevelZeroBuildsNothingAndDoesNotCrash) {
    testing::OpenTestWindow();
    TLevel level;
    level.Init(3);
    level.Load(7);
    EXPECT_EQ(level._lvl, 7);
    EXPECT_EQ(level._FGLayer, nullptr);
    level.update(Vec2(10, 10));
    level.Draw();
}

}  // namespace
}  // namespace quorvale
