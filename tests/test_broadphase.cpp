// The world's broad phase: the moving shapes' hash grows with their number and never shrinks; a
// fixed hash keeps its size.
#include <gtest/gtest.h>

#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using Broadphase = testing::LevelTest;

// Balls on a 32-pixel grid above the level: they pass through the top border and do not touch.
void DropGridOfBalls(const std::shared_ptr<TLayer>& layer, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        TBall::Spawn(layer,
                     Vec2(40.0f + 32.0f * static_cast<float>(k % 60), -20.0f - 32.0f * static_cast<float>(k / 60)));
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

}  // namespace
}  // namespace quorvale
