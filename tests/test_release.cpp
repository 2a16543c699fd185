// Squids released anywhere: where a squid fits and how its tentacle is laid, squids thrown
// through the top border, and the player's squid brought back.
#include <gtest/gtest.h>

#include <cmath>

#include "world_fixture.hpp"

namespace quorvale {
namespace {

constexpr int32_t kSquidCount = kReleasedSquid.count;
constexpr float kSquidRadius = kReleasedSquid.radius;

float Speed(const CPBody& body) {
    const CPVect v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

using Release = testing::GameTest;

// Level 0's ground: the top of the left-hand ground is y = 552 (row 23 of 24-pixel cells) from
// x = 0 to 240, and a pillar stands from y = 600 between x = 456 and 576.
TEST_F(Release, WhereASquidFits) {
    struct Case {
        const char* where;
        CPVect at;
        bool fits;
    };
    const Case cases[] = {
        {"open sky", Vec2(500, 100), true},
        {"deep in the ground", Vec2(100, 700), false},
        {"inside the pillar", Vec2(500, 700), false},
        {"across the ground's top", Vec2(100, 552), false},
        {"just above the ground", Vec2(100, 530), true},
        {"on the top border", Vec2(500, 0), false},
        {"against the top border", Vec2(500, 20), false},
        {"outside on the left", Vec2(-40, 300), false},
        {"below the level", Vec2(500, 800), false},
    };
    for (const Case& c : cases) {
        const auto direction = TSquid::TentacleDirectionAt(Foreground(), c.at, kSquidCount, kSquidRadius);
        EXPECT_EQ(direction.has_value(), c.fits) << c.where;
    }
    // In open sky the tentacle goes to the left, as it always has.
    const auto open = TSquid::TentacleDirectionAt(Foreground(), Vec2(500, 100), kSquidCount, kSquidRadius);
    ASSERT_TRUE(open);
    EXPECT_EQ(*open, kTentacleLeft);
}

// With the ground close on the left the tentacle is laid along another free direction, and every
// segment of it hangs free of the level.
TEST_F(Release, TentacleLaidWhereThereIsRoom) {
    const CPVect at = Vec2(20 + kSquidRadius + 10, 300);  // the border 30 px to the left
    const auto direction = TSquid::TentacleDirectionAt(Foreground(), at, kSquidCount, kSquidRadius);
    ASSERT_TRUE(direction);
    EXPECT_NE(*direction, kTentacleLeft);
    auto squid = TSquid::Spawn(ForegroundRef(), at, kReleasedSquid);
    for (const auto& circle : squid->_tentacle->_ShapePivot) {
        EXPECT_FALSE(World().CircleTouches(circle->GetTransformedCenter(), circle->GetRadius()));
    }
    // The joints start at their rest length: nothing is pulled at the first step.
    Step(1);
    for (const auto& segment : squid->_tentacle->_BodyRect) EXPECT_LT(Speed(*segment), 50.0f);
}

// A squid found above the top border was thrown through it and leaves; a ball there stays.
TEST_F(Release, ThrownThroughTheTopBorderLeaves) {
    auto squid = TSquid::Spawn(ForegroundRef(), Vec2(500, 100), kReleasedSquid);
    auto ball = TBall::Spawn(ForegroundRef(), Vec2(700, -50), kDroppedBall);
    squid->_body->SetPosition(Vec2(500, -30));
    TBall::UpdateAll();
    TSquid::UpdateAll();
    EXPECT_EQ(squid->_life, 0);
    EXPECT_NE(ball->_life, 0);
}

// The player's squid is never lost: found outside, it is back at the start with its tentacle, at
// rest, and the screen says so.
TEST_F(Release, ThePlayerIsBroughtBack) {
    Game().PlayerSquid->_body->SetPosition(Vec2(1500, -200));
    Game().PlayerSquid->_body->SetVelocity(Vec2(0, -3000));
    KeepPlayerInside();
    EXPECT_EQ(Game().PlayerSquid->_body->GetPosition(), kPlayerStart);
    EXPECT_EQ(Game().PlayerSquid->_body->GetVelocity(), ZeroVect);
    // Laid out as at the start of the game: straight to the left, at rest.
    TTentacle& tentacle = *Game().PlayerSquid->_tentacle;
    const TentacleLayout start =
        TTentacle::Layout(Vec2(450, 300), kTentacleLeft, tentacle.Count() - 1, tentacle._Size, tentacle._Radius);
    ASSERT_EQ(start.segments.size(), tentacle._BodyRect.size());
    for (size_t i = 0; i < start.segments.size(); ++i) {
        EXPECT_EQ(tentacle._BodyRect[i]->GetPosition(), start.segments[i].body) << i;
        EXPECT_EQ(tentacle._BodyRect[i]->GetVelocity(), ZeroVect) << i;
    }
    EXPECT_NE(PlayerNotice().find("back at the start"), std::string::npos);
    TSquid::UpdateAll();
    EXPECT_NE(Game().PlayerSquid->_life, 0);
    EXPECT_EQ(CameraTarget(), Vec2(450 - 640, 300 - 480));
}

}  // namespace
}  // namespace quorvale
