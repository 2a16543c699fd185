// Every input the program answers, in one table: what is pressed (a key with its modifiers, a
// mouse button, a pad control), where it counts (the game, the sandbox, the editor, a replay...)
// and what it does. The game asks for actions (ActionPresses(Action::Pause)), never for keys; the
// help panel, --help's controls and the README's controls table are all rendered from the table;
// and the keys of the actions that have a name can be changed in settings.ini:
//
//   [keys]
//   pause = Space
//   editor-undo = Ctrl+Z
//   editor-redo = Ctrl+Y, Ctrl+Shift+Z
//
// A new binding is one line of the table in bindings.cpp (and, for a new action, its Action).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit.hpp"
#include "settings/settings.hpp"

namespace quorvale {

enum class Action : int32_t {
    PushUp,
    PushDown,
    PushLeft,
    PushRight,
    Pause,
    Step,
    Restart,
    NextLevel,
    Help,
    DebugView,
    Profile,
    Screenshot,
    Mute,
    VolumeDown,
    VolumeUp,
    ReplayPause,
    ReplayStart,
    ReplayEnd,
    ReplayBack,
    ReplayOn,
    Editor,
    EditorRectangle,
    EditorFill,
    EditorLayer,
    EditorScrollUp,
    EditorScrollDown,
    EditorScrollLeft,
    EditorScrollRight,
    EditorUndo,
    EditorRedo,
    EditorNew,
    EditorStart,
    EditorSave,
    EditorBounds,
    EditorToolBox,  // the object tools, in editor/object_tools.hpp's ObjectTool order
    EditorToolDisc,
    EditorToolPolygon,
    EditorToolRope,
    EditorToolPivot,
    EditorToolPin,
    EditorToolSelect,
    EditorToolTiles,
    EditorFinish,
    EditorTakeBack,
    EditorDelete,
    EditorTurnLeft,
    EditorTurnRight,
    EditorTurnLeftFine,
    EditorTurnRightFine,
    EditorDynamic,
    EditorMaterial,
    Quit,
    Fixed,  // an input that is not the game's to read or change (a mouse button, the pad, F11)
};

// Where a binding counts; the help groups the bindings under their context's heading.
enum class Context : int32_t { Game, Sandbox, Window, Sound, Replay, Page, Gamepad, Editor };

inline constexpr int32_t kChordAlt = 4;   // beside the kit's kChordCtrl and kChordShift
inline constexpr int32_t kAnyChord = -1;  // the key counts whatever modifiers are held

struct Chord {
    Key key = Key::Esc;
    int32_t modifiers = kAnyChord;  // kAnyChord, or exactly these (kChordCtrl | kChordShift | kChordAlt)
    bool operator==(const Chord&) const = default;
};
// "P", "Ctrl+Z", "Ctrl+Shift+Z", "Alt+Left".
std::string ChordName(const Chord& chord);

// --- Asking for actions (in place of KeyPressed and KeyHeld) ---------------------------------
// Presses of the action's keys since the last call, then 0 (as KeyPressed).
int32_t ActionPresses(Action action);
// 1 while one of the action's keys is held (as KeyHeld).
int32_t ActionHeld(Action action);
// Whether a key going down, with Alt held or not, is one of the action's (for code that reads
// key events rather than the kit's counts: a replay's timeline).
bool ActionIsKey(Action action, int32_t keyCode, bool altHeld);
// Drops the presses of a context's keys not yet read (those no other context reads too).
void DropPresses(Context context);

// --- Remapping -----------------------------------------------------------------------------
// Every action back to its default keys.
void UseDefaultBindings();
// Applies each line of settings.ini's [keys] ("action = Key" or "action = Ctrl+Key, Key"); a line that cannot be used
// leaves its action's default and gives one message ("line 3: 'jump = P': no action 'jump'").
std::vector<std::string> ApplyKeyLines(const std::vector<KeyLine>& lines);
// Counts every change of the bindings, for whoever caches what they render.
int32_t BindingsGeneration();

// --- Rendering the table -------------------------------------------------------------------
// The keys an action is bound to now ("F1", "Ctrl+Y, Ctrl+Shift+Z").
std::string ActionKeysName(Action action);
// The help panel's rows: the inputs as they are bound now, and what they do ("" for a heading's
// action or a wrapped line's input).
std::vector<std::pair<std::string, std::string>> HelpPanelRows();
// --help's controls, a line an input.
std::string ControlsUsageText();
// The codes input scripts give the bound keys and the modifiers ("P 80, N 78, ..."), wrapped
// in lines of at most 94 characters indented by two.
std::string ScriptKeyCodesText();
// The README's controls: a markdown table of the default bindings, and how to bind them anew.
std::string ControlsMarkdown();

}  // namespace quorvale
