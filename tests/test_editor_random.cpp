// The editor's edits at random, seeded: whatever series of strokes, rectangles, fills, object
// edits, undos and redos the world follows, it ends with the collision and the things a fresh
// build of the final map makes. The tile storm plays the program's own frame between its edits;
// the storm with objects builds the saved map's world afresh to compare with, which a running
// program's world (its squids in the level's space) cannot be rebuilt under, so it runs on the
// world alone. Long under the sanitizers: a suite of its own, labelled stability.
#include <gtest/gtest.h>

#include <random>

#include "editor/object_edits.hpp"
#include "support/editor_fixture.hpp"

namespace quorvale {
namespace {

using testing::EditorProgram;
using testing::EditorWorld;
using testing::ShapesLevel;

// --- Objects in the storm -----------------------------------------------------------------------

using Random = std::mt19937;

int32_t Pick(Random& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

// A point of the 288 x 240 level, now and then a little outside it.
CPVect RandomPoint(Random& random) {
    return Vec2(static_cast<float>(Pick(random, -8, 296)), static_cast<float>(Pick(random, -8, 248)));
}

// An object drawn at random: a box, disc, polygon or rope, of any material, static or dynamic.
ObjectEdit RandomDrawing(const LevelDescription& level, Random& random) {
    DrawnObject drawn;
    drawn.shape = static_cast<DrawnShape>(Pick(random, 0, 3));
    drawn.dynamic = Pick(random, 0, 2) != 0;
    drawn.material = static_cast<ObjectMaterialName>(Pick(random, 0, 3));
    const CPVect at = RandomPoint(random);
    const int32_t points = drawn.shape == DrawnShape::Polygon ? Pick(random, 3, 5)
                           : drawn.shape == DrawnShape::Rope  ? Pick(random, 2, 4)
                                                              : 2;
    drawn.points = {at};
    for (int32_t i = 1; i < points; ++i)
        drawn.points.push_back(
            at.Add(Vec2(static_cast<float>(Pick(random, -40, 40)), static_cast<float>(Pick(random, -40, 40)))));
    return AddObject(level, drawn);
}

int32_t RandomObject(const LevelDescription& level, Random& random) {
    std::vector<int32_t> ids;
    for (const ObjectLayerPlan& layer : level.objects.layers)
        for (const tiled::MapObject& o : layer.source.objects) ids.push_back(o.id);
    if (ids.empty()) return 0;
    return ids[static_cast<size_t>(Pick(random, 0, static_cast<int32_t>(ids.size()) - 1))];
}

// One object edit at random: a drawing, a joint, a move, a turn or a delete; past 40 objects,
// deletes only. Refused ones (off the map, crossing themselves, too small) change nothing.
ObjectEdit RandomObjectEdit(const LevelDescription& level, Random& random) {
    const int32_t id = RandomObject(level, random);
    const bool crowded = level.objects.objects.size() > 40;
    switch (crowded ? 5 : Pick(random, 0, 5)) {
        case 0:
        case 1: return RandomDrawing(level, random);
        case 2: {
            const JointKind kind = Pick(random, 0, 1) == 0 ? JointKind::Pivot : JointKind::Pin;
            return AddJoint(
                level, kind, RandomPoint(random), id, Pick(random, 0, 1) == 0 ? 0 : RandomObject(level, random));
        }
        case 3:
            return MoveObject(
                level, id, Vec2(static_cast<float>(Pick(random, -30, 30)), static_cast<float>(Pick(random, -30, 30))));
        case 4: return TurnObject(level, id, Pick(random, -180, 180));
        default: return DeleteObject(level, id);
    }
}

// The objects of the model's level are what its saved map reads back as, and the world's things
// are those a fresh build of that map makes.
void ExpectObjectsAsSaved(const LevelDescription& level, const std::vector<BuiltThing>& live,
                          const std::vector<BuiltThing>& fresh, int edit) {
    const LevelDescription back = testing::ThroughSavedFiles(level);
    EXPECT_EQ(back.objects.objects, level.objects.objects) << "after edit " << edit;
    EXPECT_EQ(back.objects.joints, level.objects.joints) << "after edit " << edit;
    EXPECT_EQ(live, fresh) << "after edit " << edit;
}

// One tile edit at random on a layer chosen at random: a stroke (now and then an erasing one), a
// rectangle, a fill, an undo or a redo, over cells of the 16 x 13 level and one past its edges,
// each result given to `apply` as it comes.
template <typename Apply>
void RandomTileEdit(EditModel& model, Random& random, Apply apply) {
    auto pick = [&](int32_t low, int32_t high) { return Pick(random, low, high); };
    auto cell = [&] { return Cell{pick(-1, 15), pick(-1, 12)}; };
    static const std::vector<int32_t> tiles = {0, 1, 1, 2, 3, 4, 5};
    model.SetLayer(pick(0, 2) == 0 ? EditLayer::Bounds : EditLayer::Foreground);
    if (model.Layer() == EditLayer::Bounds) {
        model.Choose(BoundCodePalette()[static_cast<size_t>(pick(0, 16))]);
    } else {
        model.Choose(tiles[static_cast<size_t>(pick(0, 6))]);
    }
    switch (pick(0, 5)) {
        case 0:
        case 1: {
            const bool erase = pick(0, 3) == 0;
            apply(model.BeginStroke(cell(), erase));
            for (int n = pick(0, 3); n > 0; --n) apply(model.ContinueStroke(cell()));
            model.EndStroke();
            break;
        }
        case 2: apply(model.FillRectangle(cell(), cell(), pick(0, 1) == 0)); break;
        case 3: apply(model.FloodFill(cell())); break;
        case 4: apply(model.Undo()); break;
        case 5: apply(model.Redo()); break;
    }
}

// Seeded: strokes, rectangles, fills, growth past the edges, undos and redos in the foreground's
// shapes and in the bounds, each applied to the running world as it happens, the program playing a
// frame after every tenth edit.
TEST_F(EditorProgram, TenThousandRandomEditsEndWithTheCollisionOfAFreshBuild) {
    Start(ShapesLevel());
    Random random(19);
    for (int i = 0; i < 10000; ++i) {
        RandomTileEdit(*model_, random, [this](const EditResult& result) { Apply(result); });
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

// Seeded: strokes, rectangles, fills, growth past the edges, undos and redos in the foreground's
// shapes and in the bounds, and object drawings, joints, moves, turns and deletes between them,
// each applied to the running world as it happens.
TEST_F(EditorWorld, TenThousandRandomTileAndObjectEditsEndWithTheWorldOfAFreshBuild) {
    Load(ShapesLevel());
    Random random(19);
    int objectEdits = 0;
    for (int i = 0; i < 10000; ++i) {
        if (Pick(random, 0, 4) == 0) {
            const ObjectEdit edit = RandomObjectEdit(model_->Level(), random);
            if (edit.after) {
                ApplyWithObjects(model_->ReplaceObjects(*edit.after));
                ++objectEdits;
            }
            continue;
        }
        RandomTileEdit(*model_, random, [this](const EditResult& result) { ApplyWithObjects(result); });
        if (i % 2500 == 2499) {
            ASSERT_EQ(FreshSegments(), StaticSegmentsOf(World())) << "after edit " << i;
            const std::vector<BuiltThing> live = BuiltLevelThings();
            ExpectObjectsAsSaved(model_->Level(), live, FreshThingsFromSavedMap(), i);
        }
    }
    EXPECT_GT(model_->EditedCells(), 0);
    EXPECT_GT(objectEdits, 1000);
    EXPECT_FALSE(model_->Level().objects.objects.empty());
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
    const std::vector<BuiltThing> live = BuiltLevelThings();
    ExpectObjectsAsSaved(model_->Level(), live, FreshThingsFromSavedMap(), 10000);
    // Every step still held undone (older ones were dropped): the collision follows back too.
    while (model_->UndoDepth() > 0) ApplyWithObjects(model_->Undo());
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
    const std::vector<BuiltThing> undone = BuiltLevelThings();
    ExpectObjectsAsSaved(model_->Level(), undone, FreshThingsFromSavedMap(), -1);
}

}  // namespace
}  // namespace quorvale
