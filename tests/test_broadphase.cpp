// The world's broad phase and what a crowded world must keep: the moving shapes' hash grows with
// their number, a rained pile never pushes a ball centre through the level's tile segments, and
// released squids stay inside the border without flying apart.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "world_fixture.hpp"

namespace quorvale {
namespace {

using Broadphase = testing::LevelTest;
using Crowd = testing::GameTest;

std::shared_ptr<TBall> DropBall(const std::shared_ptr<TLayer>& layer, CPVect at) {
    auto ball = TBall::Create();
    ball->Init(layer, at, 15.0f, 0.18f, 100, 0.0f, 1.0f);
    return ball;
}

// Balls on a 32-pixel grid above the level: they pass through the top border and do not touch.
void DropGridOfBalls(const std::shared_ptr<TLayer>& layer, int32_t count) {
    for (int32_t k = 0; k < count; ++k) DropBall(layer, Vec2(40.0f + 32.0f * static_cast<float>(k % 60), -20.0f - 32.0f * static_cast<float>(k / 60)));
}

TEST_F(Broadphase, MovingHashGrowsToAtLeastTwoCellsPerShapeAndNeverShrinks) {
    const int32_t initial = World().ActiveHashCells();
    DropGridOfBalls(ForegroundRef(), 1500);
    Step(1);
    const int32_t grown = World().ActiveHashCells();
    EXPECT_GT(grown, initial);
    EXPECT_GE(grown, 2 * World().ShapeCount());
    TBall::Reset();
    Step(1);
    EXPECT_EQ(World().ActiveHashCells(), grown);
}

TEST_F(Broadphase, AFixedHashKeepsItsSize) {
    World().ResizeActiveHash(10.0f, 2000);
    DropGridOfBalls(ForegroundRef(), 1500);
    Step(1);
    EXPECT_EQ(World().ActiveHashCells(), 2000);
}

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
        DropBall(ForegroundRef(), rain[frame % 3]);
        CurrentLevel->update(3, Vec2(0, 0));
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
