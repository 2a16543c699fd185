// The benchmark's scripted user building a pile (bench/user_hand, bench/heap_top): where a dropped
// ball first meets the heap, the columns the hand rains over, and when it calls the level full.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/heap_top.hpp"
#include "bench/user_hand.hpp"

namespace quorvale::bench {
namespace {

constexpr float kRadius = 10.0f;

LevelSegment Segment(CPVect a, CPVect b, float radius = 0.0f) {
    LevelSegment s;
    s.a = a;
    s.b = b;
    s.radius = radius;
    return s;
}

TEST(BenchHeapTop, FirstTouchOfAFallingBall) {
    const std::vector<LevelSegment> floor{Segment({0, 100}, {200, 100})};
    const std::vector<CPVect> restingBall{{50, 90}};
    const struct {
        const char* what;
        float x;
        std::vector<CPVect> balls;
        std::vector<LevelSegment> level;
        float touch;
    } cases[] = {
        {"the floor, a radius above it", 50, {}, floor, 90.0f},
        {"a thick floor, its radius higher", 50, {}, {Segment({0, 100}, {200, 100}, 2.0f)}, 88.0f},
        {"a ball straight below, a diameter above its centre", 50, restingBall, floor, 70.0f},
        {"a ball 12 to the side: 20 * 20 - 12 * 12 = 16 * 16", 62, restingBall, floor, 74.0f},
        {"a ball a diameter to the side is passed by", 70, restingBall, floor, 90.0f},
        {"a slope x + y = 100, 10 * sqrt 2 above it",
         50,
         {},
         {Segment({0, 100}, {100, 0})},
         100.0f - 10.0f * std::sqrt(2.0f) - 50.0f},
        {"an upright wall: its top end", 5, {}, {Segment({0, 0}, {0, 100})}, -std::sqrt(75.0f)},
        {"nothing under it", 300, restingBall, floor, INFINITY},
    };
    for (const auto& c : cases) {
        const float touch = FirstTouchY(c.x, kRadius, c.balls, c.level);
        if (std::isinf(c.touch)) {
            EXPECT_TRUE(std::isinf(touch) && touch > 0.0f) << c.what << ": " << touch;
        } else {
            EXPECT_NEAR(touch, c.touch, 1e-3f) << c.what;
        }
    }
}

// A level 100 x 100 seen whole, a floor at its bottom; columns every 4 points from x = 11 to 87.
struct HandFixture : ::testing::Test {
    std::vector<CPVect> balls;
    std::vector<LevelSegment> solids{Segment({0, 100}, {100, 100})};
    UserHand hand;
    Sight Look() const { return Sight{{0, 0}, {100, 100}, {100, 100}, kRadius, balls, solids}; }
    void FillTo(float y) { solids = {Segment({0, y}, {100, y})}; }
};

bool Has(const std::vector<ScriptEvent>& events, ScriptEvent::Kind kind, int32_t a, int32_t b = 0) {
    for (const ScriptEvent& e : events)
        if (e.kind == kind && e.a == a && e.b == b) return true;
    return false;
}

TEST_F(HandFixture, SweepsTheColumnsThatHaveRoom) {
    hand.Do(UserHand::Doing::FillLevel);
    // The leftmost column first, the pointer just inside the level's top (a radius and a point).
    const std::vector<ScriptEvent> first = hand.NextFrame(Look());
    EXPECT_TRUE(Has(first, ScriptEvent::Kind::MouseMove, 11, 11));
    EXPECT_TRUE(Has(first, ScriptEvent::Kind::MouseDown, 1));
    // A ball held up at y = 35 leaves no room within a diameter of it (x 67 to 87): the sweep,
    // due at 85, goes round from the left, to the first column with room from 11 + (85 - 63 - 4).
    balls = {{85, 35}};
    const std::vector<ScriptEvent> second = hand.NextFrame(Look());
    EXPECT_TRUE(Has(second, ScriptEvent::Kind::MouseMove, 31, 11));
    EXPECT_FALSE(Has(second, ScriptEvent::Kind::MouseDown, 1)) << "the button is still held";
    EXPECT_FALSE(hand.LevelFull());
}

TEST_F(HandFixture, ColumnsOverTheLevelOnly) {
    EXPECT_EQ(UserHand::Columns(Look()).size(), 20u);  // x = 11, 15, ..., 87
    // The view's left 50 points lie left of the level: columns start a radius and a point inside.
    const Sight pastTheSide{{-50, 0}, {100, 100}, {100, 100}, kRadius, balls, solids};
    ASSERT_FALSE(UserHand::Columns(pastTheSide).empty());
    EXPECT_EQ(UserHand::Columns(pastTheSide).front().windowX, 61);
    // Over a floor below the level (a pit where balls leave it) there is no column.
    FillTo(150.0f);
    EXPECT_TRUE(UserHand::Columns(Look()).empty());
}

TEST_F(HandFixture, RoomLeftIsMoreThanADiameterUnderTheTop) {
    // Touching at y = 31, a ball's top is at 21: more than a diameter down. At 29, 19: full.
    EXPECT_TRUE(UserHand::HasRoom({11, 31.0f}, kRadius));
    EXPECT_FALSE(UserHand::HasRoom({11, 29.0f}, kRadius));
    FillTo(40.0f);  // touch at 30: the last room
    ASSERT_FALSE(UserHand::Columns(Look()).empty());
    EXPECT_TRUE(UserHand::HasRoom(UserHand::Columns(Look()).front(), kRadius));
}

TEST_F(HandFixture, AFullLevelStopsTheRainOnceThePileHasSettled) {
    hand.Do(UserHand::Doing::FillLevel);
    hand.NextFrame(Look());
    FillTo(35.0f);  // touch at 25 everywhere: no room
    EXPECT_TRUE(Has(hand.NextFrame(Look()), ScriptEvent::Kind::MouseUp, 1));
    for (int32_t i = 2; i < UserHand::kSettleFrames; ++i) {
        EXPECT_TRUE(hand.NextFrame(Look()).empty());
        EXPECT_FALSE(hand.LevelFull()) << "after " << i << " frames without room";
    }
    // Room that opens while the pile settles is rained into, and the wait starts again.
    FillTo(100.0f);
    EXPECT_TRUE(Has(hand.NextFrame(Look()), ScriptEvent::Kind::MouseDown, 1));
    FillTo(35.0f);
    for (int32_t i = 0; i < UserHand::kSettleFrames - 1; ++i) hand.NextFrame(Look());
    EXPECT_FALSE(hand.LevelFull());
    EXPECT_TRUE(hand.NextFrame(Look()).empty());
    EXPECT_TRUE(hand.LevelFull());
    EXPECT_TRUE(hand.NextFrame(Look()).empty()) << "a full level is not rained into";
}

TEST_F(HandFixture, RainThatNoLongerAddsToTheLevelStops) {
    // Room everywhere, and the same 10 balls in the level frame after frame (the rest run off).
    for (int32_t i = 0; i < 10; ++i) balls.push_back({11.0f + 8.0f * static_cast<float>(i), 90.0f});
    hand.Do(UserHand::Doing::FillLevel);
    // The first frame sets the mark; the 300th after it finds no growth and starts the settling,
    // whose 90th frame calls the level full: frame 1 + 300 + 89.
    hand.NextFrame(Look());
    for (int32_t i = 0; i < UserHand::kStallFrames + UserHand::kSettleFrames - 2; ++i) hand.NextFrame(Look());
    EXPECT_FALSE(hand.LevelFull());
    hand.NextFrame(Look());
    EXPECT_TRUE(hand.LevelFull());
    // A level that keeps gaining a fiftieth of its balls is rained into on and on.
    UserHand growing;
    growing.Do(UserHand::Doing::FillLevel);
    balls.clear();
    for (int32_t i = 0; i < 2 * (UserHand::kStallFrames + UserHand::kSettleFrames); ++i) {
        balls.push_back({11.0f + static_cast<float>(i % 78), 90.0f});
        growing.NextFrame(Look());
    }
    EXPECT_FALSE(growing.LevelFull());
}

TEST_F(HandFixture, HeldRainKeepsRainingOnAFullLevel) {
    hand.Do(UserHand::Doing::RainBalls);
    FillTo(35.0f);
    const std::vector<ScriptEvent> full = hand.NextFrame(Look());
    EXPECT_TRUE(Has(full, ScriptEvent::Kind::MouseMove, 11, 11));
    EXPECT_TRUE(Has(full, ScriptEvent::Kind::MouseDown, 1));
}

}  // namespace
}  // namespace quorvale::bench
