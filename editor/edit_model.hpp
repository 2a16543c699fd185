// The level editor without a window: the level being edited, the active layer and its chosen
// tile, painting, erasing and picking cells, strokes, rectangles and flood fills, undo and redo,
// and growing the map past its right or bottom edge. Every change comes back as the list of cells
// it changed, which the world's collision follows (editor/live_collision.hpp).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/level_description.hpp"

namespace quorvale {

// The layers the editor paints, in the order Tab cycles them. Bounds are the foreground's bound
// codes, on the foreground's cells.
enum class EditLayer { Foreground, Bounds, Background };

const char* EditLayerName(EditLayer layer);  // "foreground", "bounds", "background"

struct Cell {
    int32_t x = 0, y = 0;
    bool operator==(const Cell&) const = default;
};

struct CellChange {
    EditLayer layer = EditLayer::Foreground;
    Cell cell;
    int32_t before = 0, after = 0;
};

// A layer's size in cells; the foreground's is shared by the bounds.
struct LayerSize {
    int32_t w = 0, h = 0;
    bool operator==(const LayerSize&) const = default;
};

// What one edit did: the cells it changed (in the order it changed them), whether the foreground's
// size changed with it, and the note to show when it did not do what was asked.
struct EditResult {
    std::vector<CellChange> changes;
    bool foregroundResized = false;
    bool objectsChanged = false;  // the level's objects are others (editor/object_edits.hpp)
    std::string note;
};

// The bound codes the bounds layer paints, in the order of the bound-code tile set: the sides 1 to
// 15, then the falling and the rising diagonal.
const std::vector<int32_t>& BoundCodePalette();

// The cells of a line from `a` to `b` in which each cell shares a side with the one before it, so
// that what is painted along it has no gap at a corner.
std::vector<Cell> CellLine(Cell a, Cell b);

class EditModel {
public:
    // Undo keeps at least this many steps; older ones are dropped.
    static constexpr std::size_t kUndoSteps = 4096;

    explicit EditModel(LevelDescription level);

    const LevelDescription& Level() const { return level_; }
    EditLayer Layer() const { return layer_; }
    // Another layer ends any stroke first: a stroke stays in the layer it began in.
    void CycleLayer();  // foreground, bounds, background, foreground...
    void SetLayer(EditLayer layer);
    // The value painted in the active layer (each layer keeps its own choice).
    int32_t ChosenTile() const;
    void Choose(int32_t value);
    // The values the active layer's palette offers: its tile set's tiles 1..count and then its
    // animated tiles -1..-sequences, or the bound codes; empty for a layer the level does not have.
    std::vector<int32_t> Palette() const;

    // On a level whose collision comes from bound codes (its foreground's tiles carry no collision
    // shapes), painting a foreground tile paints the bound code that tile stands on most often in
    // the level as loaded, and erasing a tile clears its code; a tile the loaded level never has
    // brings no code. Off, the foreground is painted alone.
    bool BoundsFollowTiles() const;
    void SetBoundsFollow(bool on) { boundsFollow_ = on; }
    bool BoundsFollowOn() const { return boundsFollow_; }
    // The code painting `tile` brings (0 for none).
    int32_t BoundCodeFor(int32_t tile) const;
    // The active layer's size, or none when the level has no such layer.
    std::optional<LayerSize> Size(EditLayer layer) const;
    // The value of a cell of a layer (0 outside it).
    int32_t ValueAt(EditLayer layer, Cell cell) const;

    // One cell: the chosen tile, or 0 to erase. Each is one undo step.
    EditResult Paint(Cell cell);
    EditResult Erase(Cell cell);
    // Chooses the value under the cell; the note says why not when there is none to take.
    std::string Pick(Cell cell);

    // A dragged stroke: begun at a cell, continued to each cell the pointer reaches (the line
    // between is painted too) and ended; the whole stroke is one undo step.
    EditResult BeginStroke(Cell cell, bool erase);
    EditResult ContinueStroke(Cell cell);
    void EndStroke();
    bool Stroking() const { return stroke_.has_value(); }

    // Every cell of the rectangle with corners `a` and `b`: one undo step.
    EditResult FillRectangle(Cell a, Cell b, bool erase);
    // The region of cells equal to the one at `cell` and joined to it side by side takes the
    // chosen tile: one undo step.
    EditResult FloodFill(Cell cell);
    // Where the player's squid starts (saved with the level; not an undo step).
    void SetPlayerStart(CPVect start) { level_.playerStart = start; }
    // Every layer emptied, at its size, the tile sets kept, and every object taken out but the
    // player's start: one undo step.
    EditResult Clear();

    // The level's objects replaced by `objects`, as an object edit made them
    // (editor/object_edits.hpp): one undo step in the same history as the cells'.
    EditResult ReplaceObjects(LevelObjects objects);
    // The level's objects as they stand, shared with the undo history (and the world's things).
    std::shared_ptr<const LevelObjects> SharedObjects() const;

    EditResult Undo();
    EditResult Redo();
    std::size_t UndoDepth() const { return undo_.size(); }
    std::size_t RedoDepth() const { return redo_.size(); }

    // Cells that differ from the level as it was loaded (a cell outside the loaded map counts as
    // empty there): a foreground cell once, whether its tile, its bound code or both differ.
    int64_t EditedCells() const { return editedCells_; }
    // Whether the level is as it was loaded: every edit undone, or none made (the start moved
    // counts as an edit).
    bool AsLoaded() const;

private:
    struct Resize {
        EditLayer layer;
        LayerSize before, after;
    };
    struct ObjectsStep {
        std::shared_ptr<const LevelObjects> before, after;
    };
    struct Step {
        std::vector<CellChange> changes;
        std::vector<Resize> resizes;
        std::optional<ObjectsStep> objects;
    };

    LayerDescription* LayerOf(EditLayer layer);
    const LayerDescription* LayerOf(EditLayer layer) const;
    IntTable* TableOf(EditLayer layer);
    std::string RefusalFor(EditLayer layer, Cell cell, bool growing) const;
    bool GrowToHold(EditLayer layer, Cell cell, Step& step);
    void ResizeLayer(EditLayer layer, LayerSize size);
    void Set(EditLayer layer, Cell cell, int32_t value, Step& step, EditResult& result);
    void PaintInto(Cell cell, int32_t value, Step& step, EditResult& result);
    void SetFollowed(Cell cell, int32_t value, Step& step, EditResult& result);
    EditResult Single(Cell cell, int32_t value);
    void Commit(Step step);
    bool CellDiffers(EditLayer layer, Cell cell) const;
    int32_t LoadedValue(EditLayer layer, Cell cell) const;
    // The collision a value makes in one cell of a layer: bound codes' sides in the bounds,
    // counted against kMaxStaticSegments, and tile shapes' edges in the foreground, counted
    // against kMaxShapeEdges.
    int64_t SegmentsOf(EditLayer layer, int32_t value) const;
    std::string SegmentRefusal(EditLayer layer, Cell cell, int32_t value) const;

    LevelDescription level_;
    LevelDescription loaded_;
    std::map<int32_t, int64_t> edgesOfTile_;   // the foreground's tile shapes' edges, by tile value
    int64_t boundSides_ = 0, shapeEdges_ = 0;  // the foreground's, as they stand
    EditLayer layer_ = EditLayer::Foreground;
    int32_t chosen_[3] = {1, 1, 1};
    std::deque<Step> undo_, redo_;
    struct Stroke {
        Step step;
        Cell last;
        bool erase = false;
    };
    std::optional<Stroke> stroke_;
    int64_t editedCells_ = 0;
    std::map<int32_t, int32_t> learnedBoundCodes_;  // tile value -> code, from the loaded level
    bool boundsFollow_ = true;
    // level_.objects as the history holds it; made when first asked for.
    mutable std::shared_ptr<const LevelObjects> objects_;
};

}  // namespace quorvale
