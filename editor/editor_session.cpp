#include "editor/editor_session.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "editor/cut_bodies.hpp"
#include "editor/edit_model.hpp"
#include "editor/editor_host.hpp"
#include "editor/level_save.hpp"
#include "editor/live_collision.hpp"
#include "editor/object_tools.hpp"
#include "editor/palette.hpp"
#include "input/bindings.hpp"
#include "level/builtin_levels.hpp"
#include "objects/level_things.hpp"
#include "objects/squid.hpp"
#include "output/whole_file.hpp"
#include "overlays/panel.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr int32_t kPaintButton = 1;
constexpr int32_t kEraseButton = 2;
constexpr int32_t kPickButton = 3;
constexpr float kScrollPerFrame = 12.0f;
// A right button moved this far while down drags the view; less, and its release erases.
constexpr int32_t kDragPixels = 4;

struct Session {
    bool on = false;
    // The game being edited, and its level in this frame (the host's, held by the game).
    EditorHost* game = nullptr;
    TLevel* current = nullptr;
    // The level and foreground the session belongs to; a new one (a restart, another level)
    // starts it afresh.
    std::weak_ptr<TLevel> level;
    std::weak_ptr<TLayer> foreground;
    std::optional<EditModel> model;
    std::optional<LiveCollision> live;
    CPVect camera;
    bool leftDown = false, rightDown = false;
    // A button held when the editor opens, or through Tab or E, does nothing until it is let go.
    bool leftSpent = false, rightSpent = false;
    bool rectangle = false;  // the button down drags a rectangle (Shift was held when it went down)
    Cell dragStart;
    bool dragging = false;  // the right button scrolls the view
    int32_t pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    std::string saveNote;  // what the last save said, until it is shown
    std::string infoNote;  // a line that reports (a tile chosen), shown unless an error is
    // Edits since the level was loaded or saved; the action whose discarding was asked, and until
    // when a second press acts (kit clock).
    bool unsaved = false;
    std::optional<Action> discardAction;
    int32_t discardUntil = 0;
    bool discardAsked = false;          // the question is due on the note line
    size_t palettePage[3] = {0, 0, 0};  // each layer's palette page
    // A press that began on the palette: its button chooses there and paints nothing until let go.
    bool leftOnPalette = false, rightOnPalette = false;
    ObjectTools tools;  // with a tool chosen, the left button draws, selects and moves objects
};

// A restart or another level builds a new foreground: the edits of the old one are gone with it,
// and the editor starts afresh on the new one.
void FollowTheLevel(Session& s, EditorHost& game) {
    const std::shared_ptr<TLevel> level = game.Level();
    const bool same = level && level->_FGLayer && s.level.lock() == level && s.foreground.lock() == level->_FGLayer;
    if (!same) {
        s = Session{};
        s.level = level;
        if (level) s.foreground = level->_FGLayer;
    }
    s.game = &game;
    s.current = level.get();
}

// The model is made the first time the editor opens on a level, not before: a run that never
// edits copies nothing.
bool Ready(Session& s) {
    if (s.model) return true;
    if (!s.current || !s.current->_FGLayer || !s.current->_description) return false;
    s.model.emplace(*s.current->_description);
    s.live.emplace(*s.current);
    return true;
}

Cell PointerCell(const Session& s) {
    const CPVect p = s.game->PointerInLevel();
    if (s.model->Layer() == EditLayer::Background && s.current->_BGLayer) {
        const TLayer& bg = *s.current->_BGLayer;
        const float x = static_cast<float>(bg.ScrollX + bg.ShiftX + MouseXPos());
        const float y = static_cast<float>(bg.ScrollY + bg.ShiftY + MouseYPos());
        return {static_cast<int32_t>(std::floor(x / static_cast<float>(bg.TileSet->TileW))),
                static_cast<int32_t>(std::floor(y / static_cast<float>(bg.TileSet->TileH)))};
    }
    const TLayer& fg = *s.current->_FGLayer;
    const CellPixels cell = CollisionCellPixels(fg.TileSet->TileW, fg.TileSet->TileH);
    return {static_cast<int32_t>(std::floor(p.x / static_cast<float>(std::max(cell.w, 1)))),
            static_cast<int32_t>(std::floor(p.y / static_cast<float>(std::max(cell.h, 1))))};
}

// A background cell on an edge the layer holds shows all the way past it (and again at every
// repeat): painting it changes far more of the view than one cell, so the note says so.
std::string HeldEdgeNote(const LayerDescription& layer, Cell cell) {
    std::string edge;
    if (layer.repeatY == kRepeatHold && cell.y == layer.mapH - 1)
        edge = "the bottom row goes on below the map";
    else if (layer.repeatY == kRepeatHold && cell.y == 0)
        edge = "the top row goes on above the map";
    else if (layer.repeatX == kRepeatHold && cell.x == layer.mapW - 1)
        edge = "the last column goes on to the right";
    else if (layer.repeatX == kRepeatHold && cell.x == 0)
        edge = "the first column goes on to the left";
    if (edge.empty()) return {};
    std::string note = "background: " + edge;
    if (layer.repeatX == kRepeatWrap)
        note += ", repeated every " + std::to_string(layer.mapW * layer.tileSet.tileW) + " px";
    return note;
}

void NoteHeldEdges(Session& s, const EditResult& result) {
    const LayerDescription* background = s.model->Level().Background();
    if (!background) return;
    for (const CellChange& change : result.changes) {
        if (change.layer != EditLayer::Background) continue;
        if (std::string note = HeldEdgeNote(*background, change.cell); !note.empty()) {
            s.infoNote = std::move(note);
            return;
        }
    }
}

// The world follows the edit at once; the note is why it did nothing, if it did not.
std::string Take(Session& s, const EditResult& result) {
    if (!result.changes.empty() || result.objectsChanged) s.unsaved = true;
    NoteHeldEdges(s, result);
    if (result.objectsChanged) FollowLevelThings(*s.current, s.model->SharedObjects());
    s.live->Apply(*s.model, result);
    ClearBodiesCutBy(*s.game, s.live->Added());
    return result.note;
}

void ReadCamera(Session& s) {
    s.camera.x += kScrollPerFrame *
                  static_cast<float>(ActionHeld(Action::EditorScrollRight) - ActionHeld(Action::EditorScrollLeft));
    s.camera.y +=
        kScrollPerFrame * static_cast<float>(ActionHeld(Action::EditorScrollDown) - ActionHeld(Action::EditorScrollUp));
    const float maxX = static_cast<float>(std::max(s.current->_maxScrollW, 0));
    const float maxY = static_cast<float>(std::max(s.current->_maxScrollH, 0));
    s.camera.x = std::clamp(s.camera.x, 0.0f, maxX);
    s.camera.y = std::clamp(s.camera.y, 0.0f, maxY);
}

// A drag in progress stops where it is: a stroke keeps what it has painted as one undo step (it
// is already in the world), a rectangle, which paints only when let go, paints nothing. The
// buttons held are spent until they are let go.
void DropDrag(Session& s) {
    s.model->EndStroke();
    s.leftSpent = s.leftDown;
    s.rightSpent = s.rightDown;
    s.rectangle = s.dragging = false;
}

const TLayer* ActiveTileLayer(const Session& s) {
    const EditLayer layer = s.model->Layer();
    if (layer == EditLayer::Bounds) return nullptr;
    return layer == EditLayer::Background ? s.current->_BGLayer.get() : s.current->_FGLayer.get();
}

PaletteLayout LayoutOf(const Session& s) {
    const EditModel& model = *s.model;
    const TLayer* layer = ActiveTileLayer(s);
    PaletteInput in;
    in.windowW = WindowWidth();
    in.windowH = WindowHeight();
    if (layer && layer->TileSet) {
        in.tileW = layer->TileSet->TileW;
        in.tileH = layer->TileSet->TileH;
    }
    in.entries = model.Palette().size();
    in.page = s.palettePage[static_cast<int>(model.Layer())];
    return PaletteLayout(in);
}

// What the chosen tile is called on the note line and the label: its number and its tile set.
std::string TileName(const EditModel& model, int32_t value) {
    if (model.Layer() == EditLayer::Bounds) return "bound code " + std::to_string(value);
    const LayerDescription* layer =
        model.Layer() == EditLayer::Background ? model.Level().Background() : model.Level().Foreground();
    const std::string set = layer && !layer->tileSet.name.empty() ? " of " + layer->tileSet.name : "";
    if (value < 0) return "animated tile " + std::to_string(-value) + set;
    return "tile " + std::to_string(value) + set;
}

// What choosing a tile says: its name, and on the foreground which bound code goes with it.
std::string ChoiceNote(const EditModel& model) {
    const int32_t tile = model.ChosenTile();
    std::string note = TileName(model, tile) + " chosen";
    if (model.Layer() != EditLayer::Foreground || !model.BoundsFollowTiles()) return note;
    if (!model.BoundsFollowOn()) return note + " (bounds left alone: B)";
    const int32_t code = model.BoundCodeFor(tile);
    return note +
           (code == 0 ? ": no bound code goes with it" : ": bound code " + std::to_string(code) + " goes with it");
}

// A press on the palette chooses an entry or turns a page; it never reaches the map behind.
std::string PressPalette(Session& s, const PaletteLayout::Hit& hit) {
    size_t& page = s.palettePage[static_cast<int>(s.model->Layer())];
    const PaletteLayout layout = LayoutOf(s);
    switch (hit.kind) {
        case PaletteLayout::Hit::Kind::Entry:
            s.model->Choose(s.model->Palette()[hit.entry]);
            s.infoNote = ChoiceNote(*s.model);
            return {};
        case PaletteLayout::Hit::Kind::Previous:
            page = layout.Page() == 0 ? layout.Pages() - 1 : layout.Page() - 1;
            return {};
        case PaletteLayout::Hit::Kind::Next: page = (layout.Page() + 1) % layout.Pages(); return {};
        case PaletteLayout::Hit::Kind::Panel: return "the palette: click on a tile to choose it";
        case PaletteLayout::Hit::Kind::None: return {};
    }
    return {};
}

PaletteLayout::Hit PaletteUnderPointer(const Session& s) {
    return LayoutOf(s).At(static_cast<float>(MouseXPos()), static_cast<float>(MouseYPos()));
}

bool OverPalette(const Session& s) { return PaletteUnderPointer(s).kind != PaletteLayout::Hit::Kind::None; }

std::string ReadLeftButton(Session& s, Cell cell) {
    const bool down = MouseHeld(kPaintButton) != 0;
    const int32_t clicks = MouseClicked(kPaintButton);
    if (s.leftSpent) {
        s.leftSpent = s.leftDown = down;
        return {};
    }
    if (s.leftOnPalette) {
        s.leftOnPalette = s.leftDown = down;
        return {};
    }
    const bool pressed = (down && !s.leftDown) || (!down && !s.leftDown && clicks > 0);
    if (pressed && OverPalette(s)) {
        s.leftOnPalette = s.leftDown = down;
        return PressPalette(s, PaletteUnderPointer(s));
    }
    std::string note;
    if (!down && !s.leftDown && clicks > 0) {
        // Pressed and let go between two frames (a tap on a touchpad): the cell, as a press held
        // for a frame would paint it.
        note = Take(s, s.model->Paint(cell));
    } else if (down && !s.leftDown) {
        s.rectangle = ActionHeld(Action::EditorRectangle) != 0;
        s.dragStart = cell;
        if (!s.rectangle) note = Take(s, s.model->BeginStroke(cell, false));
    } else if (down && !s.rectangle) {
        note = Take(s, s.model->ContinueStroke(cell));
    } else if (!down && s.leftDown) {
        if (s.rectangle) {
            note = Take(s, s.model->FillRectangle(s.dragStart, cell, false));
        } else {
            s.model->EndStroke();
        }
        s.rectangle = false;
    }
    s.leftDown = down;
    return note;
}

// The left button with an object tool chosen: it goes to the tool, never to the tiles.
std::string ReadObjectButton(Session& s) {
    const bool down = MouseHeld(kPaintButton) != 0;
    const int32_t clicks = MouseClicked(kPaintButton);
    const CPVect at = s.game->PointerInLevel();
    if (s.leftSpent) {
        s.leftSpent = s.leftDown = down;
        return {};
    }
    std::string note;
    if (!down && !s.leftDown && clicks > 0) {
        note = Take(s, s.tools.Press(*s.model, at));
        if (std::string released = Take(s, s.tools.Release(*s.model, at)); !released.empty()) note = released;
    } else if (down && !s.leftDown) {
        note = Take(s, s.tools.Press(*s.model, at));
    } else if (down) {
        s.tools.Drag(at);
    } else if (s.leftDown) {
        note = Take(s, s.tools.Release(*s.model, at));
    }
    s.leftDown = down;
    return note;
}

std::string ReadRightButton(Session& s, Cell cell) {
    const bool down = MouseHeld(kEraseButton) != 0;
    const int32_t x = MouseXPos(), y = MouseYPos();
    const int32_t clicks = MouseClicked(kEraseButton);
    if (s.rightSpent) {
        s.rightSpent = s.rightDown = down;
        return {};
    }
    if (s.rightOnPalette) {
        s.rightOnPalette = s.rightDown = down;
        return {};
    }
    const bool pressed = (down && !s.rightDown) || (!down && !s.rightDown && clicks > 0);
    if (pressed && OverPalette(s)) {
        s.rightOnPalette = s.rightDown = down;
        return "the palette: a left click chooses a tile";
    }
    std::string note;
    if (!down && !s.rightDown && clicks > 0) {
        note = s.tools.Active() ? s.tools.Cancel() : Take(s, s.model->Erase(cell));
    } else if (down && !s.rightDown) {
        s.rectangle = ActionHeld(Action::EditorRectangle) != 0;
        s.dragStart = cell;
        s.dragging = false;
        s.pressX = s.lastX = x;
        s.pressY = s.lastY = y;
    } else if (down) {
        if (!s.rectangle && (std::abs(x - s.pressX) >= kDragPixels || std::abs(y - s.pressY) >= kDragPixels)) {
            s.dragging = true;
        }
        if (s.dragging) {
            s.camera.x -= static_cast<float>(x - s.lastX);
            s.camera.y -= static_cast<float>(y - s.lastY);
        }
        s.lastX = x;
        s.lastY = y;
    } else if (s.rightDown) {
        if (s.rectangle) {
            note = Take(s, s.model->FillRectangle(s.dragStart, cell, true));
        } else if (!s.dragging) {
            note = s.tools.Active() ? s.tools.Cancel() : Take(s, s.model->Erase(s.dragStart));
        }
        s.rectangle = s.dragging = false;
    }
    s.rightDown = down;
    return note;
}

// Ctrl+S: the level written as its map (a built-in level as a map of its own), or, for a map file
// with no edit, nothing at all: it would change only in how it is written. Once a save of this run
// has written the map, the file is no longer as it was loaded, and a level undone back to it is
// saved again. The note's line.
std::string Save(Session& s, std::vector<std::string>& filesSavesWrote) {
    const std::string& name = s.game->LevelName();
    const bool builtIn = name.empty() || IsBuiltInLevel(name);
    const std::string target = SaveTarget(name, builtIn, std::time(nullptr));
    const bool writtenBefore = std::any_of(filesSavesWrote.begin(),
                                           filesSavesWrote.end(),
                                           [&](const std::string& file) { return SameOutputFile(file, target); });
    if (!builtIn && !writtenBefore && s.model->AsLoaded()) {
        return "Nothing to save: " + OneLine(name) + " is as it was loaded";
    }
    const LevelDescription& level = s.model->Level();
    std::vector<std::string> own = builtIn ? std::vector<std::string>{} : FilesOfLoadedMap(level, name);
    own.insert(own.end(), filesSavesWrote.begin(), filesSavesWrote.end());
    const size_t before = own.size();
    std::string note = SaveLevel(level, target, own, builtIn ? SavedNames::AfterTheMap : SavedNames::AsTheMapGaveThem);
    filesSavesWrote.insert(filesSavesWrote.end(), own.begin() + static_cast<std::ptrdiff_t>(before), own.end());
    return note;
}

// The player's start at the pointer, where a squid fits as a release there would need.
std::string MoveStart(Session& s) {
    const CPVect at = s.game->PointerInLevel();
    if (!TSquid::TentacleDirectionAt(*s.current->_FGLayer, at, kPlayerSquid.count, kPlayerSquid.radius)) {
        return "No start there: the squid does not fit";
    }
    s.model->SetPlayerStart(at);
    s.game->MovePlayerStart(at);
    s.unsaved = true;
    return {};
}

std::string ToggleBoundsFollow(Session& s) {
    EditModel& model = *s.model;
    if (!model.BoundsFollowTiles()) return "this level's collision comes from its tiles' shapes: no bounds to follow";
    model.SetBoundsFollow(!model.BoundsFollowOn());
    s.infoNote = model.BoundsFollowOn() ? "painted tiles bring their bound codes (B: leave the bounds alone)"
                                        : "painted tiles leave the bounds alone (B: bring their codes)";
    return {};
}

bool Unsaved(const Session& s) { return s.model && s.unsaved; }

bool MayDiscard(Session& s, Action action) {
    if (!Unsaved(s)) return true;
    const int32_t now = MillisecondClock();
    const bool again = s.discardAction == action &&
                       static_cast<int32_t>(static_cast<uint32_t>(s.discardUntil) - static_cast<uint32_t>(now)) > 0;
    if (again) {
        s.discardAction.reset();
        return true;
    }
    s.discardAction = action;
    s.discardUntil = static_cast<int32_t>(static_cast<uint32_t>(now) + kDiscardMilliseconds);
    s.discardAsked = true;
    return false;
}

std::string ReadEditKeys(Session& s, std::vector<std::string>& filesSavesWrote, Cell cell) {
    std::string note;
    auto keep = [&note](std::string line) {
        if (!line.empty()) note = std::move(line);
    };
    const int32_t tabs = ActionPresses(Action::EditorLayer);
    if (tabs > 0) DropDrag(s);
    for (int32_t n = tabs; n > 0; --n) s.model->CycleLayer();
    // Chords are read as they were pressed (the modifiers held as the key went down), however
    // quickly they were let go again. Ctrl+Shift+S is not a save: the page shares a run with it.
    const int32_t undo = ActionPresses(Action::EditorUndo);
    const int32_t redo = ActionPresses(Action::EditorRedo);
    const int32_t clear = ActionPresses(Action::EditorNew);
    // Ctrl+N's N is not also the paused sandbox's step, which reads the key after the editor.
    if (clear > 0) KeyPressed(Key::N);
    const int32_t save = ActionPresses(Action::EditorSave);
    const int32_t start = ActionPresses(Action::EditorStart);
    KeyPressedInChord(Key::S, kChordCtrl | kChordShift);
    for (int32_t n = undo; n > 0; --n) keep(Take(s, s.model->Undo()));
    for (int32_t n = redo; n > 0; --n) keep(Take(s, s.model->Redo()));
    if (clear > 0 && MayDiscard(s, Action::EditorNew)) keep(Take(s, s.model->Clear()));
    if (save > 0) {
        s.saveNote = Save(s, filesSavesWrote);
        if (s.saveNote.rfind("Saved ", 0) == 0) s.unsaved = false;
    } else if (start > 0) {
        keep(MoveStart(s));
    }
    if (ActionPresses(Action::EditorFill) > 0) keep(Take(s, s.model->FloodFill(cell)));
    if (ActionPresses(Action::EditorBounds) % 2 == 1) keep(ToggleBoundsFollow(s));
    if (MouseClicked(kPickButton) > 0) {
        if (OverPalette(s)) {
            keep(PressPalette(s, PaletteUnderPointer(s)));
        } else {
            const std::string refusal = s.model->Pick(cell);
            if (refusal.empty()) s.infoNote = ChoiceNote(*s.model);
            keep(refusal);
        }
    }
    return note;
}

// Presses of the editor's keys while it is off are dropped, so that none of them acts later; so
// are the paint button's clicks (the game reads that button only as held). The erase button's
// clicks are the game's (a squid's release) while the editor is off.
void DropEditKeys() {
    DropPresses(Context::Editor);
    MouseClicked(kPaintButton);
}

std::optional<EditorNote> DiscardQuestion(Session& s) {
    if (!s.discardAsked) return std::nullopt;
    s.discardAsked = false;
    return EditorNote{"unsaved changes: press again to discard, Ctrl+S to save", true, kDiscardMilliseconds};
}

}  // namespace

struct EditorSession::Parts {
    Session session;
    // Files earlier saves wrote: the map's own from then on (a save over a loaded map may write a
    // tile set it did not have, which the next save writes again). Kept through a Reset.
    std::vector<std::string> filesSavesWrote;
};

EditorSession::EditorSession() : parts_(std::make_unique<Parts>()) {}
EditorSession::~EditorSession() = default;

std::optional<EditorNote> EditorSession::Frame(EditorHost& game) {
    Session& s = parts_->session;
    FollowTheLevel(s, game);
    if (ActionPresses(Action::Editor) % 2 == 1 && Ready(s)) {
        s.on = !s.on;
        if (s.on) {
            const TLayer& fg = *s.current->_FGLayer;
            s.camera = Vec2(static_cast<float>(fg.ScrollX), static_cast<float>(fg.ScrollY));
            // A button already down (raining balls, say) paints nothing until it is pressed anew,
            // and clicks from before the editor was on do nothing in it.
            s.leftDown = MouseHeld(kPaintButton) != 0;
            s.rightDown = MouseHeld(kEraseButton) != 0;
            MouseClicked(kPaintButton);
            MouseClicked(kEraseButton);
        }
        DropDrag(s);
    }
    if (!s.on) {
        DropEditKeys();
        return DiscardQuestion(s);
    }
    ReadCamera(s);
    const Cell cell = PointerCell(s);
    std::string note = ReadEditKeys(s, parts_->filesSavesWrote, cell);
    if (std::string tool = Take(s, s.tools.ReadKeys(*s.model, s.game->PointerInLevel())); !tool.empty()) note = tool;
    std::string left = s.tools.Active() ? ReadObjectButton(s) : ReadLeftButton(s, cell);
    std::string right = ReadRightButton(s, cell);
    if (!left.empty()) note = left;
    if (!right.empty()) note = right;
    if (std::string info = s.tools.TakeInfo(); !info.empty()) s.infoNote = std::move(info);
    if (std::optional<EditorNote> asked = DiscardQuestion(s)) return asked;
    if (!s.saveNote.empty()) {
        const bool saved = s.saveNote.rfind("Saved ", 0) == 0;
        EditorNote said{std::move(s.saveNote), !saved};
        s.saveNote.clear();
        return said;
    }
    std::string info = std::move(s.infoNote);
    s.infoNote.clear();
    if (!note.empty()) return EditorNote{note, true};
    if (!info.empty()) return EditorNote{info, false};
    return std::nullopt;
}

bool EditorSession::Editing() const { return parts_->session.on; }

CPVect EditorSession::Camera() const { return parts_->session.camera; }

EditorState EditorSession::State() const {
    const Session& s = parts_->session;
    EditorState state;
    state.editing = s.on;
    if (s.model) {
        state.layer = EditLayerName(s.model->Layer());
        state.editedCells = s.model->EditedCells();
    }
    return state;
}

void EditorSession::Reset() { parts_->session = Session{}; }

bool EditorSession::UnsavedEdits() const { return Unsaved(parts_->session); }

bool EditorSession::MayDiscardEdits(Action action) { return MayDiscard(parts_->session, action); }

namespace {

constexpr Rgb kGridColour{255, 255, 255};
constexpr Rgb kBoundColour{255, 220, 0};
constexpr Rgb kPanelColour{16, 20, 32};
constexpr Rgb kChosenColour{255, 80, 40};

struct GridView {
    float cellW, cellH;      // screen pixels of a cell
    float originX, originY;  // where cell 0,0's top left corner is on the screen
    int32_t mapW, mapH;
};

GridView ActiveGrid(const Session& s) {
    if (s.model->Layer() == EditLayer::Background && s.current->_BGLayer) {
        const TLayer& bg = *s.current->_BGLayer;
        return {static_cast<float>(bg.TileSet->TileW),
                static_cast<float>(bg.TileSet->TileH),
                static_cast<float>(-(bg.ScrollX + bg.ShiftX)),
                static_cast<float>(-(bg.ScrollY + bg.ShiftY)),
                bg.MapW,
                bg.MapH};
    }
    const TLayer& fg = *s.current->_FGLayer;
    const CellPixels cell = CollisionCellPixels(fg.TileSet->TileW, fg.TileSet->TileH);
    return {static_cast<float>(cell.w),
            static_cast<float>(cell.h),
            static_cast<float>(-fg.ScrollX),
            static_cast<float>(-fg.ScrollY),
            fg.MapW,
            fg.MapH};
}

// The cell lines of the active layer that fall in the window, across the map only.
void DrawGrid(const GridView& g) {
    const float w = static_cast<float>(WindowWidth()), h = static_cast<float>(WindowHeight());
    const float right = std::min(w, g.originX + g.cellW * static_cast<float>(g.mapW));
    const float bottom = std::min(h, g.originY + g.cellH * static_cast<float>(g.mapH));
    const float left = std::max(0.0f, g.originX), top = std::max(0.0f, g.originY);
    if (g.cellW < 2.0f || g.cellH < 2.0f || right <= left || bottom <= top) return;
    const int32_t firstColumn = std::max(0, static_cast<int32_t>(std::ceil(-g.originX / g.cellW)));
    for (int32_t c = firstColumn; c <= g.mapW; ++c) {
        const float x = g.originX + g.cellW * static_cast<float>(c);
        if (x > right) break;
        FillBox(x, top, 1.0f, bottom - top, kGridColour, 0.25f);
    }
    const int32_t firstRow = std::max(0, static_cast<int32_t>(std::ceil(-g.originY / g.cellH)));
    for (int32_t r = firstRow; r <= g.mapH; ++r) {
        const float y = g.originY + g.cellH * static_cast<float>(r);
        if (y > bottom) break;
        FillBox(left, y, right - left, 1.0f, kGridColour, 0.25f);
    }
}

void DrawBoundSide(const std::array<CPVect, 2>& side, float dx, float dy) {
    const float ax = side[0].x + dx, ay = side[0].y + dy, bx = side[1].x + dx, by = side[1].y + dy;
    if (ax == bx || ay == by) {
        FillBox(std::min(ax, bx) - 1.0f,
                std::min(ay, by) - 1.0f,
                std::abs(bx - ax) + 2.0f,
                std::abs(by - ay) + 2.0f,
                kBoundColour,
                0.9f);
        return;
    }
    // A diagonal: small squares along it.
    for (int32_t i = 0; i <= 12; ++i) {
        const float t = static_cast<float>(i) / 12.0f;
        FillBox(ax + (bx - ax) * t - 1.0f, ay + (by - ay) * t - 1.0f, 2.0f, 2.0f, kBoundColour, 0.9f);
    }
}

// Each visible cell's bound code as the sides it makes solid.
void DrawBounds(const TLayer& fg, const GridView& g) {
    const int32_t cw = static_cast<int32_t>(g.cellW), ch = static_cast<int32_t>(g.cellH);
    const int32_t c0 = std::max(0, static_cast<int32_t>(std::floor(-g.originX / g.cellW)));
    const int32_t r0 = std::max(0, static_cast<int32_t>(std::floor(-g.originY / g.cellH)));
    const int32_t c1 = std::min(fg.MapW, c0 + WindowWidth() / std::max(cw, 1) + 2);
    const int32_t r1 = std::min(fg.MapH, r0 + WindowHeight() / std::max(ch, 1) + 2);
    for (int32_t r = r0; r < r1; ++r) {
        for (int32_t c = c0; c < c1; ++c) {
            const BoundSegments made =
                SegmentsOfBoundCode(fg.BoundMap[static_cast<size_t>(r)][static_cast<size_t>(c)], c, r, cw, ch);
            for (int32_t i = 0; i < made.count; ++i)
                DrawBoundSide(made.segment[static_cast<size_t>(i)], g.originX, g.originY);
        }
    }
}

// The active layer's tiles (or bound codes) down the right edge, the chosen one framed.
void DrawPalette(const Session& s) {
    const EditModel& model = *s.model;
    const std::vector<int32_t> values = model.Palette();
    if (values.empty()) return;
    const PaletteLayout layout = LayoutOf(s);
    const PaletteBox panel = layout.Panel();
    FillBox(panel.x, panel.y, panel.w, panel.h, kPanelColour, 0.85f);
    const bool bounds = model.Layer() == EditLayer::Bounds;
    const TLayer* layer = ActiveTileLayer(s);
    TImage* image = layer && layer->TileSet ? layer->TileSet->TileSetImage.get() : nullptr;
    for (size_t i = layout.First(); i < layout.First() + layout.Count(); ++i) {
        const PaletteBox box = layout.Entry(i);
        if (bounds) {
            const float inner = box.w - 4.0f;
            FillBox(box.x + 2.0f, box.y + 2.0f, inner, inner, kPanelColour, 1.0f);
            const BoundSegments made =
                SegmentsOfBoundCode(values[i], 0, 0, static_cast<int32_t>(inner) - 4, static_cast<int32_t>(inner) - 4);
            for (int32_t k = 0; k < made.count; ++k)
                DrawBoundSide(made.segment[static_cast<size_t>(k)], box.x + 4.0f, box.y + 4.0f);
        } else if (image) {
            // An animated tile shows its first frame.
            const int32_t frame = values[i] < 0 ? layer->TileSet->GetSequenceFrame(values[i], 0) : values[i];
            if (frame > 0 && frame <= image->frameCount) {
                const float scale = layout.TileScale();
                SetImageHandlePoint(*image,
                                    static_cast<float>(layer->TileSet->TileW / 2),
                                    static_cast<float>(layer->TileSet->TileH / 2));
                SetDrawScale(scale, scale);
                DrawImageFrame(*image, std::floor(box.x + box.w / 2.0f), std::floor(box.y + box.h / 2.0f), frame - 1);
                SetDrawScale(1.0f, 1.0f);
            }
        }
        if (values[i] == model.ChosenTile()) FrameBox(box.x, box.y, box.w, box.h, kChosenColour, 1.0f);
    }
    if (layout.Pages() > 1) {
        for (const PaletteBox button : {layout.Previous(), layout.Next()})
            FillBox(button.x, button.y, button.w, button.h, kGridColour, 0.2f);
    }
}

// The page line under the palette's tiles: "<  2/3  >".
void DrawPaletteText(const Session& s) {
    if (s.model->Palette().empty()) return;
    const PaletteLayout layout = LayoutOf(s);
    if (layout.Pages() <= 1) return;
    const PaletteBox previous = layout.Previous(), next = layout.Next();
    const Rgb white{255, 255, 255};
    DrawTextLine("<", previous.x + 7.0f, previous.y + 1.0f, white);
    DrawTextLine(">", next.x + 7.0f, next.y + 1.0f, white);
    const std::string page = std::to_string(layout.Page() + 1) + "/" + std::to_string(layout.Pages());
    const PaletteBox panel = layout.Panel();
    DrawTextLine(page, panel.x + (panel.w - TextWidth(page)) / 2.0f, previous.y + 1.0f, white);
}

// The label sits at the top right, clear of the heads-up text and of the note line at the bottom.
struct LabelPlace {
    float x, y;
};

LabelPlace LabelAt(const std::string& label) {
    return {static_cast<float>(WindowWidth()) - TextWidth(label) - 10.0f, 8.0f};
}

}  // namespace

void EditorSession::Draw(EditorHost& game) {
    Session& s = parts_->session;
    if (!s.on || !s.model) return;
    s.game = &game;
    s.current = game.Level().get();
    const GridView grid = ActiveGrid(s);
    DrawGrid(grid);
    if (s.model->Layer() == EditLayer::Bounds) DrawBounds(*s.current->_FGLayer, grid);
    const TLayer& fg = *s.current->_FGLayer;
    s.tools.Draw(*s.model, game.PointerInLevel(), Vec2(static_cast<float>(fg.ScrollX), static_cast<float>(fg.ScrollY)));
    if (!s.tools.Active()) DrawPalette(s);
    const std::string label = Label();
    const LabelPlace at = LabelAt(label);
    FillBox(at.x - 6.0f,
            at.y - 4.0f,
            TextWidth(label) + 12.0f,
            static_cast<float>(kTextLineHeight) + 8.0f,
            kPanelColour,
            0.85f);
    ResetDrawState();
}

std::string EditorSession::Label() const {
    const Session& s = parts_->session;
    if (!s.on || !s.model) return {};
    if (s.tools.Active()) {
        return "EDITOR  layer: " + std::string(EditLayerName(s.model->Layer())) + "  " + s.tools.Label() +
               "  (0: tiles, E leaves)";
    }
    return "EDITOR  layer: " + std::string(EditLayerName(s.model->Layer())) + "  " +
           TileName(*s.model, s.model->ChosenTile()) + "  (E leaves, Tab: next layer)";
}

void EditorSession::DrawText() const {
    const std::string label = Label();
    if (label.empty()) return;
    const LabelPlace at = LabelAt(label);
    DrawTextLine(label, at.x, at.y, Rgb{255, 255, 255});
    if (!parts_->session.tools.Active()) DrawPaletteText(parts_->session);
}

}  // namespace quorvale
