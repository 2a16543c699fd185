// Tile sets: loading the cut picture, summing the sequences, and resolving animated tile
// values over time, including the cases that must not read outside the table or divide by zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "platform/recorder.hpp"
#include "tiles/tileset.hpp"

namespace quorvale {
namespace {

// The smallest integer has no positive counterpart in 32 bits, so a lookup that simply negated its
// value to find a sequence would overflow on it.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class TileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenRecordingWindow(1024, 768);
        RegisterEmbeddedPictures();
    }

    // A set with the "L1" picture and the given sequence table.
    static TTileSet WithSequences(const IntTable& sequences) {
        // The set keeps a pointer to the table it is given, and returning the set by value copies
        // only that pointer. The caller's table must therefore outlive the set, which is why the
        // tests pass a named local and not a temporary.
        TTileSet set;
        set.Init("L1", 24, 24, 0, 19, sequences);
        return set;
    }
};

TEST(TileSetNew, IsEmptyBeforeInit) {
    TTileSet set;
    EXPECT_EQ(set.Identifier, "");
    EXPECT_EQ(set.TileSetImage, nullptr);
    EXPECT_EQ(set.TileW, 0);
    EXPECT_EQ(set.TileH, 0);
    EXPECT_EQ(set.Overlap, 0);
    EXPECT_EQ(set.TileCount, 0);
    // Before Init the pointer already leads to an empty table, so code that reads Sequences finds
    // no rows instead of a null pointer.
    ASSERT_NE(set.Sequences, nullptr);
    EXPECT_TRUE(set.Sequences->empty());
    EXPECT_TRUE(set.TotalFrames.empty());
    // Nothing to resolve yet: every lookup answers empty.
    EXPECT_EQ(set.GetSequenceFrame(-1, 0), 0);
    EXPECT_EQ(set.GetSequenceFrame(0, 0), 0);
    EXPECT_EQ(set.GetSequenceFrame(kMin, kMin), 0);
}

TEST_F(TileSetTest, InitLoadsTheForegroundPicture) {
    TTileSet set;
    set.Init("L1", 24, 24, 0, 19, L1Sequences);
    EXPECT_EQ(set.Identifier, "L1");
    EXPECT_EQ(set.TileW, 24);
    EXPECT_EQ(set.TileH, 24);
    EXPECT_EQ(set.Overlap, 0);
    EXPECT_EQ(set.TileCount, 19);
    ASSERT_NE(set.TileSetImage, nullptr);
    EXPECT_EQ(set.TileSetImage->frameCount, 19);
    EXPECT_EQ(set.TileSetImage->width, 24);
    EXPECT_EQ(set.TileSetImage->height, 24);
    EXPECT_EQ(set.Sequences, &L1Sequences);  // a reference to the table, not a copy
    // One total for each sequence: two steps of 32 ticks make 64, and the third sequence is empty.
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{64, 64, 0}));
}

TEST_F(TileSetTest, InitLoadsTheBackgroundPicture) {
    TTileSet set;
    set.Init("BACK1", 40, 24, 0, 28, Back1Sequences);
    ASSERT_NE(set.TileSetImage, nullptr);
    EXPECT_EQ(set.TileSetImage->frameCount, 28);
    EXPECT_EQ(set.TileSetImage->width, 40);
    EXPECT_EQ(set.TileSetImage->height, 24);
    EXPECT_EQ(set.Sequences, &Back1Sequences);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{96, 96, 0}));
}

TEST_F(TileSetTest, InitRefersToAnyGivenTableAndTotalsItsDurations) {
    // A row is a flat list of steps, three numbers each: the tile, its duration, and a third that
    // does not enter the total. The second row holds tile 1 for 2 ticks and tile 4 for 4, hence 6.
    const IntTable table = {{5, 3, 0}, {1, 2, 0, 4, 4, 0}};
    TTileSet set;
    set.Init("L1", 24, 24, 0, 19, table);
    EXPECT_EQ(set.Sequences, &table);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{3, 6}));
}

struct Case {
    const char* what;
    int32_t value;
    int32_t time;
    int32_t expected;
};

// Value -1 selects the first sequence, -2 the second, and so on. The time is taken modulo the
// total, so 64 is back at the first step. A negative time is not wrapped round: -1 would become 63
// and show 19, but 18 is expected. The largest time leaves 63, so its expected tile is 19.
TEST_F(TileSetTest, ForegroundSequences) {
    TTileSet set;
    set.Init("L1", 24, 24, 0, 19, L1Sequences);
    const Case cases[] = {
        {"-2 at 0", -2, 0, 18},
        {"-2 at 31", -2, 31, 18},
        {"-2 at 32", -2, 32, 19},
        {"-2 at 64", -2, 64, 18},
        {"-1 at 0", -1, 0, 16},
        {"-1 at 32", -1, 32, 17},
        {"-1 at 63", -1, 63, 17},
        {"-4: beyond the three sequences", -4, 0, 0},
        {"-4 later", -4, 40, 0},
        {"negative time gives the first step", -2, -1, 18},
        {"negative time, long before", -1, -33, 16},
        {"the empty third sequence", -3, 0, 0},
        {"the empty third sequence later", -3, 1000, 0},
        {"the empty third sequence, negative time", -3, -7, 0},
        {"0 selects no sequence", 0, 0, 0},
        {"0 selects no sequence later", 0, 77, 0},
        {"the smallest integer selects no sequence", kMin, 5, 0},
        {"the largest integer selects no sequence", kMax, 5, 0},
        {"the largest time", -2, kMax, (kMax % 64) < 32 ? 18 : 19},
        {"the smallest time", -2, kMin, 18},
    };
    for (const Case& c : cases) EXPECT_EQ(set.GetSequenceFrame(c.value, c.time), c.expected) << c.what;
}

TEST_F(TileSetTest, PositiveValueSelectsTheSameSequence) {
    TTileSet set;
    set.Init("L1", 24, 24, 0, 19, L1Sequences);
    // The range covers more than one whole cycle of 64 ticks before zero and three after it.
    for (int32_t t = -70; t <= 200; ++t) {
        EXPECT_EQ(set.GetSequenceFrame(2, t), set.GetSequenceFrame(-2, t)) << t;
        EXPECT_EQ(set.GetSequenceFrame(1, t), set.GetSequenceFrame(-1, t)) << t;
    }
}

TEST_F(TileSetTest, BackgroundCloudsTakeTurnsEveryFortyEightTicks) {
    TTileSet set;
    set.Init("BACK1", 40, 24, 0, 28, Back1Sequences);
    for (int32_t t = 0; t <= 47; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 26) << t;
    for (int32_t t = 48; t <= 95; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 27) << t;
    EXPECT_EQ(set.GetSequenceFrame(-1, 96), 26);
    EXPECT_EQ(set.GetSequenceFrame(-1, 200), 26);  // remainder 8
    // The second cloud sequence is in opposite phase.
    EXPECT_EQ(set.GetSequenceFrame(-2, 0), 27);
    EXPECT_EQ(set.GetSequenceFrame(-2, 48), 26);
    EXPECT_EQ(set.GetSequenceFrame(-3, 0), 0);
}

// A tile of 0 is a step like the others and keeps its 10 ticks. Skipping it would bring tile 7
// forward to tick 10 and shorten the cycle from 30 to 20.
TEST_F(TileSetTest, StepShowingNothing) {
    const IntTable table = {{5, 10, 0, 0, 10, 0, 7, 10, 0}};
    TTileSet set = WithSequences(table);
    EXPECT_EQ(set.GetSequenceFrame(-1, 9), 5);
    for (int32_t t = 10; t <= 19; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 0) << t;
    EXPECT_EQ(set.GetSequenceFrame(-1, 20), 7);
    EXPECT_EQ(set.GetSequenceFrame(-1, 30), 5);
}

// Seven numbers hold two whole steps, and the 42 left over is ignored. The durations 4 and 6 give
// the total of 10, so tick 10 starts again with tile 3.
TEST_F(TileSetTest, LengthSevenHasTwoSteps) {
    const IntTable table = {{3, 4, 8192, 9, 6, 8192, 42}};
    TTileSet set = WithSequences(table);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{10}));
    for (int32_t t = 0; t <= 3; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 3) << t;
    for (int32_t t = 4; t <= 9; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 9) << t;
    EXPECT_EQ(set.GetSequenceFrame(-1, 10), 3);
}

// A step ends before it begins to show when its duration is 0, even at tick 0 where the first step
// would be due. Tile 2 fills all 5 ticks of the cycle.
TEST_F(TileSetTest, StepsOfNoDurationArePassedOver) {
    const IntTable table = {{1, 0, 0, 2, 5, 0, 3, 0, 0}};
    TTileSet set = WithSequences(table);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{5}));
    for (int32_t t = 0; t < 12; ++t) EXPECT_EQ(set.GetSequenceFrame(-1, t), 2) << t;
}

TEST_F(TileSetTest, SequencesThatCannotBeTimed) {
    // In turn: no numbers, too few for one step, steps that add up to 0, and a negative duration.
    // A total of 0 cannot be used as a divisor, and the total of -5 is kept but plays nothing.
    // Value 5 lies beyond the four rows.
    const IntTable table = {{}, {7, 8}, {4, 0, 0, 6, 0, 0}, {1, -5, 0}};
    TTileSet set = WithSequences(table);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{0, 0, 0, -5}));
    for (int32_t value = 1; value <= 5; ++value) {
        for (int32_t t : {kMin, -1, 0, 1, 99, kMax}) {
            EXPECT_EQ(set.GetSequenceFrame(-value, t), 0) << value << " at " << t;
        }
    }
}

TEST_F(TileSetTest, HugeDurationsDoNotOverflow) {
    // The true sum does not fit in 32 bits, so the total stops at kMax. Every remainder is then
    // below kMax and falls in the first step, so tile 2 is not reached. The smallest time leaves
    // -1, which also gives the first step.
    const IntTable table = {{1, kMax, 0, 2, kMax, 0}};
    TTileSet set = WithSequences(table);
    EXPECT_EQ(set.TotalFrames, (std::vector<int32_t>{kMax}));
    EXPECT_EQ(set.GetSequenceFrame(-1, 0), 1);
    EXPECT_EQ(set.GetSequenceFrame(-1, kMax - 1), 1);
    EXPECT_EQ(set.GetSequenceFrame(-1, kMin), 1);
}

}  // namespace
}  // namespace quorvale
