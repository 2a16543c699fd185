// The editor's edits at random, seeded: whatever series of strokes, rectangles, fills, undos and
// redos the world follows, it ends with the collision a fresh build of the final map makes. Long
// under the sanitizers: a suite of its own, labelled stability.
#include <gtest/gtest.h>

#include <random>

#include "support/editor_fixture.hpp"

namespace quorvale {
namespace {

using testing::EditorProgram;
using testing::ShapesLevel;

// Seeded: strokes, rectangles, fills, growth past the edges, undos and redos in the foreground's
// shapes and in the bounds, each applied to the running world as it happens, the program playing a
// frame after every tenth edit.
TEST_F(EditorProgram, TenThousandRandomEditsEndWithTheCollisionOfAFreshBuild) {
    Start(ShapesLevel());
    std::mt19937 random(19);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    auto cell = [&] { return Cell{pick(-1, 15), pick(-1, 12)}; };
    const std::vector<int32_t> tiles = {0, 1, 1, 2, 3, 4, 5};
    for (int i = 0; i < 10000; ++i) {
        model_->SetLayer(pick(0, 2) == 0 ? EditLayer::Bounds : EditLayer::Foreground);
        if (model_->Layer() == EditLayer::Bounds) {
            model_->Choose(BoundCodePalette()[static_cast<size_t>(pick(0, 16))]);
        } else {
            model_->Choose(tiles[static_cast<size_t>(pick(0, 6))]);
        }
        switch (pick(0, 5)) {
            case 0:
            case 1: {
                const bool erase = pick(0, 3) == 0;
                Apply(model_->BeginStroke(cell(), erase));
                for (int n = pick(0, 3); n > 0; --n) Apply(model_->ContinueStroke(cell()));
                model_->EndStroke();
                break;
            }
            case 2: Apply(model_->FillRectangle(cell(), cell(), pick(0, 1) == 0)); break;
            case 3: Apply(model_->FloodFill(cell())); break;
            case 4: Apply(model_->Undo()); break;
            case 5: Apply(model_->Redo()); break;
        }
        if (i % 10 == 9) {
            ASSERT_FALSE(PlayFrame().ended) << "after edit " << i;
        }
        if (i % 2500 == 2499) {
            ASSERT_EQ(FreshSegments(), StaticSegmentsOf(testing::GameWorld())) << "after edit " << i;
        }
    }
    EXPECT_GT(model_->EditedCells(), 0);
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(testing::GameWorld()));
    // Every step still held undone (older ones were dropped): the collision follows back too.
    while (model_->UndoDepth() > 0) Apply(model_->Undo());
    ASSERT_FALSE(PlayFrame().ended);
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(testing::GameWorld()));
}

}  // namespace
}  // namespace quorvale
