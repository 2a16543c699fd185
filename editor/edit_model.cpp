/*
 * Holds one level description and edits its tiles, bound codes and objects as steps that can be
 * undone. Paints, strokes and rectangles go cell by cell through PaintInto, which checks the
 * limits and grows the layer before SetFollowed writes; a flood fill stays inside the layer and
 * calls SetFollowed itself. Set makes the cell writes and keeps the segment totals and the count
 * of edited cells true to the tables. Changes gather in a Step that Commit puts on the undo
 * history, while an EditResult tells the caller what changed. An open stroke keeps its Step until
 * EndStroke, so other edits close it first.
 */
#include "editor/edit_model.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "maps/tiled_map.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

// The value must not be negative: the cast would turn it into a huge index, so callers check the
// cell first.
constexpr size_t Index(int32_t v) { return static_cast<size_t>(v); }

// Keeps the part that both sizes share and fills the rest with zeros, so an empty table gives an
// all-zero one. Cells outside a smaller size are lost.
IntTable Resized(const IntTable& table, LayerSize size) {
    IntTable out(Index(size.h), IntRow(Index(size.w), 0));
    for (size_t y = 0; y < std::min(table.size(), out.size()); ++y) {
        const size_t n = std::min(table[y].size(), out[y].size());
        std::copy_n(table[y].begin(), n, out[y].begin());
    }
    return out;
}

std::string CellText(Cell cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

// For each tile value of a foreground, the bound code its cells hold most often, 0 included: a tile
// that mostly stands on no code brings none. Of two codes as common the solid one wins, then the
// lower.
std::map<int32_t, int32_t> MostCommonBoundCodes(const LayerDescription& fg) {
    std::map<int32_t, std::map<int32_t, int64_t>> seen;
    for (size_t y = 0; y < fg.tiles.size() && y < fg.bounds.size(); ++y) {
        for (size_t x = 0; x < fg.tiles[y].size() && x < fg.bounds[y].size(); ++x) {
            if (fg.tiles[y][x] != 0) ++seen[fg.tiles[y][x]][fg.bounds[y][x]];
        }
    }
    std::map<int32_t, int32_t> learned;
    for (const auto& [tile, codes] : seen) {
        auto most = codes.begin();
        // The codes come in ascending order, and a tie replaces the leader only while that is 0.
        // With codes 0, 2 and 5 seen three times each, 2 takes over from 0 and 5 does not take
        // over from 2.
        for (auto it = codes.begin(); it != codes.end(); ++it) {
            if (it->second > most->second || (it->second == most->second && most->first == 0)) most = it;
        }
        learned[tile] = most->first;
    }
    return learned;
}

}  // namespace

const char* EditLayerName(EditLayer layer) {
    switch (layer) {
        case EditLayer::Foreground: return "foreground";
        case EditLayer::Bounds: return "bounds";
        case EditLayer::Background: return "background";
    }
    return "foreground";
}

const std::vector<int32_t>& BoundCodePalette() {
    static const std::vector<int32_t> codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -127, -128};
    return codes;
}

// Each step goes across or up or down, to the neighbour whose shared side the line from centre to
// centre crosses first; where it crosses at a corner, across comes first.
std::vector<Cell> CellLine(Cell a, Cell b) {
    // The differences are taken in 64 bits because two 32-bit coordinates can lie further apart
    // than 32 bits hold. The line has dx + dy + 1 cells, both ends included.
    const int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x), dy = std::abs(static_cast<int64_t>(b.y) - a.y);
    const int32_t sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(dx + dy + 1));
    Cell at = a;
    cells.push_back(at);
    for (int64_t ix = 0, iy = 0; ix < dx || iy < dy;) {
        // Compares (1 + 2 * ix) / (2 * dx) with the same fraction for y, the points along the line
        // of the next crossings, multiplied out to stay exact and avoid dividing by zero. From
        // (0,0) to (2,1): 1 <= 2 goes across to (1,0), 3 <= 2 fails and goes to (1,1), then only
        // across is left, to (2,1).
        if (iy >= dy || (ix < dx && (1 + 2 * ix) * dy <= (1 + 2 * iy) * dx)) {
            at.x += sx;
            ++ix;
        } else {
            at.y += sy;
            ++iy;
        }
        cells.push_back(at);
    }
    return cells;
}

EditModel::EditModel(LevelDescription level) : level_(std::move(level)) {
    // The bounds are painted cell by cell, so a foreground without them gets a table of zeros
    // (which is what an empty table means to the level).
    if (LayerDescription* fg = LayerOf(EditLayer::Foreground); fg && fg->bounds.empty()) {
        fg->bounds = Resized({}, {fg->mapW, fg->mapH});
    }
    // Copied after the bounds are filled in, so that the added zeros do not count as a difference
    // from the loaded level.
    loaded_ = level_;
    if (const LayerDescription* fg = loaded_.Foreground()) learnedBoundCodes_ = MostCommonBoundCodes(*fg);
    if (const LayerDescription* fg = LayerOf(EditLayer::Foreground)) {
        // The totals are counted in full once here; from then on Set adjusts them by the
        // difference of each write, so a limit check need not go over the whole layer.
        edgesOfTile_ = CollisionEdgesByTile(fg->tileSet);
        boundSides_ = BoundSegmentCount(*fg);
        shapeEdges_ = CollisionEdgeCount(*fg);
    }
}

bool EditModel::BoundsFollowTiles() const {
    const LayerDescription* fg = LayerOf(EditLayer::Foreground);
    return fg && fg->tileSet.shapes.empty();
}

// Tile 0 is never learned, so it gives code 0: erasing a foreground tile while the bounds follow
// clears its bound code too.
int32_t EditModel::BoundCodeFor(int32_t tile) const {
    const auto found = learnedBoundCodes_.find(tile);
    return found == learnedBoundCodes_.end() ? 0 : found->second;
}

int64_t EditModel::SegmentsOf(EditLayer layer, int32_t value) const {
    if (layer == EditLayer::Bounds) return SidesOfBoundCode(value).count;
    if (layer != EditLayer::Foreground || value == 0) return 0;
    const auto found = edgesOfTile_.find(value);
    return found == edgesOfTile_.end() ? 0 : found->second;
}

// A level read from a map is held to the map's limits on its collision; painting may not take it
// past them.
std::string EditModel::SegmentRefusal(EditLayer layer, Cell cell, int32_t value) const {
    // Only the difference to the value being replaced counts: a value of 4 segments over one of 3
    // adds 1. A change that adds none is let through even when the total is already at or past the
    // limit, so such a level can still be reduced. A cell outside the map reads as 0, which makes
    // this work before the layer has grown.
    const int64_t added = SegmentsOf(layer, value) - SegmentsOf(layer, ValueAt(layer, cell));
    if (added <= 0) return {};
    if (layer == EditLayer::Bounds && boundSides_ + added > tiled::kMaxStaticSegments) {
        return "cell " + CellText(cell) + " is past the map limit of " + std::to_string(tiled::kMaxStaticSegments) +
               " collision segments";
    }
    if (layer == EditLayer::Foreground && shapeEdges_ + added > tiled::kMaxShapeEdges) {
        return "cell " + CellText(cell) + " is past the map limit of " + std::to_string(tiled::kMaxShapeEdges) +
               " collision shape edges";
    }
    return {};
}

LayerDescription* EditModel::LayerOf(EditLayer layer) {
    return const_cast<LayerDescription*>(std::as_const(*this).LayerOf(layer));
}

// The bounds have no description of their own: they live in the foreground's, so they exist
// exactly when it does. Null means that the level lacks the layer.
const LayerDescription* EditModel::LayerOf(EditLayer layer) const {
    return layer == EditLayer::Background ? level_.Background() : level_.Foreground();
}

IntTable* EditModel::TableOf(EditLayer layer) {
    LayerDescription* described = LayerOf(layer);
    if (!described) return nullptr;
    return layer == EditLayer::Bounds ? &described->bounds : &described->tiles;
}

// The stroke ends before the layer changes, because its cells are painted into whichever layer is
// active; left open, it would run on into the next one.
void EditModel::CycleLayer() {
    EndStroke();
    switch (layer_) {
        case EditLayer::Foreground: layer_ = EditLayer::Bounds; break;
        case EditLayer::Bounds: layer_ = EditLayer::Background; break;
        case EditLayer::Background: layer_ = EditLayer::Foreground; break;
    }
}

void EditModel::SetLayer(EditLayer layer) {
    EndStroke();
    layer_ = layer;
}

// Each layer keeps its own choice, so switching layers and back brings the earlier value back.
int32_t EditModel::ChosenTile() const { return chosen_[static_cast<int>(layer_)]; }

void EditModel::Choose(int32_t value) { chosen_[static_cast<int>(layer_)] = value; }

// Tiles count up from 1 and sequences down from -1, leaving 0 for the empty cell: 3 tiles and 2
// sequences give 1, 2, 3, -1, -2.
std::vector<int32_t> EditModel::Palette() const {
    if (layer_ == EditLayer::Bounds) return LayerOf(layer_) ? BoundCodePalette() : std::vector<int32_t>{};
    const LayerDescription* described = LayerOf(layer_);
    std::vector<int32_t> values;
    if (!described) return values;
    for (int32_t t = 1; t <= described->tileSet.tileCount; ++t) values.push_back(t);
    const auto sequences = static_cast<int32_t>(described->tileSet.sequences.size());
    for (int32_t s = 1; s <= sequences; ++s) values.push_back(-s);
    return values;
}

std::optional<LayerSize> EditModel::Size(EditLayer layer) const {
    const LayerDescription* described = LayerOf(layer);
    if (!described) return std::nullopt;
    return LayerSize{described->mapW, described->mapH};
}

// A missing layer or a cell outside it reads as 0. The check goes by mapW and mapH, not by the
// table, so the tables must be at least that large.
int32_t EditModel::ValueAt(EditLayer layer, Cell cell) const {
    const std::optional<LayerSize> size = Size(layer);
    if (!size || cell.x < 0 || cell.y < 0 || cell.x >= size->w || cell.y >= size->h) return 0;
    const LayerDescription& described = *LayerOf(layer);
    const IntTable& table = layer == EditLayer::Bounds ? described.bounds : described.tiles;
    return table[Index(cell.y)][Index(cell.x)];
}

// The check uses the loaded size, so a cell that was added by growth is compared with 0: it counts
// as edited while it holds something and not once it is erased.
int32_t EditModel::LoadedValue(EditLayer layer, Cell cell) const {
    const LayerDescription* described = layer == EditLayer::Background ? loaded_.Background() : loaded_.Foreground();
    if (!described || cell.x < 0 || cell.y < 0 || cell.x >= described->mapW || cell.y >= described->mapH) return 0;
    const IntTable& table = layer == EditLayer::Bounds ? described->bounds : described->tiles;
    return table[Index(cell.y)][Index(cell.x)];
}

// Why a cell cannot be painted (growing the layer when it lies past the right or bottom edge), or
// empty when it can.
std::string EditModel::RefusalFor(EditLayer layer, Cell cell, bool growing) const {
    const LayerDescription* described = LayerOf(layer);
    const std::string name = EditLayerName(layer);
    if (!described) return "this level has no " + name + " layer";
    if (layer != EditLayer::Bounds && described->tileSet.tileCount <= 0)
        return "the " + name + " layer has no tile set";
    if (cell.x < 0 || cell.y < 0) return "cell " + CellText(cell) + " is outside the map";
    if (cell.x < described->mapW && cell.y < described->mapH) return {};
    if (!growing) return "cell " + CellText(cell) + " is outside the map";
    // Taken in 64 bits so that adding 1 to the largest coordinate cannot overflow. GrowToHold does
    // the same sum in 32 bits and relies on this check having passed.
    const int64_t w = std::max<int64_t>(described->mapW, int64_t{cell.x} + 1);
    const int64_t h = std::max<int64_t>(described->mapH, int64_t{cell.y} + 1);
    if (w > tiled::kMaxLayerSide || h > tiled::kMaxLayerSide) {
        return "cell " + CellText(cell) + " is past the map limit of " + std::to_string(tiled::kMaxLayerSide) +
               " cells a side";
    }
    // Every tile layer is saved, the bounds as one more of the foreground's size.
    int64_t cells = 0;
    // The layer to be grown is counted at its new size, the others at their present one. A
    // foreground of 100 by 50 that grows to 120 by 50 counts 2 * 6000 = 12000 cells.
    for (const LayerDescription& other : level_.layers) {
        const int64_t area = &other == described ? w * h : int64_t{other.mapW} * other.mapH;
        cells += other.role == LayerRole::Foreground ? 2 * area : area;
    }
    if (cells > tiled::kMaxCellsInAll) {
        return "cell " + CellText(cell) + " is past the map limit of " + std::to_string(tiled::kMaxCellsInAll) +
               " cells in all";
    }
    return {};
}

// Shrinking drops cells without touching the segment totals or the edited count, so the cells
// outside the new size must already have been set to 0 through Set.
void EditModel::ResizeLayer(EditLayer layer, LayerSize size) {
    LayerDescription& described = *LayerOf(layer);
    described.mapW = size.w;
    described.mapH = size.h;
    described.tiles = Resized(described.tiles, size);
    if (described.role == LayerRole::Foreground) described.bounds = Resized(described.bounds, size);
}

// The foreground and the bounds share one size, so both grow as the foreground.
bool EditModel::GrowToHold(EditLayer layer, Cell cell, Step& step) {
    const EditLayer owner = layer == EditLayer::Bounds ? EditLayer::Foreground : layer;
    const LayerSize before = *Size(owner);
    // Each side grows only as far as needed: a layer of 20 by 10 that must hold cell (25,3)
    // becomes 26 by 10. The result is true only when the foreground grew; a grown background is
    // recorded in the step but returns false.
    const LayerSize after{std::max(before.w, cell.x + 1), std::max(before.h, cell.y + 1)};
    if (after == before) return false;
    ResizeLayer(owner, after);
    step.resizes.push_back({owner, before, after});
    return owner == EditLayer::Foreground;
}

// A foreground cell differs when its tile or its bound code does; a background cell by its tile.
bool EditModel::CellDiffers(EditLayer layer, Cell cell) const {
    if (layer == EditLayer::Background) return ValueAt(layer, cell) != LoadedValue(layer, cell);
    return ValueAt(EditLayer::Foreground, cell) != LoadedValue(EditLayer::Foreground, cell) ||
           ValueAt(EditLayer::Bounds, cell) != LoadedValue(EditLayer::Bounds, cell);
}

// The cell must lie inside the layer. Writing the value already there records nothing, which keeps
// empty steps out of the history. The old value's segments and its difference from the loaded
// level have to be read before the slot is overwritten.
void EditModel::Set(EditLayer layer, Cell cell, int32_t value, Step& step, EditResult& result) {
    int32_t& slot = (*TableOf(layer))[Index(cell.y)][Index(cell.x)];
    if (slot == value) return;
    const CellChange change{layer, cell, slot, value};
    const bool differed = CellDiffers(layer, cell);
    (layer == EditLayer::Bounds ? boundSides_ : shapeEdges_) += SegmentsOf(layer, value) - SegmentsOf(layer, slot);
    slot = value;
    // For a cell loaded as 3, painting 5 adds 1, then 7 adds 0, and 3 again takes 1 away. Tile and
    // bound code share one count, so a cell where both differ counts once.
    editedCells_ += (CellDiffers(layer, cell) ? 1 : 0) - (differed ? 1 : 0);
    step.changes.push_back(change);
    result.changes.push_back(change);
}

// Both checks come before the growth, so a refused cell leaves the layer's size and the step
// alone. Erasing does not ask for growth: outside the map it is refused. The note holds the latest
// refusal, as several cells may share one result.
void EditModel::PaintInto(Cell cell, int32_t value, Step& step, EditResult& result) {
    std::string refusal = RefusalFor(layer_, cell, value != 0);
    if (refusal.empty()) refusal = SegmentRefusal(layer_, cell, value);
    if (!refusal.empty()) {
        result.note = refusal;
        return;
    }
    if (GrowToHold(layer_, cell, step)) result.foregroundResized = true;
    SetFollowed(cell, value, step, result);
}

// A cell of the active layer, and on the foreground its bound code when the bounds follow.
void EditModel::SetFollowed(Cell cell, int32_t value, Step& step, EditResult& result) {
    Set(layer_, cell, value, step, result);
    if (layer_ == EditLayer::Foreground && boundsFollow_ && BoundsFollowTiles()) {
        const int32_t code = BoundCodeFor(value);
        // The tile is painted; a code that would pass the segments' limit is not, and the note says so.
        if (std::string refusal = SegmentRefusal(EditLayer::Bounds, cell, code); !refusal.empty()) {
            result.note = std::move(refusal);
            return;
        }
        Set(EditLayer::Bounds, cell, code, step, result);
    }
}

// A step that changed nothing is dropped, so a paint without effect does not cost the user the
// redo history. A real one clears it, since the undone steps no longer fit the level they were
// made on.
void EditModel::Commit(Step step) {
    if (step.changes.empty() && step.resizes.empty() && !step.objects) return;
    undo_.push_back(std::move(step));
    if (undo_.size() > kUndoSteps) undo_.pop_front();
    redo_.clear();
}

EditResult EditModel::Single(Cell cell, int32_t value) {
    EndStroke();
    Step step;
    EditResult result;
    PaintInto(cell, value, step, result);
    Commit(std::move(step));
    return result;
}

EditResult EditModel::Paint(Cell cell) { return Single(cell, ChosenTile()); }

EditResult EditModel::Erase(Cell cell) { return Single(cell, 0); }

std::string EditModel::Pick(Cell cell) {
    std::string refusal = RefusalFor(layer_, cell, false);
    if (!refusal.empty()) return refusal;
    const int32_t value = ValueAt(layer_, cell);
    if (value == 0) return "cell " + CellText(cell) + " is empty: nothing to pick";
    Choose(value);
    return {};
}

EditResult EditModel::BeginStroke(Cell cell, bool erase) {
    EndStroke();
    stroke_ = Stroke{{}, cell, erase};
    EditResult result;
    PaintInto(cell, erase ? 0 : ChosenTile(), stroke_->step, result);
    return result;
}

// The value is read anew on each call, so a tile chosen during the stroke applies from here on.
// The loop starts at 1 because the line's first cell is the one the stroke has already handled.
EditResult EditModel::ContinueStroke(Cell cell) {
    EditResult result;
    if (!stroke_ || cell == stroke_->last) return result;
    const std::vector<Cell> line = CellLine(stroke_->last, cell);
    const int32_t value = stroke_->erase ? 0 : ChosenTile();
    for (size_t i = 1; i < line.size(); ++i) PaintInto(line[i], value, stroke_->step, result);
    stroke_->last = cell;
    return result;
}

// Does nothing without an open stroke, so callers need not ask first.
void EditModel::EndStroke() {
    if (!stroke_) return;
    Step step = std::move(stroke_->step);
    stroke_.reset();
    Commit(std::move(step));
}

EditResult EditModel::FillRectangle(Cell a, Cell b, bool erase) {
    EndStroke();
    Step step;
    EditResult result;
    const Cell low{std::min(a.x, b.x), std::min(a.y, b.y)}, high{std::max(a.x, b.x), std::max(a.y, b.y)};
    const int32_t value = erase ? 0 : ChosenTile();
    // The far corner decides any growth at once, so the table is resized once, not per cell.
    if (value != 0) {
        // Growth past the map's limits refuses the whole rectangle before any cell changes. The
        // clamp lets a rectangle that reaches past the left or top edge go on; its outside cells
        // are then refused one by one in PaintInto.
        const std::string refusal = RefusalFor(layer_, {std::max(high.x, 0), std::max(high.y, 0)}, true);
        if (!refusal.empty()) {
            result.note = refusal;
            return result;
        }
    }
    for (int32_t y = low.y; y <= high.y; ++y) {
        for (int32_t x = low.x; x <= high.x; ++x) PaintInto({x, y}, value, step, result);
    }
    Commit(std::move(step));
    return result;
}

EditResult EditModel::FloodFill(Cell cell) {
    EndStroke();
    EditResult result;
    result.note = RefusalFor(layer_, cell, false);
    if (!result.note.empty()) return result;
    const int32_t value = ChosenTile();
    const int32_t target = ValueAt(layer_, cell);
    if (target == value) return result;
    const LayerSize size = *Size(layer_);
    // This reference stays valid during the fill because the fill never leaves the layer and so
    // never resizes it.
    const IntTable& table = *TableOf(layer_);
    std::vector<bool> seen(Index(size.w) * Index(size.h), false);
    auto mark = [&](Cell c) { seen[Index(c.y) * Index(size.w) + Index(c.x)] = true; };
    auto joins = [&](Cell c) {
        return c.x >= 0 && c.y >= 0 && c.x < size.w && c.y < size.h && !seen[Index(c.y) * Index(size.w) + Index(c.x)] &&
               table[Index(c.y)][Index(c.x)] == target;
    };
    Step step;
    std::vector<Cell> pending{cell};
    mark(cell);
    while (!pending.empty()) {
        const Cell at = pending.back();
        pending.pop_back();
        if (std::string refusal = SegmentRefusal(layer_, at, value); !refusal.empty()) {
            result.note = std::move(refusal);
            break;  // the cells filled so far stay, as one step
        }
        SetFollowed(at, value, step, result);
        // Only cells that share a side join; diagonal ones do not. A cell is marked when it is
        // queued, not when it is filled, so two filled neighbours cannot queue it twice.
        for (const Cell next :
             {Cell{at.x + 1, at.y}, Cell{at.x - 1, at.y}, Cell{at.x, at.y + 1}, Cell{at.x, at.y - 1}}) {
            if (!joins(next)) continue;
            mark(next);
            pending.push_back(next);
        }
    }
    Commit(std::move(step));
    return result;
}

EditResult EditModel::Clear() {
    EndStroke();
    Step step;
    EditResult result;
    // All three layers are cleared, whichever is active. Going through Set keeps the totals right
    // and makes the whole clearing one step to undo.
    for (const EditLayer layer : {EditLayer::Foreground, EditLayer::Bounds, EditLayer::Background}) {
        const std::optional<LayerSize> size = Size(layer);
        if (!size) continue;
        for (int32_t y = 0; y < size->h; ++y) {
            for (int32_t x = 0; x < size->w; ++x) Set(layer, {x, y}, 0, step, result);
        }
    }
    // The objects go too; the object layers stay, and the player's start with them.
    LevelObjects empty = level_.objects;
    empty.objects.clear();
    empty.joints.clear();
    empty.spawns.clear();
    for (ObjectLayerPlan& layer : empty.layers) {
        std::erase_if(layer.source.objects, [](const tiled::MapObject& o) { return o.name != "player"; });
    }
    // Objects enter the step only when some were removed, so clearing an already empty level
    // leaves the history as it was.
    if (!(empty == level_.objects)) {
        step.objects = ObjectsStep{SharedObjects(), std::make_shared<const LevelObjects>(std::move(empty))};
        objects_ = step.objects->after;
        level_.objects = *objects_;
        result.objectsChanged = true;
    }
    Commit(std::move(step));
    return result;
}

// Cells go back in the opposite order, then any growth is taken back (the cells it added are all
// empty again by then).
EditResult EditModel::Undo() {
    // An open stroke is committed first and so becomes the step that is undone.
    EndStroke();
    EditResult result;
    if (undo_.empty()) {
        result.note = "nothing to undo";
        return result;
    }
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // Set needs a step to write to, but taking changes back must not be recorded as a new edit.
    Step ignored;
    // The order matters when one step changes a cell twice: after 0 to 3 and 3 to 5, going
    // backwards ends at 0, while going forwards would end at 3.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
        Set(it->layer, it->cell, it->before, ignored, result);
    }
    for (auto it = step.resizes.rbegin(); it != step.resizes.rend(); ++it) {
        ResizeLayer(it->layer, it->before);
        result.foregroundResized |= it->layer == EditLayer::Foreground;
    }
    if (step.objects) {
        objects_ = step.objects->before;
        level_.objects = *objects_;
        result.objectsChanged = true;
    }
    redo_.push_back(std::move(step));
    return result;
}

EditResult EditModel::Redo() {
    EndStroke();
    EditResult result;
    if (redo_.empty()) {
        result.note = "nothing to redo";
        return result;
    }
    Step step = std::move(redo_.back());
    redo_.pop_back();
    // The growth comes first, because the changes may lie in cells that exist only at the larger
    // size.
    for (const Resize& resize : step.resizes) {
        ResizeLayer(resize.layer, resize.after);
        result.foregroundResized |= resize.layer == EditLayer::Foreground;
    }
    Step ignored;
    for (const CellChange& change : step.changes) Set(change.layer, change.cell, change.after, ignored, result);
    if (step.objects) {
        objects_ = step.objects->after;
        level_.objects = *objects_;
        result.objectsChanged = true;
    }
    // Pushed directly, since Commit would clear the redo steps still waiting. The limit holds
    // without a check: the step came off the undo history, and both lists together never exceed
    // it.
    undo_.push_back(std::move(step));
    return result;
}

// Compares contents, not history: a cell painted and then set back by hand counts as loaded again.
bool EditModel::AsLoaded() const {
    return level_.layers == loaded_.layers && level_.playerStart == loaded_.playerStart &&
           level_.gravity == loaded_.gravity && level_.objects == loaded_.objects;
}

// The snapshot is made on first use and then shared, so one step's "after" is the next one's
// "before" without a copy. Code that changes level_.objects must set objects_ as well, or later
// steps would store a stale state.
std::shared_ptr<const LevelObjects> EditModel::SharedObjects() const {
    if (!objects_) objects_ = std::make_shared<const LevelObjects>(level_.objects);
    return objects_;
}

// Records a step even when the new objects equal the old ones, unlike Clear.
EditResult EditModel::ReplaceObjects(LevelObjects objects) {
    EndStroke();
    EditResult result;
    Step step;
    step.objects = ObjectsStep{SharedObjects(), std::make_shared<const LevelObjects>(std::move(objects))};
    objects_ = step.objects->after;
    level_.objects = *objects_;
    result.objectsChanged = true;
    Commit(std::move(step));
    return result;
}

}  // namespace quorvale
