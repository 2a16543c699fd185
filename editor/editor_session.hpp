// The editor in the running game: E turns it on and off. While it is on the world keeps running,
// the camera is the editor's (arrows, or dragging with the right button), and the mouse and keys
// edit the level: left paints, right erases, middle picks, Shift+drag a rectangle, F fills, Tab
// the next layer, Ctrl+Z / Ctrl+Y / Ctrl+Shift+Z undo and redo, Ctrl+N empties the map and Ctrl+S
// saves it (editor/level_save.hpp). 1 to 7 choose an object tool, which then has the left button
// (editor/object_tools.hpp), 0 puts it down.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "input/bindings.hpp"
#include "physics/vect.hpp"

namespace quorvale {

class EditorHost;

struct EditorState {
    bool editing = false;
    std::string layer = "foreground";  // the active layer's name
    int64_t editedCells = 0;
};

// A line worth showing on the note line (why an edit did nothing, what a save did).
struct EditorNote {
    std::string text;
    bool isError = true;
    int32_t milliseconds = 1000;  // how long it stays on the note line
};

inline constexpr int32_t kDiscardMilliseconds = 2000;

// The editor over the running game, which reaches it through an EditorHost; the game state holds
// the one session of a run.
class EditorSession {
public:
    EditorSession();
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Reads the editor's keys and, while it is on, the mouse; edits the game's level and its
    // collision. A line worth showing comes back. Call before the sandbox reads its keys.
    std::optional<EditorNote> Frame(EditorHost& game);
    bool Editing() const;
    // Where the editor's camera looks (the level's scroll it asks for).
    CPVect Camera() const;
    EditorState State() const;
    // The grid, the bounds as edges and the palette, over the world (before the heads-up text).
    void Draw(EditorHost& game);
    // The line naming the active layer and the chosen tile (after the heads-up text).
    void DrawText() const;
    // That line's text; empty while the editor is off.
    std::string Label() const;
    // Forgets the edits and turns the editor off (a restart or another level); the files earlier
    // saves wrote stay the map's own.
    void Reset();

    // Edits made since the level was loaded or last saved, which a restart, another level, a new
    // map or quitting would throw away.
    bool UnsavedEdits() const;
    // Whether `action`, which would throw the edits away, may go ahead: always without unsaved
    // edits; with them, the first press only asks on the note line (shown from the next frame on)
    // and a second press of the same action within kDiscardMilliseconds acts.
    bool MayDiscardEdits(Action action);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace quorvale
