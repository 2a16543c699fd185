// Crowds of squids among balls, released anywhere (tentacles laid across walls and the border
// included): the simulation must not make energy of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "world_fixture.hpp"

namespace quorvale {
namespace {

float Speed(const CPBody& body) {
    const CPVect v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

struct Outcome {
    float fastest = 0.0f;       // px/s, any body, any frame
    float highestBall = 1e9f;   // smallest y of any ball
    int squidsOutside = 0;      // squid bodies beyond the border at the end
};

// 300 balls and 100 squids released over 400 frames at seeded places across the level.
Outcome Crowd(const std::shared_ptr<TLayer>& world, unsigned seed) {
    std::mt19937 random(seed);
    Outcome out;
    int released = 0;
    for (int frame = 0; frame < 400; ++frame) {
        if (TBall::Count() < 300) {
            auto ball = TBall::Create();
            ball->Init(world, Vec2(100.0f + static_cast<float>((frame * 97) % 1800), 40.0f + static_cast<float>((frame * 31) % 200)),
                       15.0f, 0.18f, 100, 0.0f, 1.0f);
        }
        if (released < 100 && frame % 2 == 0) {
            auto squid = TSquid::Create();
            squid->Init(world, Vec2(60.0f + static_cast<float>(random() % 1900), 30.0f + static_cast<float>(random() % 400)), 6,
                        15.0f, 0.8f, 100, 0.0f, 1.0f);
            ++released;
        }
        CurrentLevel->update(3, CameraTarget());
        for (const auto& squid : *SquidList) {
            if (!squid->_body) continue;
            out.fastest = std::fmax(out.fastest, Speed(*squid->_body));
            for (const auto& segment : squid->_tentacle->_BodyRect) out.fastest = std::fmax(out.fastest, Speed(*segment));
        }
        for (const auto& ball : *BallList) {
            if (!ball->_body) continue;
            out.fastest = std::fmax(out.fastest, Speed(*ball->_body));
            out.highestBall = std::fmin(out.highestBall, ball->_body->GetPosition().y);
        }
        Cls();
        TBall::UpdateAll();
        TSquid::UpdateAll();
        TTentacle::UpdateAll();
    }
    for (const auto& squid : *SquidList) {
        const CPVect p = squid->_body->GetPosition();
        out.squidsOutside += p.x < -10.0f || p.x > 2026.0f || p.y < -10.0f;
    }
    return out;
}

using Stability = testing::GameTest;

// Gravity gives a falling ball under 1,000 px/s over the level's height, and nothing here pushes
// the squids; balls rest on the pile, so none should be thrown far above the level.
TEST_F(Stability, CrowdsOfSquidsMakeNoBursts) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const Outcome o = Crowd(ForegroundRef(), seed);
        EXPECT_LT(o.fastest, 5000.0f) << "seed " << seed;
        EXPECT_GT(o.highestBall, -100.0f) << "seed " << seed;
        EXPECT_EQ(o.squidsOutside, 0) << "seed " << seed;
        EndGame();
        PrepareGame();
        StartGame();
    }
}

}  // namespace
}  // namespace quorvale
