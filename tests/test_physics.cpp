// The physics wrapper and the world's rules, stepped for real in Chipmunk.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "physics/cp.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

TEST(Moments, SolidDiscsAndTheTentacleRectangle) {
    struct Case {
        float mass, radius, expected;
    };
    for (Case c : {Case{0.18f, 15.0f, 20.25f}, Case{0.8f, 12.0f, 57.6f}, Case{0.8f, 15.0f, 90.0f}}) {
        EXPECT_NEAR(cpMomentForCircle(c.mass, 0.0f, c.radius, ZeroVect), c.expected, 1e-4f) << c.radius;
    }
    // A 2S x 4 rectangle: m ((2S)^2 + 4^2) / 12, whatever the order of its corners.
    const float s = 9.6f;
    const float expected = 0.78f * ((2 * s) * (2 * s) + 16.0f) / 12.0f;
    EXPECT_NEAR(
        cpMomentForPoly(0.78f, {Vec2(-s, -2), Vec2(-s, 2), Vec2(s, 2), Vec2(s, -2)}, ZeroVect), expected, 1e-3f);
    EXPECT_NEAR(
        cpMomentForPoly(0.78f, {Vec2(s, -2), Vec2(s, 2), Vec2(-s, 2), Vec2(-s, -2)}, ZeroVect), expected, 1e-3f);
}

// One step of dt in a space whose own gravity is (0, 600): each body velocity function must apply
// its own gravity and ignore the space's.
TEST(VelocityFunctions, OwnGravityWhateverTheSpaceGravity) {
    struct Case {
        const char* name;
        CPBody::VelocityFunction function;
        float gravity;
    };
    const float dt = 0.016666668f / 3.0f;
    for (Case c : {Case{"squid", TSquid::applyVelocity, 100.0f},
                   Case{"segment", TTentacle::applyVelocity, 50.0f},
                   Case{"plain body", nullptr, 600.0f}}) {
        auto space = CPSpace::Create();
        space->SetGravity(Vec2(0, 600));
        auto body = CPBody::Create(0.8f, 57.6f);
        body->SetVelocity(Vec2(3, -20));
        if (c.function) body->SetVelocityFunction(c.function);
        space->AddBody(body);
        space->DoStep(dt);
        const CPVect v = body->GetVelocity();
        EXPECT_NEAR(v.x, 3.0f, 1e-5f) << c.name;
        EXPECT_NEAR(v.y, -20.0f + c.gravity * dt, 1e-4f) << c.name;
    }
}

// The steering impulse is taken in world axes at the centre of gravity: it does not spin the body
// and does not turn with it.
TEST(Impulse, WorldAxesAtTheCentreOfGravityOfATurnedBody) {
    auto space = CPSpace::Create();
    auto body = CPBody::Create(0.8f, 57.6f);
    space->AddBody(body);
    body->ApplyImpulse(Vec2(0, 10), Vec2(10, 0));  // off-centre: sets it spinning
    for (int i = 0; i < 30; ++i) space->DoStep(1.0f / 180.0f);
    ASSERT_GT(std::fabs(body->GetAngle()), 10.0f);
    const CPVect before = body->GetVelocity();
    body->ApplyImpulse(Vec2(35, 0), ZeroVect);
    const CPVect after = body->GetVelocity();
    EXPECT_NEAR(after.x - before.x, 43.75f, 1e-3f);
    EXPECT_NEAR(after.y - before.y, 0.0f, 1e-3f);
}

// A link held by a capped force (the tentacle's) gives way to a steady pull stronger than the cap:
// here the outer body is pulled at 54,000 px/s² (42,120 on its 0.78 mass), the cap slows it by
// 25,600 px/s² and pulls the inner one after it at 25,000, so the two part at about 3,400 px/s²,
// some 1,700 px in a second. With a longest stretch the link is back within it after every step.
TEST(PinJoints, ALongestStretchHoldsWhereTheCappedForceGivesWay) {
    for (const bool limited : {false, true}) {
        auto space = CPSpace::Create();
        auto inner = CPBody::Create(0.8f, 57.6f);
        auto outer = CPBody::Create(0.78f, 24.0f);
        outer->SetPosition(Vec2(24, 0));
        space->AddBody(inner);
        space->AddBody(outer);
        auto link = CPPinJoint::Create(inner, outer, Vec2(8, 0), Vec2(-8, 0));
        link->SetMaxForce(kTentacleLinkMaxForce);
        if (limited) link->SetLongestStretch(kTentacleLinkLongestStretch);
        space->AddJoint(link);
        ASSERT_NEAR(link->GetDistance(), 8.0f, 1e-5f);
        float most = 0.0f;
        for (int step = 0; step < 180; ++step) {
            outer->ApplyImpulse(Vec2(0.78f * 54000.0f / 180.0f, 0), ZeroVect);
            space->DoStep(1.0f / 180.0f);
            most = std::fmax(most, link->Stretch());
        }
        if (limited) {
            EXPECT_LE(most, kTentacleLinkLongestStretch + 1e-3f);
            EXPECT_GT(most, kTentacleLinkLongestStretch - 1e-3f);  // it was pulled to the limit
        } else {
            EXPECT_GT(most, 1000.0f);
        }
    }
}

TEST(Ownership, FreeingInAnyOrderLeavesNothingDangling) {
    auto space = CPSpace::Create();
    auto body = CPBody::Create(1.0f, 1.0f);
    auto other = CPBody::Create(1.0f, 1.0f);
    auto circle = CPCircleShape::Create(body, 5.0f, ZeroVect);
    auto joint = CPPinJoint::Create(body, other, ZeroVect, ZeroVect);
    space->AddBody(body);
    space->AddBody(other);
    space->AddShape(circle);
    space->AddJoint(joint);
    EXPECT_EQ(space->BodyCount(), 2);
    EXPECT_EQ(space->ShapeCount(), 1);
    EXPECT_EQ(space->JointCount(), 1);

    body->Free();  // the body before its shape and joint
    EXPECT_EQ(space->BodyCount(), 1);
    space->DoStep(0.01f);
    circle->Free();
    joint->Free();
    circle->Free();  // twice is harmless
    EXPECT_EQ(space->ShapeCount(), 0);
    EXPECT_EQ(space->JointCount(), 0);

    // The space released before what is still in it: the rest leaves safely afterwards.
    auto late = CPCircleShape::Create(other, 3.0f, ZeroVect);
    space->AddShape(late);
    space.reset();
    late.reset();
    other.reset();
}

using WorldRules = testing::LevelTest;

// A body with its circle; the caller holds the shape, since a shape leaves its space when released.
struct Dropped {
    std::shared_ptr<CPBody> body;
    std::shared_ptr<CPCircleShape> circle;
    CPBody* operator->() const { return body.get(); }
};

Dropped DropCircle(CPSpace& world, CPVect at, CPVect velocity, int32_t collisionType) {
    auto body = CPBody::Create(0.18f, cpMomentForCircle(0.18f, 0, 15, ZeroVect));
    body->SetPosition(at);
    body->SetVelocity(velocity);
    auto circle = CPCircleShape::Create(body, 15.0f, ZeroVect);
    circle->SetFriction(1.0f);
    circle->SetCollisionType(collisionType);
    world.AddBody(body);
    world.AddShape(circle);
    return {body, circle};
}

// Column 4 is open sky down to row 23, whose cell has code 1: a top at y = 23 * 24 = 552.
TEST_F(WorldRules, ABallComesToRestOnATopSide) {
    auto ball = DropCircle(World(), Vec2(108, 300), ZeroVect, kBallCollisionType);
    Step(180);
    EXPECT_NEAR(ball->GetPosition().y, 552.0f - 15.0f, 1.0f);
    EXPECT_NEAR(ball->GetPosition().x, 108.0f, 1.0f);
    EXPECT_LT(std::fabs(ball->GetVelocity().y), 1.0f);
}

// The left border lies on x = 0 with a radius of 10. A ball (type 1) passes it; a squid body
// (type 2) is stopped with its edge at the border's surface, x = 10.
TEST_F(WorldRules, BallsCrossTheBorderAndSquidsAreHeldIn) {
    auto ball = DropCircle(World(), Vec2(60, 200), Vec2(-600, 0), kBallCollisionType);
    auto squid = DropCircle(World(), Vec2(60, 100), Vec2(-600, 0), kSquidCollisionType);
    Step(30);
    EXPECT_LT(ball->GetPosition().x, -15.0f);
    EXPECT_GT(squid->GetPosition().x, 10.0f + 15.0f - 1.0f);
}

// First touches, read from the solver after each step. Worked out from the rules: a body at rest
// falls by semi-implicit Euler, each step moving it by the velocity it had and then adding g dt;
// the step whose move brings the ball's edge past the top side (y = 552) is the first touch, and
// with no bounce the solver stops the body, an impulse of its mass times the speed it came in with.
struct Fall {
    int32_t step = 0;    // the first step in contact, counted from 1
    double speed = 0.0;  // the speed the step's velocity update gave the ball before the solve
};

Fall FallOnto(double startY, double edgeY, double dt, double g) {
    double y = startY, v = 0.0;
    for (int32_t step = 1; step < 100000; ++step) {
        y += v * dt;
        v += g * dt;
        if (y > edgeY) return {step, v};
    }
    return {};
}

TEST_F(WorldRules, AFallingBallsFirstTouchIsReportedOnceWithItsImpulse) {
    struct Case {
        float startY;
    };
    const double dt = static_cast<double>(testing::GameLevel()._dt);
    for (Case c : {Case{300.0f}, Case{100.0f}, Case{480.0f}}) {
        SCOPED_TRACE(c.startY);
        World().ReportImpacts(0.0f);
        auto ball = DropCircle(World(), Vec2(108, c.startY), ZeroVect, kBallCollisionType);
        const Fall fall = FallOnto(c.startY, 552.0 - 15.0, dt, 600.0);
        ASSERT_GT(fall.step, 0);
        std::vector<Impact> impacts;
        int32_t touchedAt = 0;
        Impact touch;
        for (int32_t step = 1; step <= fall.step + 180; ++step) {
            World().DoStep(testing::GameLevel()._dt);
            World().TakeImpacts(impacts);
            for (const Impact& i : impacts) {
                EXPECT_EQ(touchedAt, 0) << "a second first touch at step " << step;
                touchedAt = step;
                touch = i;
            }
        }
        EXPECT_EQ(touchedAt, fall.step);
        EXPECT_NEAR(touch.impulse, 0.18 * fall.speed, 0.02 * 0.18 * fall.speed);
        EXPECT_NEAR(touch.point.x, 108.0f, 0.5f);
        EXPECT_NEAR(touch.point.y, 552.0f, 2.0f);
        const bool ballFirst = touch.typeA == kBallCollisionType;
        EXPECT_EQ(ballFirst ? touch.typeB : touch.typeA, 0);   // the level's rock
        EXPECT_EQ(ballFirst ? touch.bodyB : touch.bodyA, 0u);  // the static body
        EXPECT_NE(ballFirst ? touch.bodyA : touch.bodyB, 0u);
        ball.circle.reset();
        ball.body.reset();
    }
}

// Below the least impulse nothing is kept; with reporting off nothing is kept at all.
TEST_F(WorldRules, TouchesBelowTheLeastImpulseOrUnaskedAreNotKept) {
    struct Case {
        float least;
        std::size_t expected;
    };
    for (Case c : {Case{-1.0f, 0}, Case{1.0e6f, 0}, Case{1.0f, 1}}) {
        World().ReportImpacts(c.least);
        auto ball = DropCircle(World(), Vec2(108, 400), ZeroVect, kBallCollisionType);
        std::vector<Impact> all, step;
        for (int32_t i = 0; i < 360; ++i) {  // two seconds: the ball lands after about 0.7
            World().DoStep(testing::GameLevel()._dt);
            World().TakeImpacts(step);
            all.insert(all.end(), step.begin(), step.end());
        }
        EXPECT_EQ(all.size(), c.expected) << c.least;
    }
}

// Reading the touches changes nothing: a pile rained with and without reporting ends bit for bit
// in the same place.
TEST(FirstTouches, ReadingThemLeavesTheWorldAsItWouldHaveBeen) {
    std::vector<CPVect> ends[2];
    for (int reporting = 0; reporting < 2; ++reporting) {
        testing::OpenTestWindow();
        PrepareGame();
        testing::GameLevel().Init(kSubStepsPerFrame);
        testing::GameLevel().Load(0);
        CPSpace& world = testing::GameWorld();
        if (reporting) world.ReportImpacts(0.0f);
        std::vector<Dropped> balls;
        std::vector<Impact> impacts;
        std::size_t heard = 0;
        for (int32_t frame = 0; frame < 240; ++frame) {
            if (frame < 80)
                balls.push_back(DropCircle(
                    world, Vec2(95.0f + static_cast<float>(frame % 4) * 9.0f, 200), ZeroVect, kBallCollisionType));
            for (int32_t s = 0; s < kSubStepsPerFrame; ++s) world.DoStep(testing::GameLevel()._dt);
            world.TakeImpacts(impacts);
            heard += impacts.size();
        }
        if (reporting) {
            EXPECT_GT(heard, 80u);
        }
        for (const Dropped& b : balls) ends[reporting].push_back(b->GetPosition());
        balls.clear();
        EndGame();
    }
    ASSERT_EQ(ends[0].size(), ends[1].size());
    for (std::size_t i = 0; i < ends[0].size(); ++i) {
        EXPECT_EQ(ends[0][i].x, ends[1][i].x) << i;
        EXPECT_EQ(ends[0][i].y, ends[1][i].y) << i;
    }
}

}  // namespace
}  // namespace quorvale
