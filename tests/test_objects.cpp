// Balls, tentacles and squids: their physics, their life and their drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using Objects = testing::LevelTest;

std::shared_ptr<TBall> MakeBall(const std::shared_ptr<TLayer>& layer, CPVect at, int32_t life = 100) {
    BallSettings settings = kDroppedBall;
    settings.life = life;
    return TBall::Spawn(layer, at, settings);
}

std::shared_ptr<TSquid> MakeSquid(const std::shared_ptr<TLayer>& layer, CPVect at, int32_t count, float radius) {
    SquidSettings settings = kReleasedSquid;
    settings.count = count;
    settings.radius = radius;
    return TSquid::Spawn(layer, at, settings);
}

int CountImages(int32_t imageId) {
    int n = 0;
    for (const DrawnPrimitive& p : RecordedPrimitives())
        n += p.kind == DrawnPrimitive::Kind::Image && p.imageId == imageId;
    return n;
}

TEST_F(Objects, BallPhysicsAndCount) {
    EXPECT_EQ(TBall::Count(), 0);
    TBall::UpdateAll();  // no list yet: nothing happens
    auto ball = MakeBall(ForegroundRef(), Vec2(300, 100));
    EXPECT_NEAR(ball->_body->GetMoment(), 20.25f, 1e-4f);
    EXPECT_EQ(ball->_shape->GetCollisionType(), 1);
    EXPECT_EQ(World().BodyCount(), 1);
    EXPECT_EQ(TBall::Count(), 1);
}

// A ball that has left is drawn once more in the frame it died and removed by the next pass; one
// above the top, or exactly on an edge, stays.
TEST_F(Objects, LeavingTheLevel) {
    struct Case {
        CPVect at;
        bool leaves;
    };
    const Case cases[] = {
        {Vec2(100, 768.5f), true},
        {Vec2(-0.5f, 100), true},
        {Vec2(2016.5f, 100), true},
        {Vec2(100, -500), false},
        {Vec2(0, 100), false},
        {Vec2(2016, 100), false},
        {Vec2(100, 768), false},
    };
    for (const Case& c : cases) {
        auto ball = MakeBall(ForegroundRef(), c.at);
        Cls();
        TBall::UpdateAll();
        EXPECT_EQ(ball->_life == 0, c.leaves) << c.at.x << "," << c.at.y;
        EXPECT_EQ(CountImages(BallImage->id), 1) << "drawn in the frame it died";
        EXPECT_EQ(TBall::Count(), 1);
        Cls();
        TBall::UpdateAll();
        EXPECT_EQ(TBall::Count(), c.leaves ? 0 : 1);
        EXPECT_EQ(World().BodyCount(), c.leaves ? 0 : 1);
        if (!c.leaves) ball->remove();
    }
}

TEST_F(Objects, DeadBallsInARowAreAllRemovedInOnePass) {
    MakeBall(ForegroundRef(), Vec2(100, 100), 0);
    MakeBall(ForegroundRef(), Vec2(130, 100), 0);
    auto alive = MakeBall(ForegroundRef(), Vec2(160, 100));
    MakeBall(ForegroundRef(), Vec2(190, 100), 0);
    Cls();
    TBall::UpdateAll();
    EXPECT_EQ(TBall::Count(), 1);
    EXPECT_EQ(CountImages(BallImage->id), 1);  // life 0: removed without being drawn
    EXPECT_EQ(World().BodyCount(), 1);
    EXPECT_EQ(World().ShapeCount(), 1);
}

TEST_F(Objects, TentacleStructure) {
    struct Case {
        int32_t count;
        float radius;
        size_t bodies, rects, joints;
    };
    for (Case c :
         {Case{14, 12.0f, 15, 14, 30}, Case{6, 15.0f, 7, 6, 14}, Case{0, 15.0f, 1, 0, 2}, Case{-3, 15.0f, 0, 0, 0}}) {
        auto squid = MakeSquid(ForegroundRef(), Vec2(450, 300), c.count, c.radius);
        const TTentacle& t = *squid->_tentacle;
        EXPECT_EQ(t._BodyRect.size(), c.bodies) << c.count;
        EXPECT_EQ(t._ShapePivot.size(), c.bodies) << c.count;
        EXPECT_EQ(t._ShapeRect.size(), c.rects) << c.count;
        EXPECT_EQ(t._joint.size(), c.joints) << c.count;
        EXPECT_EQ(TSquid::Count(), 1 + static_cast<int32_t>(c.bodies));
        EXPECT_EQ(World().BodyCount(), 1 + static_cast<int>(c.bodies));
        EXPECT_EQ(World().ShapeCount(), 1 + static_cast<int>(c.bodies + c.rects));
        EXPECT_EQ(World().JointCount(), static_cast<int>(c.joints));
        if (c.bodies > 0) {
            const float size = c.radius / 1.25f;
            EXPECT_NEAR(t._BodyRect[0]->GetMoment(), 0.78f * (4 * size * size + 16) / 12, 1e-3f);
            EXPECT_NEAR(squid->_body->GetMoment(), 0.8f * c.radius * c.radius / 2, 1e-3f);
        }
        squid->remove();
        EXPECT_EQ(World().BodyCount(), 0);
        EXPECT_EQ(World().ShapeCount(), 0);
        EXPECT_EQ(World().JointCount(), 0);
        EXPECT_EQ(testing::TentacleCount(), 0);
    }
}

// Segment radius 8: the parent's point (-10, 0) and the first segment's (0, 5) start 5 apart, the
// first and second segments 1.75 R = 14 apart, every later pair R = 8; two joints per link.
TEST_F(Objects, TentacleJointsAndLayout) {
    auto squid = MakeSquid(ForegroundRef(), Vec2(450, 300), 14, 12.0f);
    const TTentacle& t = *squid->_tentacle;
    for (size_t j = 0; j < t._joint.size(); ++j) {
        const float expected = j < 2 ? 5.0f : j < 4 ? 14.0f : 8.0f;
        EXPECT_NEAR(t._joint[j]->GetDistance(), expected, 1e-4f) << j;
    }
    EXPECT_EQ(t._joint[0]->GetBodyA(), squid->_body);
    EXPECT_EQ(t._joint[1]->GetBodyB(), squid->_body);
    EXPECT_EQ(t._BodyRect[0]->GetPosition(), Vec2(440, 300));
    EXPECT_EQ(t._BodyRect[1]->GetPosition(), Vec2(410, 300));  // 450 - (2R + 3R)
    EXPECT_EQ(t._BodyRect[2]->GetPosition(), Vec2(386, 300));
    EXPECT_EQ(t._ShapePivot[0]->GetTransformedCenter(), Vec2(430, 300));
    EXPECT_EQ(t._ShapePivot[0]->GetRadius(), 10.0f);
    EXPECT_EQ(t._ShapePivot[1]->GetTransformedCenter(), Vec2(402, 300));
}

TEST_F(Objects, TentacleDrawingAndTheStateItRestores) {
    auto squid = MakeSquid(ForegroundRef(), Vec2(450, 300), 2, 15.0f);
    Cls();
    TTentacle::UpdateAll();
    const auto& drawn = RecordedPrimitives();
    // disc 0, line 1, disc 1, line 2, disc 2
    ASSERT_EQ(drawn.size(), 5u);
    auto width = [](const DrawnPrimitive& p) { return p.corners[1].x - p.corners[0].x; };
    EXPECT_NEAR(width(drawn[0]), 32.0f * 10.0f / 15.0f, 1e-3f);
    EXPECT_EQ(drawn[0].alpha, 1.0f);
    EXPECT_EQ(drawn[0].red, 255);
    EXPECT_EQ(drawn[1].kind, DrawnPrimitive::Kind::Line);
    EXPECT_EQ(drawn[1].blue, 245);
    EXPECT_EQ(drawn[1].red, 0);
    EXPECT_FLOAT_EQ(drawn[1].alpha, 0.2f);
    EXPECT_EQ(drawn[1].lineWidth, 4.0f);
    EXPECT_NEAR(width(drawn[2]), 32.0f * 8.0f / 15.0f, 1e-3f);
    EXPECT_FLOAT_EQ(drawn[2].alpha, 0.8f);
    EXPECT_EQ(drawn[2].green, 245);
    EXPECT_EQ(drawn[4].green, 235);
    for (const DrawnPrimitive& p : drawn) EXPECT_EQ(p.blend, 3);

    // Whatever is drawn next gets the restored state: white, opaque, blend 1, unscaled, unturned,
    // thin lines, no origin.
    DrawImageFrame(*BallImage, 100, 100, 0);
    DrawLine(0, 0, 10, 0, 1);
    const DrawnPrimitive& image = drawn[5];
    EXPECT_EQ(image.corners[0].x, 84.0f);
    EXPECT_EQ(image.corners[0].y, 84.0f);
    EXPECT_EQ(image.corners[2].x, 116.0f);
    EXPECT_EQ(image.red + image.green + image.blue, 3 * 255);
    EXPECT_EQ(image.alpha, 1.0f);
    EXPECT_EQ(image.blend, 1);
    EXPECT_EQ(drawn[6].lineWidth, 1.0f);
}

// Removing a squid takes its tentacle with it: no joint is left on the released body.
TEST_F(Objects, ASquidThatLeavesTakesItsTentacle) {
    auto stays = MakeSquid(ForegroundRef(), Vec2(300, 200), 6, 15.0f);
    auto leaves = MakeSquid(ForegroundRef(), Vec2(900, 200), 6, 15.0f);
    EXPECT_EQ(TSquid::Count(), 16);
    leaves->_body->SetPosition(Vec2(900, 800));
    TSquid::UpdateAll();
    EXPECT_EQ(leaves->_life, 0);
    EXPECT_EQ(TSquid::Count(), 16);  // counted until the next pass
    TSquid::UpdateAll();
    EXPECT_EQ(TSquid::Count(), 8);
    EXPECT_EQ(testing::TentacleCount(), 1);
    EXPECT_EQ(TTentacle::CountAll(), 7);
    EXPECT_EQ(World().BodyCount(), 8);
    EXPECT_EQ(World().JointCount(), 14);
    EXPECT_EQ(World().ShapeCount(), 1 + 7 + 6);
    Step(60);  // the world goes on without the released bodies
    EXPECT_TRUE(stays->_body);
}

// The game's end takes every object out of the world, each squid with its tentacle, without
// reaching into a list that is already gone.
TEST_F(Objects, EndGameEmptiesTheWorld) {
    MakeSquid(ForegroundRef(), Vec2(300, 200), 6, 15.0f);
    MakeSquid(ForegroundRef(), Vec2(600, 200), 4, 15.0f);
    MakeBall(ForegroundRef(), Vec2(500, 100));
    const std::shared_ptr<CPSpace> world = testing::GameWorldRef();
    EndGame();
    EXPECT_FALSE(testing::ObjectListsExist());
    EXPECT_EQ(world->BodyCount(), 0);
    EXPECT_EQ(world->JointCount(), 0);
    EXPECT_EQ(world->ShapeCount(), 0);
    PrepareGame();  // for the fixture's own end
}

TEST_F(Objects, TentacleWithLifeZeroIsRemovedWithItsBodies) {
    auto parent = CPBody::Create(1.0f, 1.0f);
    parent->SetPosition(Vec2(500, 200));
    World().AddBody(parent);
    auto t = TTentacle::Create();
    t->Init(ForegroundRef(), parent, Vec2(0, 5), 3, 12.0f, 8.0f, 0.78f, 0, 0.0f, 1.0f);
    EXPECT_EQ(World().BodyCount(), 5);
    TTentacle::UpdateAll();
    EXPECT_EQ(testing::TentacleCount(), 0);
    EXPECT_EQ(World().BodyCount(), 1);
    EXPECT_EQ(World().JointCount(), 0);
    parent->Free();
}

TEST_F(Objects, PassesResetTheOrigin) {
    MakeBall(ForegroundRef(), Vec2(500, 100));
    Foreground().ScrollX = 200;
    Cls();
    TBall::UpdateAll();
    DrawImageFrame(*BallImage, 16, 16, 0);
    const auto& drawn = RecordedPrimitives();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].corners[0].x, 500.0f - 200.0f - 16.0f);  // the ball, scrolled
    EXPECT_EQ(drawn[1].corners[0].x, 500.0f - 200.0f - 16.0f);  // its highlight
    EXPECT_EQ(drawn[2].corners[0].x, 0.0f);                     // after the pass: origin (0, 0)
}

}  // namespace
}  // namespace quorvale
