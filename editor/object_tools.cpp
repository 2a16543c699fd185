/*
 * Turns keys and mouse presses into object edits of an EditModel. ReadKeys changes the tool and
 * its settings; Press and Release gather points and, when a drawing is complete, give the
 * ObjectEdit to Take, which puts it in the model. points_ serves both a half-made drawing and the
 * start of a drag, told apart by dragging_, so both are reset together with jointBody_ when the
 * tool changes or is cancelled. Draw shows this state and changes none of it.
 */
#include "editor/object_tools.hpp"

#include <cmath>
#include <utility>

#include "input/bindings.hpp"
#include "maths/exact_maths.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr double kTurnStep = 15.0;  // degrees a press of Q or W turns; with Shift, one

// The tools whose drawings take a material, which is why Label shows one for them.
bool Drawing(ObjectTool tool) {
    return tool == ObjectTool::Box || tool == ObjectTool::Disc || tool == ObjectTool::Polygon ||
           tool == ObjectTool::Rope;
}

// The default stands for Box; the callers pass only tools that draw.
DrawnShape ShapeOf(ObjectTool tool) {
    switch (tool) {
        case ObjectTool::Disc: return DrawnShape::Disc;
        case ObjectTool::Polygon: return DrawnShape::Polygon;
        case ObjectTool::Rope: return DrawnShape::Rope;
        default: return DrawnShape::Box;
    }
}

// An empty note gives an empty result, which `keep` in ReadKeys passes over.
EditResult NoteOnly(std::string note) {
    EditResult result;
    result.note = std::move(note);
    return result;
}

constexpr const char* kNotHere = "objects go in the world: Tab to the foreground layer to draw them";

}  // namespace

const char* ObjectToolName(ObjectTool tool) {
    switch (tool) {
        case ObjectTool::None: return "tiles";
        case ObjectTool::Box: return "box";
        case ObjectTool::Disc: return "disc";
        case ObjectTool::Polygon: return "polygon";
        case ObjectTool::Rope: return "rope";
        case ObjectTool::Pivot: return "pivot";
        case ObjectTool::Pin: return "pin";
        case ObjectTool::Select: return "select";
    }
    return "tiles";
}

// Changing tools drops a half-made drawing and a joint's first body. The selection outlives the
// change only when the new tool is Select. Nothing in the level changes, so the result is empty
// and the news goes to info_.
EditResult ObjectTools::Choose(ObjectTool tool) {
    tool_ = tool_ == tool ? ObjectTool::None : tool;  // the same key again puts the tool down
    points_.clear();
    dragging_ = false;
    jointBody_ = 0;
    if (tool_ != ObjectTool::Select) selected_ = 0;
    info_ = std::string("tool: ") + ObjectToolName(tool_);
    return {};
}

EditResult ObjectTools::ReadKeys(EditModel& model, CPVect pointer) {
    pointer_ = pointer;
    EditResult result;
    // Several keys may act in one call. A result with something to say replaces the earlier one,
    // and an empty one does not wipe it. objectsChanged is gathered from both before the
    // replacement, or a later mere note would hide an edit already made.
    auto keep = [&result](EditResult r) {
        if (!r.changes.empty() || r.objectsChanged || !r.note.empty() || r.foregroundResized) {
            const bool changed = result.objectsChanged || r.objectsChanged;
            result = std::move(r);
            result.objectsChanged = changed;
        }
    };
    // Relies on two orders matching: the seven actions from EditorToolBox on, and the tools from
    // value 1 on, None being 0. An even number of presses counts as on and off again and does
    // nothing.
    for (int32_t n = 0; n < 7; ++n) {
        const auto action = static_cast<Action>(static_cast<int32_t>(Action::EditorToolBox) + n);
        if (ActionPresses(action) % 2 == 1) keep(Choose(static_cast<ObjectTool>(n + 1)));
    }
    if (ActionPresses(Action::EditorToolTiles) > 0) keep(Choose(ObjectTool::None));
    if (ActionPresses(Action::EditorDynamic) % 2 == 1) {
        dynamic_ = !dynamic_;
        info_ = dynamic_ ? "new bodies are dynamic: they fall" : "new bodies are static: they stay where drawn";
    }
    // Goes round the four materials: from ice (3), two presses give 5 % 4 = 1, stone. The 4 must
    // match the number of presets.
    if (const int32_t steps = ActionPresses(Action::EditorMaterial) % 4; steps > 0) {
        material_ = static_cast<ObjectMaterialName>((static_cast<int32_t>(material_) + steps) % 4);
        info_ = std::string("material: ") + MaterialPresets()[static_cast<size_t>(material_)].name;
    }
    const bool alt = KeyHeld(Key::Alt) != 0;  // Alt+Enter is the full screen's
    if (ActionPresses(Action::EditorFinish) > 0 && !alt) keep(Finish(model));
    if (ActionPresses(Action::EditorTakeBack) > 0) {
        // Takes back one point a call, however many presses came. During a drag the point is its
        // start and is not taken; with Select the key then deletes the selected object.
        if (!points_.empty() && !dragging_) {
            points_.pop_back();
        } else if (tool_ == ObjectTool::Select && selected_ != 0) {
            keep(Take(model, DeleteObject(model.Level(), selected_)));
        }
    }
    // If the key above has already deleted the object in this call, Take has cleared selected_,
    // and this one finds nothing to delete.
    if (ActionPresses(Action::EditorDelete) > 0) {
        if (tool_ == ObjectTool::Select && selected_ != 0) {
            keep(Take(model, DeleteObject(model.Level(), selected_)));
        } else if (Active()) {
            keep(NoteOnly("nothing selected: 7 selects, then click an object"));
        }
    }
    // All turns of a call add up to one edit: one press right and one fine press left make 14
    // degrees. Presses that cancel out make no edit.
    const double turn = kTurnStep * (ActionPresses(Action::EditorTurnRight) - ActionPresses(Action::EditorTurnLeft)) +
                        (ActionPresses(Action::EditorTurnRightFine) - ActionPresses(Action::EditorTurnLeftFine));
    if (turn != 0.0) {
        if (tool_ == ObjectTool::Select && selected_ != 0) {
            keep(Take(model, TurnObject(model.Level(), selected_, turn)));
        } else if (Active()) {
            keep(NoteOnly("nothing selected to turn: 7 selects, then click an object"));
        }
    }
    // The object may have gone by a change made elsewhere, such as an undo, so the selection is
    // checked on each call.
    if (selected_ != 0 && ObjectLabel(model.Level(), selected_) == "nothing") selected_ = 0;
    return result;
}

// A refused edit leaves model and selection alone and passes on its note. Otherwise the selection
// is set after the model has changed, since the label is asked of the new level: a deleted
// object's id is no longer found there and becomes 0.
EditResult ObjectTools::Take(EditModel& model, const ObjectEdit& edit) {
    if (!edit.after) return NoteOnly(edit.note);
    EditResult result = model.ReplaceObjects(*edit.after);
    if (tool_ == ObjectTool::Select) selected_ = edit.id;
    if (ObjectLabel(model.Level(), selected_) == "nothing") selected_ = 0;
    return result;
}

// Enter: the polygon closes, the rope ends.
EditResult ObjectTools::Finish(EditModel& model) {
    if (tool_ != ObjectTool::Polygon && tool_ != ObjectTool::Rope) return {};
    DrawnObject drawn{ShapeOf(tool_), points_, dynamic_, material_};
    // Cleared after `drawn` has copied the points and before the outcome is known, so a refused
    // shape, such as a polygon of two corners, is dropped as well.
    points_.clear();
    return Take(model, AddObject(model.Level(), drawn));
}

EditResult ObjectTools::Press(EditModel& model, CPVect at) {
    pointer_ = at;
    if (tool_ == ObjectTool::None) return {};
    if (model.Layer() != EditLayer::Foreground) return NoteOnly(kNotHere);
    // Select is let through, so a press outside the map still looks for an object there.
    if (std::string outside = OutsideLevel(model.Level(), at); !outside.empty() && tool_ != ObjectTool::Select) {
        return NoteOnly(outside);
    }
    switch (tool_) {
        case ObjectTool::None: return {};
        case ObjectTool::Box:
        case ObjectTool::Disc:
            // Only the first point is known here: a box's corner or a disc's centre. Release
            // brings the second.
            points_ = {at};
            dragging_ = true;
            return {};
        case ObjectTool::Polygon:
            if (points_.size() >= static_cast<size_t>(tiled::kMaxBodyPolygonCorners)) {
                return NoteOnly("a polygon has at most " + std::to_string(tiled::kMaxBodyPolygonCorners) +
                                " corners: Enter closes it");
            }
            points_.push_back(at);
            return {};
        case ObjectTool::Rope: {
            // Measures the rope as it would be with the new point. A row of n links has n - 1
            // gaps: 5 links spaced 4 apart would span 16. A point too far is refused and the rope
            // so far is kept.
            double length = 0.0;
            for (size_t i = 1; i < points_.size(); ++i)
                length += maths::Hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y);
            if (!points_.empty()) length += maths::Hypot(at.x - points_.back().x, at.y - points_.back().y);
            const double longest = (kMaxRopeLinks - 1) * kRopeLinkSpacing;
            if (length > longest) {
                return NoteOnly("a rope is at most " + std::to_string(static_cast<int32_t>(longest)) +
                                " pixels long: Enter ends it");
            }
            points_.push_back(at);
            return {};
        }
        case ObjectTool::Pivot:
        case ObjectTool::Pin: {
            const int32_t under = ObjectAt(model.Level(), at);
            // jointBody_ tells the two clicks apart: 0 means this one chooses the body, otherwise
            // it chooses the place.
            if (jointBody_ == 0) {
                if (!IsBody(model.Level(), under)) {
                    return NoteOnly("click on a body first: the joint holds it");
                }
                jointBody_ = under;
                info_ =
                    ObjectLabel(model.Level(), under) + ": now click where it is held (on another body, or the level)";
                return {};
            }
            const int32_t a = jointBody_;
            // Cleared before the joint is tried, so the next click starts afresh even if this one
            // is refused.
            jointBody_ = 0;
            // A second click on the same body, on a rope or joint, or on empty space ties the body
            // to the level, passed as 0.
            const bool onBody = under != a && IsBody(model.Level(), under);
            const JointKind kind = tool_ == ObjectTool::Pivot ? JointKind::Pivot : JointKind::Pin;
            return Take(model, AddJoint(model.Level(), kind, at, a, onBody ? under : 0));
        }
        case ObjectTool::Select:
            // A miss also clears the old selection, as 0 is stored before the test.
            selected_ = ObjectAt(model.Level(), at);
            if (selected_ == 0) return NoteOnly("nothing there to select");
            points_ = {at};
            dragging_ = true;
            info_ = ObjectLabel(model.Level(), selected_);
            return {};
    }
    return {};
}

EditResult ObjectTools::Release(EditModel& model, CPVect at) {
    pointer_ = at;
    if (!dragging_) return {};
    dragging_ = false;
    // Empties points_ at once, so every way out below leaves no half-made drawing behind.
    const std::vector<CPVect> points = std::exchange(points_, {});
    if (points.empty()) return {};
    if (tool_ == ObjectTool::Select) {
        if (selected_ == 0) return {};
        // The step from press to release: (100, 40) to (130, 35) moves by (30, -5). No step at all
        // is a plain click, which only selects.
        const CPVect by = at.Sub(points.front());
        if (by.x == 0.0f && by.y == 0.0f) return {};
        return Take(model, MoveObject(model.Level(), selected_, by));
    }
    if (tool_ != ObjectTool::Box && tool_ != ObjectTool::Disc) return {};
    return Take(model,
                AddObject(model.Level(), DrawnObject{ShapeOf(tool_), {points.front(), at}, dynamic_, material_}));
}

std::string ObjectTools::Cancel() {
    // Read before the fields are cleared. A drag of a selected object counts too: it stops where
    // it is, and the object stays selected and unmoved.
    const bool any = !points_.empty() || jointBody_ != 0;
    points_.clear();
    dragging_ = false;
    jointBody_ = 0;
    return any ? "drawing dropped" : "";
}

std::string ObjectTools::Label() const {
    if (!Active()) return {};
    std::string label = std::string("tool: ") + ObjectToolName(tool_);
    if (Drawing(tool_)) {
        label += std::string(", ") + MaterialPresets()[static_cast<size_t>(material_)].name;
        // Left out for a rope, since AddObject does not use the setting there.
        if (tool_ != ObjectTool::Rope) label += dynamic_ ? ", dynamic" : ", static";
    }
    return label;
}

namespace {

// Taking off `scroll` turns the level's pixels into the screen's. Two points are not closed, as
// that would draw the same line twice.
void Polyline(const std::vector<CPVect>& points, CPVect scroll, bool closed) {
    for (size_t i = 1; i < points.size(); ++i) {
        DrawLine(
            points[i - 1].x - scroll.x, points[i - 1].y - scroll.y, points[i].x - scroll.x, points[i].y - scroll.y, 1);
    }
    if (closed && points.size() > 2) {
        DrawLine(points.back().x - scroll.x,
                 points.back().y - scroll.y,
                 points.front().x - scroll.x,
                 points.front().y - scroll.y,
                 1);
    }
}

void Outlines(const LevelDescription& level, int32_t id, CPVect scroll) {
    for (const std::vector<CPVect>& outline : PlacedOutlines(level, id)) {
        const LevelObjects& objects = level.objects;
        bool open = false;
        // A plan that is not solid, such as a rope, stays an open line; the rest are closed, a
        // joint's diamond without a plan among them.
        for (const ObjectPlan& plan : objects.objects) open |= plan.id == id && plan.kind != ObjectKind::Solid;
        Polyline(outline, scroll, !open);
    }
}

}  // namespace

void ObjectTools::Draw(const EditModel& model, CPVect pointer, CPVect scroll) const {
    if (!Active()) return;
    const LevelDescription& level = model.Level();
    SetBlend(3);
    SetLineWidth(1.0f);
    // Every object where the map places it (the world may have moved the dynamic ones since).
    SetColor(255, 255, 255);
    SetAlpha(0.5f);
    for (const ObjectLayerPlan& layer : level.objects.layers) {
        for (const tiled::MapObject& o : layer.source.objects) {
            // The selected object is left out here and drawn below in its own colour, at its
            // dragged place.
            if (o.id != selected_) Outlines(level, o.id, scroll);
        }
    }
    if (selected_ != 0) {
        SetColor(255, 140, 40);
        SetAlpha(1.0f);
        // While it is dragged, where it will go when let go.
        const CPVect by = dragging_ && !points_.empty() ? pointer.Sub(points_.front()) : Vec2(0.0f, 0.0f);
        // Polyline subtracts the scroll, so a smaller scroll shifts the outline forward: with
        // scroll 200 and a drag of 30, a point at 210 is drawn at 40 instead of 10.
        Outlines(level, selected_, scroll.Sub(by));
    }
    if (jointBody_ != 0) {
        SetColor(255, 220, 0);
        SetAlpha(1.0f);
        Outlines(level, jointBody_, scroll);
    }
    // With Select, points_ holds the start of a drag and is no drawing to show.
    if (points_.empty() || tool_ == ObjectTool::Select) return;
    SetColor(120, 255, 120);
    SetAlpha(1.0f);
    const CPVect a = points_.front();
    switch (tool_) {
        case ObjectTool::Box: Polyline({a, Vec2(pointer.x, a.y), pointer, Vec2(a.x, pointer.y)}, scroll, true); break;
        case ObjectTool::Disc: {
            // The same centre and rim point that Release will pass on; AddObject then rounds the
            // radius.
            const float r = maths::Hypot(pointer.x - a.x, pointer.y - a.y);
            DrawOval(a.x - r - scroll.x, a.y - r - scroll.y, 2.0f * r, 2.0f * r);
            break;
        }
        default: {
            // A copy, with the pointer as the next point to come. A polygon too is shown open
            // until it is finished.
            std::vector<CPVect> line = points_;
            line.push_back(pointer);
            Polyline(line, scroll, false);
        }
    }
}

}  // namespace quorvale
