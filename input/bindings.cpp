/*
 * Turns key presses into actions, lets settings lines change which keys an action has, and writes
 * the controls out as help, usage text and Markdown. Table() holds the fixed defaults and
 * Current() one live copy of the keys per action, which the press and hold queries read through
 * KeysOf. UseDefaultBindings and ApplyKeyLines change that copy and raise its generation. The help
 * panel shows the live keys, while the usage text, the script key codes and the Markdown table are
 * built from the defaults whatever has been remapped.
 */
#include "input/bindings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace quorvale {
namespace {

// One binding: an action, where it counts, its name in settings.ini's [keys] ("" for an input
// that cannot be changed), its default keys, how the help names them ("" for the keys' own
// names) and what it does.
//   - A binding whose text is "" adds its keys to the row above (the four arrows are one row).
//   - "\n" in a text breaks the help panel's line there (elsewhere it is a space).
//   - withShift: the row of the same action's keys with Shift held (L, then Shift+L).
struct Binding {
    Action action;
    Context context;
    // A row with a name needs at least one default key, because ParseChord reads keys.front() to
    // decide how a remapped plain key treats modifiers.
    std::string_view name;
    std::vector<Chord> keys;
    std::string_view label;
    std::string_view text;
    bool withShift = false;
};

constexpr int32_t kCtrl = kChordCtrl, kShift = kChordShift, kAlt = kChordAlt;

// What F12 and Esc do where the game runs: the page downloads the screenshot and cannot close.
#ifdef __EMSCRIPTEN__
constexpr std::string_view kScreenshotAction = "screenshot, downloaded";
constexpr std::string_view kQuitAction = "end the run (a key starts it again)";
#else
constexpr std::string_view kScreenshotAction = "screenshot to the current folder";
constexpr std::string_view kQuitAction = "quit";
#endif

// The table, in the order the help shows it. To add a binding, add its line here (and, for a new
// action, the Action it stands for in bindings.hpp); the help, --help and the README follow.
const std::vector<Binding>& Table() {
    using A = Action;
    using C = Context;
    // One binding a line, as a table (clang-format would fold the long ones).
    // clang-format off
    static const std::vector<Binding> table = {
        {A::PushUp, C::Game, "push-up", {{Key::Up}}, "Arrow keys", "push your squid"},
        {A::PushDown, C::Game, "push-down", {{Key::Down}}, "", ""},
        {A::PushLeft, C::Game, "push-left", {{Key::Left}}, "", ""},
        {A::PushRight, C::Game, "push-right", {{Key::Right}}, "", ""},
        {A::Fixed, C::Game, "", {}, "Left button, held", "rain balls"},
        {A::Fixed, C::Game, "", {}, "Right click", "release a squid"},
        {A::Fixed, C::Sandbox, "", {}, "Middle button, held", "grab a ball, squid or tentacle;\nlet go to throw it"},
        {A::Pause, C::Sandbox, "pause", {{Key::P}}, "", "pause / resume"},
        {A::Step, C::Sandbox, "step", {{Key::N}}, "", "one frame, while paused"},
        {A::Restart, C::Sandbox, "restart", {{Key::R}}, "", "restart"},
        {A::NextLevel, C::Sandbox, "next-level", {{Key::L}}, "", "next built-in level"},
        {A::NextLevel, C::Sandbox, "", {}, "", "previous built-in level", true},
        {A::Help, C::Sandbox, "help", {{Key::F1}}, "", "this help"},
        {A::DebugView, C::Sandbox, "debug-view", {{Key::F2}}, "", "debug view: shapes and joints,\nthen contacts too, then off"},
        {A::Profile, C::Sandbox, "profile", {{Key::F3}}, "", "profile: times and counts"},
        {A::Screenshot, C::Sandbox, "screenshot", {{Key::F12}}, "", kScreenshotAction},
        {A::Fixed, C::Window, "", {}, "F11, Alt+Enter", "full screen on and off"},
        {A::Mute, C::Sound, "mute", {{Key::M}}, "", "sound off and on"},
        {A::VolumeDown, C::Sound, "volume-down", {{Key::Minus}}, "-, +", "sound volume, ten steps"},
        {A::VolumeUp, C::Sound, "volume-up", {{Key::Plus}}, "", ""},
        {A::Quit, C::Game, "", {{Key::Esc}}, "Esc", kQuitAction},
        {A::ReplayPause, C::Replay, "replay-pause", {{Key::Space}}, "", "pause / go on"},
        {A::ReplayStart, C::Replay, "replay-start", {{Key::Home}}, "Home, End", "to the start, to the end"},
        {A::ReplayEnd, C::Replay, "replay-end", {{Key::End}}, "", ""},
        {A::ReplayBack, C::Replay, "replay-back", {{Key::Left, kAlt}}, "Alt+Left/Right", "a second back / on"},
        {A::ReplayOn, C::Replay, "replay-on", {{Key::Right, kAlt}}, "", ""},
        {A::Fixed, C::Page, "", {}, "Ctrl+Shift+S", "in the page: share this run"},
        {A::Fixed, C::Gamepad, "", {}, "left stick, d-pad", "push your squid"},
        {A::Fixed, C::Gamepad, "", {}, "right stick", "move the pad's pointer"},
        {A::Fixed, C::Gamepad, "", {}, "right trigger", "rain balls at the pointer"},
        {A::Fixed, C::Gamepad, "", {}, "right shoulder", "release a squid there"},
        {A::Fixed, C::Gamepad, "", {}, "Back, twice", "quit"},
        {A::Editor, C::Sandbox, "editor", {{Key::E}}, "", "level editor on and off"},
        {A::Fixed, C::Editor, "", {}, "left button", "paint the chosen tile; drag a line;\non the palette, choose a tile"},
        {A::Fixed, C::Editor, "", {}, "right button", "erase; dragged, scroll the view"},
        {A::Fixed, C::Editor, "", {}, "middle button", "pick the tile under the pointer"},
        {A::EditorRectangle, C::Editor, "editor-rectangle", {{Key::Shift}}, "Shift+drag", "paint (or erase) a rectangle"},
        {A::EditorFill, C::Editor, "editor-fill", {{Key::F}}, "", "fill the joined cells of one tile"},
        {A::EditorLayer, C::Editor, "editor-layer", {{Key::Tab}}, "", "next layer: foreground, bounds,\nbackground"},
        {A::EditorScrollUp, C::Editor, "editor-scroll-up", {{Key::Up}}, "arrow keys", "scroll the view"},
        {A::EditorScrollDown, C::Editor, "editor-scroll-down", {{Key::Down}}, "", ""},
        {A::EditorScrollLeft, C::Editor, "editor-scroll-left", {{Key::Left}}, "", ""},
        {A::EditorScrollRight, C::Editor, "editor-scroll-right", {{Key::Right}}, "", ""},
        {A::EditorUndo, C::Editor, "editor-undo", {{Key::Z, kCtrl}}, "", "undo"},
        {A::EditorRedo, C::Editor, "editor-redo", {{Key::Z, kCtrl | kShift}, {Key::Y, kCtrl}, {Key::Y, kCtrl | kShift}},
         "Ctrl+Y, Ctrl+Shift+Z", "redo"},
        {A::EditorNew, C::Editor, "editor-new", {{Key::N, kCtrl}, {Key::N, kCtrl | kShift}}, "Ctrl+N",
         "a new empty map of this size"},
        {A::EditorStart, C::Editor, "editor-start", {{Key::S, 0}, {Key::S, kShift}}, "S", "the player's start at the pointer"},
        {A::EditorSave, C::Editor, "editor-save", {{Key::S, kCtrl}}, "", "save the level as a .tmj map"},
        {A::EditorBounds, C::Editor, "editor-bounds", {{Key::B}}, "", "painted tiles bring their bound codes,\nor leave the bounds alone"},
        {A::EditorToolBox, C::Editor, "editor-box", {{Key::Num1, 0}}, "", "draw a box: drag corner to corner"},
        {A::EditorToolDisc, C::Editor, "editor-disc", {{Key::Num2, 0}}, "", "draw a disc: drag centre to rim"},
        {A::EditorToolPolygon, C::Editor, "editor-polygon", {{Key::Num3, 0}}, "", "polygon: a click a corner"},
        {A::EditorToolRope, C::Editor, "editor-rope", {{Key::Num4, 0}}, "", "rope: a click a point"},
        {A::EditorToolPivot, C::Editor, "editor-pivot", {{Key::Num5, 0}}, "", "pivot: a body, then the hinge"},
        {A::EditorToolPin, C::Editor, "editor-pin", {{Key::Num6, 0}}, "", "pin: a body, then the point"},
        {A::EditorToolSelect, C::Editor, "editor-select", {{Key::Num7, 0}}, "", "select: click; drag to move"},
        {A::EditorToolTiles, C::Editor, "editor-tiles", {{Key::Num0, 0}}, "", "back to painting tiles"},
        {A::EditorFinish, C::Editor, "editor-finish", {{Key::Enter, 0}}, "", "close the polygon, end the rope"},
        {A::EditorTakeBack, C::Editor, "editor-take-back", {{Key::Backspace, 0}}, "", "take back the last point"},
        {A::EditorDelete, C::Editor, "editor-delete", {{Key::Delete, 0}}, "", "delete the selected object"},
        {A::EditorTurnLeft, C::Editor, "editor-turn-left", {{Key::Q, 0}}, "", "turn it 15 degrees left"},
        {A::EditorTurnRight, C::Editor, "editor-turn-right", {{Key::W, 0}}, "", "turn it 15 degrees right"},
        {A::EditorTurnLeftFine, C::Editor, "editor-turn-left-fine", {{Key::Q, kShift}}, "", "turn it 1 degree left"},
        {A::EditorTurnRightFine, C::Editor, "editor-turn-right-fine", {{Key::W, kShift}}, "", "turn it 1 degree right"},
        {A::EditorDynamic, C::Editor, "editor-dynamic", {{Key::D, 0}}, "", "new bodies static or dynamic"},
        {A::EditorMaterial, C::Editor, "editor-material", {{Key::C, 0}}, "", "material: wood, stone, rubber, ice"},
    };
    // clang-format on
    return table;
}

// Fixed doubles as the count, so it must stand after every action that has keys in the enum. An
// action placed behind it would index past the arrays in Bound.
constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Fixed);

// The live bindings, indexed by action. `remapped` marks actions set by a settings line, even one
// that names the default keys again, and makes the help give up the row's label. `generation`
// rises with each reset or batch of lines, so a changed number tells a reader that the keys may
// have changed.
struct Bound {
    std::array<std::vector<Chord>, kActionCount> keys;
    std::array<bool, kActionCount> remapped{};
    int32_t generation = 0;
};

std::size_t Index(Action action) { return static_cast<std::size_t>(action); }

// Takes the first row of the action that has keys. Rows without any are passed over, such as the
// second NextLevel row, which only describes the Shift variant. Null when no row gives the action
// a key.
const Binding* DefaultOf(Action action) {
    for (const Binding& b : Table()) {
        if (b.action == action && !b.keys.empty()) return &b;
    }
    return nullptr;
}

// Built from the table on first use, so no set-up call has to come before a key query. An action
// without default keys keeps an empty list and simply never counts as pressed or held.
Bound& Current() {
    static Bound bound = [] {
        Bound b;
        for (std::size_t i = 0; i < kActionCount; ++i) {
            if (const Binding* d = DefaultOf(static_cast<Action>(i))) b.keys[i] = d->keys;
        }
        return b;
    }();
    return bound;
}

// Fixed is answered with an empty list because its index is one past the end of the array. The
// reference for other actions is to the live list, so a later remapping shows through it.
const std::vector<Chord>& KeysOf(Action action) {
    static const std::vector<Chord> none;
    return action == Action::Fixed ? none : Current().keys[Index(action)];
}

}  // namespace

// kAnyChord is tested before the modifier bits, so it is never spelled out as Ctrl, Shift or Alt;
// such a chord shows the key's name alone. Otherwise the order is fixed, whatever order a settings
// line used: Shift+Ctrl+Z comes out as Ctrl+Shift+Z.
std::string ChordName(const Chord& chord) {
    std::string name;
    if (chord.modifiers != kAnyChord) {
        if (chord.modifiers & kChordCtrl) name += "Ctrl+";
        if (chord.modifiers & kChordShift) name += "Shift+";
        if (chord.modifiers & kChordAlt) name += "Alt+";
    }
    return name + KeyName(chord.key);
}

// Adds up the presses of all the action's chords, so two keys bound to one action both count. A
// chord with kAnyChord asks for the key's presses whatever the modifiers, the others for presses
// made with exactly the modifiers they name.
int32_t ActionPresses(Action action) {
    int32_t presses = 0;
    for (const Chord& c : KeysOf(action)) {
        presses += c.modifiers == kAnyChord ? KeyPressed(c.key) : KeyPressedInChord(c.key, c.modifiers);
    }
    return presses;
}

// Gives 1 or 0, not the number of keys down, and ignores the chord's modifiers. That is why
// ParseChord refuses modifiers for actions that are held: they would have no effect here.
int32_t ActionHeld(Action action) {
    for (const Chord& c : KeysOf(action)) {
        if (KeyHeld(c.key) != 0) return 1;
    }
    return 0;
}

// Of the modifiers only Alt is compared; Ctrl and Shift make no difference. With the default
// Alt+Left for ReplayBack, the Left key matches when altHeld is true and not when it is false,
// while a kAnyChord binding matches either way.
bool ActionIsKey(Action action, int32_t keyCode, bool altHeld) {
    for (const Chord& c : KeysOf(action)) {
        if (KeyCode(c.key) != keyCode) continue;
        if (c.modifiers == kAnyChord || ((c.modifiers & kChordAlt) != 0) == altHeld) return true;
    }
    return false;
}

// Reads the presses of every key bound in `context` and throws the results away, so they do not
// reach that context's actions later. It goes by the live keys, so remapped keys are covered as
// well.
void DropPresses(Context context) {
    // Whether an action of another context has this key too, under whatever modifiers.
    auto readElsewhere = [context](Key key) {
        return std::any_of(Table().begin(), Table().end(), [&](const Binding& b) {
            if (b.context == context || b.action == Action::Fixed) return false;
            const auto& keys = KeysOf(b.action);
            return std::any_of(keys.begin(), keys.end(), [&](const Chord& c) { return c.key == key; });
        });
    };
    for (const Binding& b : Table()) {
        if (b.context != context || b.action == Action::Fixed) continue;
        for (const Chord& c : KeysOf(b.action)) {
            // A plain press is left alone when another context has the key: with the defaults,
            // dropping the Editor's presses leaves Up for PushUp but takes F, which no other
            // context uses.
            if (!readElsewhere(c.key)) KeyPressed(c.key);
            // Chord presses are dropped even for a shared key. Counting from 0 to Ctrl and Shift
            // together takes in no modifier, each of the two and both; Alt is not included.
            for (int32_t chord = 0; chord <= (kChordCtrl | kChordShift); ++chord) KeyPressedInChord(c.key, chord);
        }
    }
}

// --- Remapping -------------------------------------------------------------------------------

namespace {

// The result views the caller's characters, so it must not outlive them. A carriage return is cut
// only at the end, where a line with Windows line ends leaves one.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Names must match exactly, upper and lower case included. Rows with an empty name are skipped, or
// a line such as `= P` would find the first fixed input and try to bind it.
const Binding* Named(std::string_view name) {
    for (const Binding& b : Table()) {
        if (!b.name.empty() && b.name == name) return &b;
    }
    return nullptr;
}

bool IsModifier(Key key) { return key == Key::Ctrl || key == Key::Shift || key == Key::Alt; }

// One chord of a line ("Ctrl+Shift+Z"), for `binding`; "" and the chord, or why not.
std::string ParseChord(std::string_view text, const Binding& binding, Chord& chord) {
    // Each turn of the loop takes one word before a '+' as a modifier, and what remains is the
    // key. A '+' at the very end is not a separator but the key itself: `Ctrl++` gives Ctrl and
    // then the key `+`, as the test of plus + 1 against the size stops the loop there.
    int32_t modifiers = 0;
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos && plus + 1 < text.size();
         plus = text.find('+')) {
        const std::string_view word = Trim(text.substr(0, plus));
        const std::optional<Key> modifier = KeyFromName(word);
        if (!modifier || !IsModifier(*modifier))
            return std::string("'").append(word).append("' is not Ctrl, Shift or Alt");
        // Modifiers are joined as bits, so naming one twice changes nothing.
        modifiers |= *modifier == Key::Ctrl ? kChordCtrl : *modifier == Key::Shift ? kChordShift : kChordAlt;
        text = Trim(text.substr(plus + 1));
    }
    const std::optional<Key> key = KeyFromName(text);
    // Empty text gets its own message. It comes from a line with nothing after the '=' and also
    // from a comma at the end, as in `pause = P,`.
    if (!key) return text.empty() ? "no key named" : std::string("no key called '").append(text).append("'");
    if (*key == Key::Esc || *key == Key::F11)
        return KeyName(*key) + " is kept for " + (*key == Key::Esc ? "quitting" : "full screen");
    // The rectangle key and the named Game actions are the held ones. They may be a bare modifier
    // (`editor-rectangle = Ctrl`), which other actions may not (`pause = Ctrl`), but they take no
    // modifier in front of the key.
    const bool held = binding.action == Action::EditorRectangle || binding.context == Context::Game;
    if (IsModifier(*key) && !held) return KeyName(*key) + " alone is a modifier: name the key it goes with";
    const bool replay = binding.context == Context::Replay;
    // Alt and the other two modifiers are kept apart by context: Alt+Left is accepted for
    // `replay-back` and refused for `editor-undo`, and Ctrl+Left the other way round.
    if (replay && (modifiers & ~kChordAlt) != 0) return "a replay's keys take Alt, not Ctrl or Shift";
    if (!replay && (modifiers & kChordAlt) != 0) return "only a replay's keys take Alt";
    if (held && modifiers != 0) return "a key that is held takes no Ctrl, Shift or Alt";
    // A plain key counts as the default does: with any modifiers, or with none.
    const bool loose = binding.keys.front().modifiers == kAnyChord;
    // `editor-box` has a default with modifiers 0, so `editor-box = K` counts K only without
    // modifiers. Where the first default is kAnyChord, a plain K counts with any. A key given with
    // modifiers keeps just those in both cases.
    chord = Chord{*key, modifiers == 0 && loose ? kAnyChord : modifiers};
    return "";
}

// "" when the line was applied, else why not.
std::string ApplyKeyLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return "not 'action = key'";
    const std::string_view name = Trim(line.substr(0, equals));
    const Binding* binding = Named(name);
    if (binding == nullptr)
        return std::string("no action '").append(name).append("' (the README's controls table names them)");
    // The chords are gathered here first and stored only when every one has parsed. One bad chord
    // in a list therefore leaves the action's keys as they were, instead of half replaced.
    std::vector<Chord> chords;
    std::string_view rest = Trim(line.substr(equals + 1));
    while (true) {
        const std::size_t comma = rest.find(',');
        Chord chord;
        const std::string why = ParseChord(Trim(rest.substr(0, comma)), *binding, chord);
        if (!why.empty()) return why;
        chords.push_back(chord);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    Bound& b = Current();
    // The new list replaces the old one rather than adding to it, so a default key that should
    // stay has to be named again. When two lines name the same action, the later one wins.
    b.keys[Index(binding->action)] = std::move(chords);
    b.remapped[Index(binding->action)] = true;
    return "";
}

}  // namespace

void UseDefaultBindings() {
    Bound& b = Current();
    // The counter goes on from its old value instead of returning to 0, so that a reader comparing
    // generations notices the reset.
    const int32_t generation = b.generation;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (const Binding* d = DefaultOf(static_cast<Action>(i))) b.keys[i] = d->keys;
    }
    b.remapped.fill(false);
    b.generation = generation + 1;
}

// Lines are applied in order on top of the keys bound now, not on top of the defaults; for a fresh
// start UseDefaultBindings has to be called first. A line that fails adds a message and the rest
// are still tried.
std::vector<std::string> ApplyKeyLines(const std::vector<KeyLine>& lines) {
    std::vector<std::string> messages;
    for (const KeyLine& line : lines) {
        if (line.text.starts_with('#') || line.text.starts_with(';')) continue;  // a comment
        const std::string why = ApplyKeyLine(line.text);
        if (!why.empty()) {
            messages.push_back(std::string("[keys] line ")
                                   .append(std::to_string(line.lineNumber))
                                   .append(": '")
                                   .append(line.text)
                                   .append("': ")
                                   .append(why)
                                   .append("; the default is kept"));
        }
    }
    // Raised once for the whole batch, also when no line was applied.
    ++Current().generation;
    return messages;
}

int32_t BindingsGeneration() { return Current().generation; }

// --- Rendering -------------------------------------------------------------------------------

namespace {

// A row of the table as shown: its bindings (a first one and those that add their keys to it).
struct Row {
    Context context;
    std::vector<const Binding*> bindings;
};

// Folds the table into shown rows: a binding with empty text joins the row before it, so the four
// push actions become one row of four bindings. The pointers stay good because the table is static
// and never changed. The test for an empty list guards back(), should the very first binding have
// no text.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Binding& b : Table()) {
        if (b.text.empty() && !rows.empty()) {
            rows.back().bindings.push_back(&b);
        } else {
            rows.push_back({b.context, {&b}});
        }
    }
    return rows;
}

// The prefix goes before each name, not once before the list: keys L and K with "Shift+" give
// "Shift+L, Shift+K". No chords give an empty string.
std::string JoinedNames(const std::vector<Chord>& chords, std::string_view prefix) {
    std::string names;
    for (const Chord& c : chords) names.append(names.empty() ? "" : ", ").append(prefix).append(ChordName(c));
    return names;
}

}  // namespace

std::string ActionKeysName(Action action) { return JoinedNames(KeysOf(action), ""); }

namespace {

// The row's inputs: its label while its keys are the defaults, else the keys bound now.
std::string InputName(const Row& row, bool defaults) {
    const Binding& first = *row.bindings.front();
    // A withShift row has no keys of its own and borrows those of its action, so after `next-level
    // = K` it reads Shift+K. The action must have another row with default keys, since DefaultOf
    // is used here without a null test.
    if (first.withShift) return JoinedNames(defaults ? DefaultOf(first.action)->keys : KeysOf(first.action), "Shift+");
    // One remapped binding is enough to drop the label of the whole row: after `push-up = I`,
    // "Arrow keys" gives way to the list I, Down, Left, Right. Fixed has to be ruled out before
    // the lookup, as its index lies outside the array.
    const bool remapped = !defaults && std::any_of(row.bindings.begin(), row.bindings.end(), [](const Binding* b) {
        return b->action != Action::Fixed && Current().remapped[Index(b->action)];
    });
    if (!first.label.empty() && !remapped) return std::string(first.label);
    std::string names;
    for (const Binding* b : row.bindings) {
        const std::string more = JoinedNames(defaults ? b->keys : KeysOf(b->action), "");
        // The comma is left out when either side is empty, so a binding without keys leaves no
        // stray separator.
        names.append(names.empty() || more.empty() ? "" : ", ").append(more);
    }
    return names;
}

// An empty heading means the context's rows are shown without a title and without indent, as for
// Game, Sandbox and Sound.
std::string_view Heading(Context context) {
    switch (context) {
        case Context::Replay: return "Replaying a link:";
        case Context::Gamepad: return "Gamepad:";
        case Context::Editor: return "Editor:";
        default: return "";
    }
}

// Starts with one line, so the result is never empty and HelpPanelRows may take front() even for a
// heading's empty text.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

std::string OneLineText(std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// Rows with their context's heading before the first of them, headed rows indented.
template <typename Emit>
void EachShownRow(bool defaults, Emit emit) {
    // Empty at first, so the first row counts as a change of context too. Since only the previous
    // row's context is remembered, the rows of a headed context must stand together in the table,
    // or its heading would appear again.
    std::optional<Context> last;
    for (const Row& row : Rows()) {
        const std::string_view heading = Heading(row.context);
        if (!heading.empty() && row.context != last) emit(std::string(heading), std::string_view(), true);
        last = row.context;
        emit((heading.empty() ? "" : "  ") + InputName(row, defaults), row.bindings.front()->text, false);
    }
}

}  // namespace

// A text of several lines becomes several rows, and those after the first have an empty input so
// that they continue the same entry.
std::vector<std::pair<std::string, std::string>> HelpPanelRows() {
    std::vector<std::pair<std::string, std::string>> rows;
    EachShownRow(false, [&rows](const std::string& input, std::string_view text, bool) {
        const std::vector<std::string> lines = TextLines(text);
        rows.emplace_back(input, lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i) rows.emplace_back("", lines[i]);
    });
    return rows;
}

std::string ControlsUsageText() {
    std::vector<std::pair<std::string, std::string>> rows;
    EachShownRow(true, [&rows](const std::string& input, std::string_view text, bool) {
        rows.emplace_back(input, OneLineText(text));
    });
    std::size_t width = 0;
    // Rows without text, the headings, count as width 0 so that a long heading does not push the
    // column of texts to the right.
    for (const auto& [input, text] : rows) width = std::max(width, text.empty() ? 0 : input.size());
    std::string out = "Controls (F1 shows them in the window; a [keys] section in settings.ini changes them):\n";
    for (const auto& [input, text] : rows) {
        out += "  " + input;
        // Every row with text was measured above, so the unsigned subtraction cannot wrap. With a
        // longest input of 22 characters, one of 17 is followed by 7 spaces.
        if (!text.empty()) out += std::string(width + 2 - input.size(), ' ') + text;
        out += "\n";
    }
    return out;
}

// Goes through the table's own keys and lists each key once, in the order it first appears,
// however many actions or chords use it.
std::string ScriptKeyCodesText() {
    std::vector<Key> keys;
    for (const Binding& b : Table()) {
        for (const Chord& c : b.keys) {
            if (std::find(keys.begin(), keys.end(), c.key) == keys.end()) keys.push_back(c.key);
        }
    }
    // Ctrl and Alt occur in the table only as parts of chords, not as keys, so they would be
    // missing from the list without this step. Shift is already there through the rectangle key,
    // and the search keeps it from being listed twice.
    for (const Key modifier : {Key::Shift, Key::Ctrl, Key::Alt}) {
        if (std::find(keys.begin(), keys.end(), modifier) == keys.end()) keys.push_back(modifier);
    }
    std::string out, line;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string item =
            KeyName(keys[i]) + " " + std::to_string(KeyCode(keys[i])) + (i + 1 < keys.size() ? "," : "");
        // The 1 is the space that would join the item to the line; the limit of 92 does not count
        // the two spaces of indent. The test for an empty line prevents a blank one before an item
        // that is too long by itself.
        if (!line.empty() && line.size() + 1 + item.size() > 92) {
            out += "  " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    // The loop writes a line out only when the next item does not fit, so the last one is still
    // waiting here.
    return out + "  " + line + "\n";
}

// The heading is repeated in each row's first cell, because a Markdown table has no place for a
// title between rows. The last column lists the names of all the row's bindings, four for the
// arrow keys, and stays empty for inputs that cannot be changed.
std::string ControlsMarkdown() {
    std::string out = "| Input | Action | In settings.ini's `[keys]` |\n|---|---|---|\n";
    std::string heading;
    for (const Row& row : Rows()) {
        const std::string_view h = Heading(row.context);
        std::string names;
        for (const Binding* b : row.bindings) {
            if (!b->name.empty()) names += (names.empty() ? "`" : ", `") + std::string(b->name) + "`";
        }
        out += "| " + (h.empty() ? std::string() : std::string(h) + " ") + InputName(row, true) + " | " +
               OneLineText(row.bindings.front()->text) + " | " + names + " |\n";
    }
    // This text restates the rules that ParseChord enforces (which modifiers go where, and the two
    // reserved keys), so a change there has to be made here as well.
    return out +
           "\n"
           "An action with a name in the last column takes other keys from a `[keys]` section of\n"
           "settings.ini, a line an action: `pause = Space`, `editor-redo = Ctrl+Y, Ctrl+Shift+Z`\n"
           "(letters, digits, F1 to F12, Space, Tab, Enter, Backspace, Insert, Delete, Home, End,\n"
           "PageUp, PageDown, Up, Down, Left, Right, Keypad0 to Keypad9, - and +; with Ctrl and Shift,\n"
           "or Alt for a replay's keys). Esc and F11 stay as they are. A line that cannot be used is\n"
           "named in one line when the program starts, and its action keeps its keys; the help (F1)\n"
           "shows the keys as they are bound. Headless and scripted runs read no settings: their keys\n"
           "are always these.\n";
}

}  // namespace quorvale
