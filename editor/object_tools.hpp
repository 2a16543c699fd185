// The editor's object tools: the keys that choose them and what the left button does with each.
// 1 box (drag from corner to corner), 2 disc (drag from the centre to the rim), 3 polygon (a click
// for each corner, Enter closes it), 4 rope (a click for each point, Enter ends it; an end on a body
// is tied to it), 5 pivot and 6 pin (click a body, then where it is held: on a second body, or
// anywhere else for the level), 7 select (click an object; drag moves it, Q and W turn it, Delete
// deletes it), 0 back to painting tiles. D makes new bodies static or dynamic, C steps through the
// materials. Every object edit is one step of the editor's history, and the world takes it at once.
//
// While no tool is chosen (the editor's start, and 0), nothing here reads the mouse: the tiles'
// painting is as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/edit_model.hpp"
#include "editor/object_edits.hpp"

namespace quorvale {

enum class ObjectTool { None, Box, Disc, Polygon, Rope, Pivot, Pin, Select };
const char* ObjectToolName(ObjectTool tool);  // "box", ...; "tiles" for None

class ObjectTools {
public:
    ObjectTool Tool() const { return tool_; }
    bool Active() const { return tool_ != ObjectTool::None; }
    int32_t Selected() const { return selected_; }
    bool Dynamic() const { return dynamic_; }
    ObjectMaterialName Material() const { return material_; }

    // The tool keys (their actions in input/bindings.hpp); an edit they made (Enter closing a polygon, Delete, Q/W)
    // and its note, or a note alone. `pointer` is in the level's pixels.
    EditResult ReadKeys(EditModel& model, CPVect pointer);

    // The left button with a tool chosen: pressed, moved while down, let go (in the level's
    // pixels). A press on a layer that is not the foreground does nothing but say why.
    EditResult Press(EditModel& model, CPVect at);
    void Drag(CPVect at) { pointer_ = at; }
    EditResult Release(EditModel& model, CPVect at);
    // A line that reports rather than refuses (the object selected, the material chosen, what to
    // click next), once: empty until there is another.
    std::string TakeInfo() { return std::exchange(info_, {}); }
    // A right click: the drawing in progress is dropped.
    std::string Cancel();
    // The tool chosen and what it makes, for the editor's label.
    std::string Label() const;

    // What is drawn over the world: every object's outline as placed, the selection, and the
    // drawing in progress up to the pointer. `scroll` is the foreground's scroll.
    void Draw(const EditModel& model, CPVect pointer, CPVect scroll) const;

    // The points a drawing has so far (a polygon's corners, a rope's points, a drag's start).
    const std::vector<CPVect>& Points() const { return points_; }

private:
    EditResult Take(EditModel& model, const ObjectEdit& edit);
    EditResult Finish(EditModel& model);
    EditResult Choose(ObjectTool tool);

    ObjectTool tool_ = ObjectTool::None;
    bool dynamic_ = true;
    ObjectMaterialName material_ = ObjectMaterialName::Wood;
    std::vector<CPVect> points_;
    bool dragging_ = false;  // the button went down with this tool and is not yet up
    int32_t jointBody_ = 0;  // a joint's first body, chosen
    int32_t selected_ = 0;
    CPVect pointer_;
    std::string info_;
};

}  // namespace quorvale
