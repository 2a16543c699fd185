// Crowded worlds: squids among balls, released anywhere (tentacles laid across walls and the
// border included), must not make energy of their own; a rained pile must never push a ball
// centre through the level's tile segments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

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
Outcome ReleaseCrowd(const std::shared_ptr<TLayer>& world, unsigned seed) {
    std::mt19937 random(seed);
    Outcome out;
    int released = 0;
    for (int frame = 0; frame < 400; ++frame) {
        if (TBall::Count() < 300) {
            TBall::Spawn(world, Vec2(100.0f + static_cast<float>((frame * 97) % 1800),
                                     40.0f + static_cast<float>((frame * 31) % 200)));
        }
        if (released < 100 && frame % 2 == 0) {
            TSquid::Spawn(world, Vec2(60.0f + static_cast<float>(random() % 1900),
                                      30.0f + static_cast<float>(random() % 400)));
            ++released;
        }
        CurrentLevel->update(kSubStepsPerFrame, CameraTarget());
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
        const Outcome o = ReleaseCrowd(ForegroundRef(), seed);
        EXPECT_LT(o.fastest, 5000.0f) << "seed " << seed;
        EXPECT_GT(o.highestBall, -100.0f) << "seed " << seed;
        EXPECT_EQ(o.squidsOutside, 0) << "seed " << seed;
        EndGame();
        PrepareGame();
        StartGame();
    }
}

using Crowd = testing::GameTest;

// Proper crossing: both ends of each strictly on the two sides of the other.
bool Crosses(CPVect p, CPVect q, CPVect a, CPVect b) {
    auto side = [](CPVect o, CPVect u, CPVect v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = side(a, b, p), d2 = side(a, b, q), d3 = side(p, q, a), d4 = side(p, q, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The left button held over a gap between two walls: a ball per frame, alternating between three
// points a little apart so the pile spreads. The pile presses on the floor and the walls of the
// gap; no ball centre may ever pass through a tile segment.
TEST_F(Crowd, ARainedPileNeverPushesABallCentreThroughTheLevel) {
    std::vector<std::pair<CPVect, CPVect>> tiles;
    World().EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment && s.collisionType == 0) tiles.emplace_back(s.a, s.b);
    });
    ASSERT_FALSE(tiles.empty());
    const CPVect rain[] = {Vec2(495, 100), Vec2(500, 100), Vec2(505, 100)};
    std::unordered_map<const TBall*, CPVect> last;
    int32_t crossings = 0;
    for (int32_t frame = 0; frame < 420; ++frame) {
        TBall::Spawn(ForegroundRef(), rain[frame % 3]);
        CurrentLevel->update(kSubStepsPerFrame, Vec2(0, 0));
        TBall::UpdateAll();
        std::unordered_map<const TBall*, CPVect> now;
        for (const auto& ball : *BallList) {
            if (!ball->_body) continue;
            const CPVect p = ball->_body->GetPosition();
            if (auto it = last.find(ball.get()); it != last.end()) {
                for (const auto& [a, b] : tiles) crossings += Crosses(it->second, p, a, b) ? 1 : 0;
            }
            now[ball.get()] = p;
        }
        last = std::move(now);
    }
    EXPECT_GT(TBall::Count(), 300);  // the pile is still there
    EXPECT_EQ(crossings, 0);
}

}  // namespace
}  // namespace quorvale
