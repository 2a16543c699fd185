// The editor in the running game: E turns it on and off. While it is on the world keeps running,
// the camera is the editor's (arrows, or dragging with the right button), and the mouse and keys
// edit the level: left paints, right erases, middle picks, Shift+drag a rectangle, F fills, Tab
// the next layer, Ctrl+Z / Ctrl+Y / Ctrl+Shift+Z undo and redo, Ctrl+N empties the map and Ctrl+S
// saves it (editor/level_save.hpp). 1 to 7 choose an object tool, which then has the left button
// (editor/object_tools.hpp), 0 puts it down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "input/bindings.hpp"
#include "physics/vect.hpp"

namespace quorvale {
class EditorHost;
}

namespace quorvale {


struct EditorState {
    bool editing = false;
    std::string layer = "foreground";  // the active layer's name
    int64_t editedCells = 0;
};

// Reads the editor's keys and, while it is on, the mouse; edits the game's level and its
// collision. A line worth showing (why an edit did nothing) comes back. Call before the sandbox
// reads its keys.
struct EditorNote {
    std::string text;
    bool isError = true;
    int32_t milliseconds = 1000;  // how long it stays on the note line
};
std::optional<EditorNote> EditorFrame(EditorHost& game);
bool Editing();
// Where the editor's camera looks (the level's scroll it asks for).
CPVect EditorCamera();
EditorState CurrentEditorState();
// The grid, the bounds as edges and the palette, over the world (before the heads-up text).
void DrawEditor(EditorHost& game);
// The line naming the active layer and the chosen tile (after the heads-up text).
void DrawEditorText();
// That line's text; empty while the editor is off.
std::string EditorLabel();
// Forgets the edits and turns the editor off (a restart or another level).
void ResetEditor();

// Edits made since the level was loaded or last saved, which a restart, another level, a new map
// or quitting would throw away.
bool UnsavedEdits();
// Whether the action of `key` that would throw the edits away may go ahead: always without unsaved
// edits; with them, the first press only asks on the note line (shown from the next frame on) and a
// second press of the same key within kDiscardMilliseconds acts.
inline constexpr int32_t kDiscardMilliseconds = 2000;
bool MayDiscardEdits(Action action);

}  // namespace quorvale
