// The editor's object edits and tools without a window: what each drawing makes, the world
// following an edit by remaking only the changed object, undo and redo in the tiles' history, a
// saved map reading back as the same objects, and the edits that must do nothing but say why.
#include <gtest/gtest.h>

#include <string>

#include "editor/object_edits.hpp"
#include "editor/object_tools.hpp"
#include "objects/level_things.hpp"
#include "platform/recorder.hpp"
#include "support/editor_fixture.hpp"
#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using testing::EditorWorld;
using testing::Event;
using testing::ShapesLevel;
using testing::ThroughSavedFiles;

int32_t IdOfIndex(const LevelObjects& objects, int32_t index) {
    return index < 0 ? index : objects.objects[static_cast<size_t>(index)].id;
}

void PressKeyForTest(int32_t key) {
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, key));
    InjectInput(Event(0, ScriptEvent::Kind::KeyUp, key));
}

class EditorObjects : public EditorWorld {
protected:
    void SetUp() override { Load(ShapesLevel()); }
    // An object edit taken into the model's history and the world.
    EditResult Take(const ObjectEdit& edit) {
        EXPECT_TRUE(edit.after) << edit.note;
        if (!edit.after) return {};
        EditResult result = model_->ReplaceObjects(*edit.after);
        Follow(result);
        lastId_ = edit.id;
        return result;
    }
    void Follow(const EditResult& result) {
        if (result.objectsChanged) followed_ = {};
        const ThingsFollowed followed = ApplyWithObjects(result);
        if (result.objectsChanged) followed_ = followed;
    }
    int32_t Draw(DrawnShape shape, std::vector<CPVect> points, bool dynamic = true,
                 ObjectMaterialName material = ObjectMaterialName::Wood) {
        Take(AddObject(model_->Level(), DrawnObject{shape, std::move(points), dynamic, material}));
        return lastId_;
    }
    const ObjectPlan* Plan(int32_t id) {
        for (const ObjectPlan& p : model_->Level().objects.objects)
            if (p.id == id) return &p;
        return nullptr;
    }
    int32_t lastId_ = 0;
    ThingsFollowed followed_;
};

// Each tool's drawing makes the body, rope or joint the map reader makes of what it writes, with
// the material's properties, and a saved map reads back as the same plans.
TEST_F(EditorObjects, EachDrawingMakesItsObjectAndReadsBackTheSame) {
    const int32_t plank = Draw(DrawnShape::Box, {Vec2(60, 60), Vec2(180, 72)}, true, ObjectMaterialName::Wood);
    const int32_t ball = Draw(DrawnShape::Disc, {Vec2(240, 40), Vec2(250, 40)}, true, ObjectMaterialName::Rubber);
    // An L: concave, split into two convex parts of one body.
    const int32_t ell = Draw(DrawnShape::Polygon,
                             {Vec2(20, 100), Vec2(60, 100), Vec2(60, 110), Vec2(30, 110), Vec2(30, 130), Vec2(20, 130)},
                             false,
                             ObjectMaterialName::Stone);
    const int32_t anchor = Draw(DrawnShape::Box, {Vec2(200, 10), Vec2(220, 20)}, false, ObjectMaterialName::Stone);
    const int32_t rope = Draw(DrawnShape::Rope, {Vec2(210, 15), Vec2(210, 75), Vec2(245, 40)});
    Take(AddJoint(model_->Level(), JointKind::Pivot, Vec2(120, 66), plank, 0));
    Take(AddJoint(model_->Level(), JointKind::Pin, Vec2(250, 10), ball, anchor));

    const LevelObjects& objects = model_->Level().objects;
    ASSERT_EQ(objects.objects.size(), 5u);
    EXPECT_EQ(Plan(plank)->parts.size(), 1u);
    EXPECT_EQ(Plan(plank)->position, Vec2(120, 66));  // the box's middle
    // Wood: 120 x 12 pixels at 0.00015 a square pixel.
    EXPECT_NEAR(Plan(plank)->mass, 120.0f * 12.0f * 0.00015f, 1e-6f);
    EXPECT_EQ(Plan(ball)->parts.size(), 1u);
    EXPECT_EQ(Plan(ball)->parts[0].radius, 10.0f);
    EXPECT_EQ(Plan(ball)->material, MaterialPresets()[2].material);
    EXPECT_EQ(Plan(ell)->parts.size(), 2u);
    EXPECT_FALSE(Plan(ell)->dynamic);
    EXPECT_EQ(Plan(rope)->kind, ObjectKind::Rope);
    // Its first point is on the anchor, its last on the ball: both ends tied.
    EXPECT_EQ(IdOfIndex(objects, Plan(rope)->endA), anchor);
    EXPECT_EQ(IdOfIndex(objects, Plan(rope)->endB), ball);
    ASSERT_EQ(objects.joints.size(), 2u);
    EXPECT_EQ(objects.joints[0].kind, JointPlan::Kind::Pivot);
    EXPECT_EQ(objects.joints[0].b, kLevelEnd);
    EXPECT_EQ(objects.joints[1].kind, JointPlan::Kind::Pin);
    EXPECT_EQ(IdOfIndex(objects, objects.joints[1].b), anchor);

    const LevelDescription back = ThroughSavedFiles(model_->Level());
    EXPECT_EQ(back.objects.objects, objects.objects);
    EXPECT_EQ(back.objects.joints, objects.joints);
    // And the world the editor made is the world a fresh build of that map makes.
    EXPECT_EQ(BuiltLevelThings(), FreshThingsFromSavedMap());
}

// A move remakes the moved object alone: the others stay wherever the world has taken them.
TEST_F(EditorObjects, AMoveRemakesOnlyTheMovedObject) {
    const int32_t first = Draw(DrawnShape::Box, {Vec2(30, 40), Vec2(50, 60)});
    Draw(DrawnShape::Box, {Vec2(120, 40), Vec2(140, 60)});
    const int32_t third = Draw(DrawnShape::Disc, {Vec2(200, 50), Vec2(210, 50)});
    Step(30);  // they fall onto the floor
    const std::vector<BuiltThing> fallen = BuiltLevelThings();
    ASSERT_EQ(fallen.size(), 3u);
    EXPECT_GT(fallen[0].position.y, 50.0f + 10.0f);

    Take(MoveObject(model_->Level(), third, Vec2(-20, -10)));
    EXPECT_EQ(followed_.kept, 2);
    EXPECT_EQ(followed_.made, 1);
    EXPECT_EQ(followed_.released, 1);
    const std::vector<BuiltThing> moved = BuiltLevelThings();
    EXPECT_EQ(moved[0], fallen[0]);
    EXPECT_EQ(moved[1], fallen[1]);
    EXPECT_EQ(moved[2].position, Vec2(180, 40));  // made anew where it is now placed

    // Undo is one step of the editor's history: the disc goes back, the boxes stay.
    Follow(model_->Undo());
    EXPECT_EQ(followed_.made, 1);
    EXPECT_EQ(BuiltLevelThings()[2].position, Vec2(200, 50));
    EXPECT_EQ(BuiltLevelThings()[0], fallen[0]);
    // Deleting the first box: the others are kept.
    Take(DeleteObject(model_->Level(), first));
    EXPECT_EQ(followed_.kept, 2);
    EXPECT_EQ(followed_.made, 0);
    EXPECT_EQ(BuiltLevelThings().size(), 2u);
}

// Tiles and objects share one history: undo walks back through both in the order they were made.
TEST_F(EditorObjects, TilesAndObjectsUndoInOneHistory) {
    model_->Choose(1);
    Apply(model_->Paint({2, 2}));
    const int32_t box = Draw(DrawnShape::Box, {Vec2(100, 20), Vec2(130, 40)});
    Apply(model_->Paint({3, 2}));
    Take(TurnObject(model_->Level(), box, 90.0));
    // Turned about its middle: the middle stays, the long side is now upright.
    EXPECT_NEAR(Plan(box)->position.x, 115.0f, 1e-3f);
    EXPECT_NEAR(Plan(box)->position.y, 30.0f, 1e-3f);
    EXPECT_NEAR(Plan(box)->degrees, 90.0f, 1e-3f);
    EXPECT_EQ(model_->UndoDepth(), 4u);
    Follow(model_->Undo());  // the turn
    EXPECT_NEAR(Plan(box)->degrees, 0.0f, 1e-6f);
    Follow(model_->Undo());  // the second cell
    EXPECT_EQ(model_->ValueAt(EditLayer::Foreground, {3, 2}), 0);
    EXPECT_NE(Plan(box), nullptr);
    Follow(model_->Undo());  // the box
    EXPECT_EQ(Plan(box), nullptr);
    EXPECT_TRUE(BuiltLevelThings().empty());
    EXPECT_EQ(model_->ValueAt(EditLayer::Foreground, {2, 2}), 1);
    Follow(model_->Redo());
    EXPECT_NE(Plan(box), nullptr);
    EXPECT_EQ(BuiltLevelThings().size(), 1u);
    EXPECT_FALSE(model_->AsLoaded());
}

// A new empty map (Ctrl+N) takes the objects out with the cells, in one step that undo takes back.
TEST_F(EditorObjects, ANewMapEmptiesTheObjectsToo) {
    const int32_t box = Draw(DrawnShape::Box, {Vec2(100, 20), Vec2(130, 40)});
    Draw(DrawnShape::Disc, {Vec2(200, 50), Vec2(210, 50)});
    const EditResult cleared = model_->Clear();
    Follow(cleared);
    EXPECT_TRUE(cleared.objectsChanged);
    EXPECT_TRUE(model_->Level().objects.objects.empty());
    EXPECT_TRUE(BuiltLevelThings().empty());
    Follow(model_->Undo());
    EXPECT_NE(Plan(box), nullptr);
    EXPECT_EQ(BuiltLevelThings().size(), 2u);
    EXPECT_EQ(model_->ValueAt(EditLayer::Foreground, {0, 6}), 1) << "the floor is back too";
}

// Input that cannot make an object: nothing changes, and the note says why.
TEST_F(EditorObjects, BadDrawingsDoNothingAndSayWhy) {
    const int32_t box = Draw(DrawnShape::Box, {Vec2(30, 40), Vec2(50, 60)});
    struct Case {
        const char* what;
        ObjectEdit edit;
        const char* note;  // the start of the note
    };
    const LevelDescription& level = model_->Level();
    const std::vector<Case> cases = {
        {"a corner outside the map",
         AddObject(level, {DrawnShape::Box, {Vec2(10, 10), Vec2(400, 30)}}),
         "outside the map"},
        {"left of the map", AddObject(level, {DrawnShape::Disc, {Vec2(-5, 10), Vec2(5, 10)}}), "outside the map"},
        {"a click, not a box", AddObject(level, {DrawnShape::Box, {Vec2(10, 10), Vec2(12, 11)}}), "too small"},
        {"two corners", AddObject(level, {DrawnShape::Polygon, {Vec2(10, 10), Vec2(40, 10)}}), "a polygon needs"},
        {"a polygon crossing itself",
         AddObject(level, {DrawnShape::Polygon, {Vec2(10, 10), Vec2(50, 50), Vec2(50, 10), Vec2(10, 50)}}),
         "refused: "},
        {"a rope past the longest",
         AddObject(
             level,
             {DrawnShape::Rope,
              {Vec2(1, 1),   Vec2(287, 1), Vec2(1, 239),   Vec2(287, 239), Vec2(1, 1),   Vec2(287, 239), Vec2(1, 239),
               Vec2(287, 1), Vec2(1, 1),   Vec2(287, 239), Vec2(1, 239),   Vec2(287, 1), Vec2(1, 1),     Vec2(287, 239),
               Vec2(1, 239), Vec2(287, 1), Vec2(1, 1),     Vec2(287, 239), Vec2(1, 239), Vec2(287, 1),   Vec2(1, 1)}}),
         "refused: "},
        {"a joint on no body", AddJoint(level, JointKind::Pivot, Vec2(100, 100), 0, 0), "a joint holds a body"},
        {"a joint on one body twice", AddJoint(level, JointKind::Pin, Vec2(40, 50), box, box), "a joint holds two"},
        {"a move off the map", MoveObject(level, box, Vec2(-100, 0)), "no move out of the map"},
        {"a turn of a missing object", TurnObject(level, 999, 15.0), "no such object"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.edit.after) << c.what;
        EXPECT_EQ(c.edit.note.rfind(c.note, 0), 0u) << c.what << ": " << c.edit.note;
    }
    EXPECT_EQ(model_->UndoDepth(), 1u);
}

// The tools refuse on a layer that cannot take objects, and off the map, saying why.
TEST_F(EditorObjects, ToolsOnTheWrongLayerOrOffTheMapSayWhy) {
    ObjectTools tools;
    model_->SetLayer(EditLayer::Bounds);
    EditResult pressed = tools.Press(*model_, Vec2(40, 40));
    EXPECT_TRUE(pressed.note.empty());  // no tool chosen: nothing at all
    // Choose the box tool through the kit's keys, as the editor does.
    PressKeyForTest(49);
    tools.ReadKeys(*model_, Vec2(0, 0));
    ASSERT_EQ(tools.Tool(), ObjectTool::Box);
    pressed = tools.Press(*model_, Vec2(40, 40));
    EXPECT_EQ(pressed.note.rfind("objects go in the world", 0), 0u) << pressed.note;
    EXPECT_FALSE(pressed.objectsChanged);
    model_->SetLayer(EditLayer::Foreground);
    pressed = tools.Press(*model_, Vec2(-10, 40));
    EXPECT_EQ(pressed.note.rfind("outside the map", 0), 0u) << pressed.note;
    // On the map, a drag makes the box.
    tools.Press(*model_, Vec2(40, 40));
    tools.Drag(Vec2(60, 70));
    const EditResult made = tools.Release(*model_, Vec2(60, 70));
    EXPECT_TRUE(made.objectsChanged);
    EXPECT_EQ(model_->Level().objects.objects.size(), 1u);
}

}  // namespace
}  // namespace quorvale
