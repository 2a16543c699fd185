// The editor without a window: layers, painting, strokes, rectangles, fills, undo, growth and
// refusals, on small levels made here.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/edit_model.hpp"
#include "editor/palette.hpp"

namespace quorvale {
namespace {

IntTable Table(std::vector<std::vector<int32_t>> rows) { return rows; }

// A 4 x 3 foreground of a 5-tile set (with a bounds table) over a 2 x 2 background.
LevelDescription SmallLevel() {
    LevelDescription level;
    LayerDescription bg;
    bg.name = "back";
    bg.role = LayerRole::Background;
    bg.tileSet = {"B", {}, 40, 24, 0, 3, {}, {}, {}, {}, {}};
    bg.mapW = 2;
    bg.mapH = 2;
    bg.tiles = Table({{1, 2}, {3, 1}});
    LayerDescription fg;
    fg.name = "front";
    fg.role = LayerRole::Foreground;
    fg.tileSet = {"F", {}, 24, 24, 0, 5, {}, {}, {}, {}, {}};
    fg.mapW = 4;
    fg.mapH = 3;
    fg.tiles = Table({{0, 0, 0, 0}, {2, 2, 0, 2}, {2, 3, 2, 2}});
    fg.bounds = Table({{0, 0, 0, 0}, {1, 1, 0, 1}, {0, 0, 0, 0}});
    level.layers = {bg, fg};
    return level;
}

const IntTable& FgTiles(const EditModel& model) { return model.Level().Foreground()->tiles; }

TEST(EditorModel, TabCyclesTheLayersAndEachKeepsItsOwnChoice) {
    EditModel model(SmallLevel());
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(EditLayerName(model.Layer()));
        model.CycleLayer();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"foreground", "bounds", "background", "foreground"}));

    model.SetLayer(EditLayer::Foreground);
    model.Choose(4);
    model.SetLayer(EditLayer::Bounds);
    EXPECT_EQ(model.Palette().size(), 17u);
    EXPECT_EQ(model.Palette().back(), -128);
    model.Choose(-127);
    model.SetLayer(EditLayer::Background);
    EXPECT_EQ(model.Palette(), (std::vector<int32_t>{1, 2, 3}));
    model.SetLayer(EditLayer::Foreground);
    EXPECT_EQ(model.ChosenTile(), 4);
    model.SetLayer(EditLayer::Bounds);
    EXPECT_EQ(model.ChosenTile(), -127);
}

TEST(EditorModel, PaintEraseAndPickCountCellsAgainstTheLoadedLevel) {
    EditModel model(SmallLevel());
    model.Choose(5);
    EditResult painted = model.Paint({0, 0});
    ASSERT_EQ(painted.changes.size(), 1u);
    EXPECT_EQ(painted.changes[0].before, 0);
    EXPECT_EQ(painted.changes[0].after, 5);
    EXPECT_EQ(FgTiles(model)[0][0], 5);
    EXPECT_EQ(model.EditedCells(), 1);
    EXPECT_TRUE(model.Paint({0, 0}).changes.empty()) << "painting the same tile again changes nothing";
    EXPECT_EQ(model.UndoDepth(), 1u);

    model.Erase({0, 1});
    EXPECT_EQ(model.EditedCells(), 2);
    model.Choose(2);
    model.Paint({0, 1});  // back to what was loaded
    EXPECT_EQ(model.EditedCells(), 1);

    EXPECT_EQ(model.Pick({1, 2}), "");
    EXPECT_EQ(model.ChosenTile(), 3);
    EXPECT_NE(model.Pick({2, 1}), "") << "an empty cell has nothing to pick";
    EXPECT_EQ(model.ChosenTile(), 3);

    // Bounds are cells of their own over the foreground's.
    model.SetLayer(EditLayer::Bounds);
    model.Choose(15);
    model.Paint({2, 1});
    EXPECT_EQ(model.Level().Foreground()->bounds[1][2], 15);
    EXPECT_EQ(FgTiles(model)[1][2], 0);
    EXPECT_EQ(model.EditedCells(), 2);
}

// Every line's cells go from a to b, each sharing a side with the one before, and there are
// exactly |dx| + |dy| + 1 of them.
TEST(EditorModel, StrokeLinesHaveNoCornerGaps) {
    struct Case {
        Cell a, b;
        std::vector<Cell> expected;  // empty: check the shape only
    };
    const std::vector<Case> cases = {
        {{2, 2}, {2, 2}, {{2, 2}}},
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},  // corners: across first
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
        {{5, 5}, {-3, 1}, {}},
        {{-7, 4}, {2, -20}, {}},
        {{0, 0}, {1, 40}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Cell> line = CellLine(c.a, c.b);
        if (!c.expected.empty()) {
            EXPECT_EQ(line, c.expected);
        }
        ASSERT_EQ(line.size(), static_cast<size_t>(std::abs(c.b.x - c.a.x) + std::abs(c.b.y - c.a.y) + 1));
        EXPECT_EQ(line.front(), c.a);
        EXPECT_EQ(line.back(), c.b);
        for (size_t i = 1; i < line.size(); ++i) {
            EXPECT_EQ(std::abs(line[i].x - line[i - 1].x) + std::abs(line[i].y - line[i - 1].y), 1)
                << "step " << i << " of the line to " << c.b.x << "," << c.b.y;
        }
    }
}

TEST(EditorModel, AStrokeIsOneUndoStepAndRedoRepeatsIt) {
    EditModel model(SmallLevel());
    model.SetBoundsFollow(false);  // the foreground's cells alone (the bounds' own test is below)
    const IntTable loaded = FgTiles(model);
    model.Choose(4);
    model.BeginStroke({0, 0}, false);
    model.ContinueStroke({3, 2});  // a jump of the pointer: the cells between are painted too
    model.ContinueStroke({3, 0});
    model.EndStroke();
    EXPECT_EQ(model.UndoDepth(), 1u);
    const IntTable painted = FgTiles(model);
    for (const Cell c : CellLine({0, 0}, {3, 2})) EXPECT_EQ(painted[c.y][c.x], 4);
    EXPECT_EQ(painted[0][3], 4);
    EXPECT_EQ(painted[1][3], 4);
    EXPECT_EQ(model.EditedCells(), 8) << "6 cells of the line and 2 more going up";

    EXPECT_EQ(model.Undo().changes.size(), 8u);
    EXPECT_EQ(FgTiles(model), loaded);
    EXPECT_EQ(model.EditedCells(), 0);
    model.Redo();
    EXPECT_EQ(FgTiles(model), painted);
    EXPECT_EQ(model.EditedCells(), 8);

    // A new edit after an undo drops what could have been redone.
    model.Undo();
    model.Paint({0, 0});
    EXPECT_EQ(model.RedoDepth(), 0u);
    EXPECT_EQ(model.Redo().note, "nothing to redo");
}

// Before, a stroke went on in the layer Tab moved to, drawing a line from a cell of the old grid
// to one of the new (cells of other sizes) and mixing two layers in one step.
TEST(EditorModel, AnotherLayerEndsTheStrokeAsOneStepInItsOwnLayer) {
    for (const bool byCycle : {true, false}) {
        EditModel model(SmallLevel());
        const LevelDescription loaded = model.Level();
        model.Choose(4);
        model.BeginStroke({0, 0}, false);
        model.ContinueStroke({2, 0});
        if (byCycle) {
            model.CycleLayer();
        } else {
            model.SetLayer(EditLayer::Background);
        }
        EXPECT_FALSE(model.Stroking());
        EXPECT_TRUE(model.ContinueStroke({1, 1}).changes.empty()) << "the drag goes on in the new layer";
        model.EndStroke();
        EXPECT_EQ(model.UndoDepth(), 1u);
        EXPECT_EQ(model.EditedCells(), 3);
        EXPECT_EQ(model.Level().Background()->tiles, loaded.Background()->tiles);
        EXPECT_EQ(model.Level().Foreground()->bounds, loaded.Foreground()->bounds);
        const EditResult undone = model.Undo();
        EXPECT_EQ(undone.changes.size(), 3u);
        for (const CellChange& change : undone.changes) EXPECT_EQ(change.layer, EditLayer::Foreground);
        EXPECT_EQ(FgTiles(model), loaded.Foreground()->tiles);
    }
}

TEST(EditorModel, RectangleAndErasedRectangle) {
    EditModel model(SmallLevel());
    model.Choose(1);
    model.FillRectangle({2, 2}, {1, 0}, false);  // corners in any order
    for (int y = 0; y <= 2; ++y) {
        for (int x = 0; x <= 3; ++x) EXPECT_EQ(FgTiles(model)[y][x] == 1, x >= 1 && x <= 2) << x << "," << y;
    }
    model.FillRectangle({0, 0}, {3, 2}, true);
    EXPECT_EQ(FgTiles(model), Table({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(model.UndoDepth(), 2u);
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.EditedCells(), 0);
}

// The region is the cells equal to the first and joined to it by sides, not by corners.
TEST(EditorModel, FloodFillTakesTheJoinedRegionOfEqualCells) {
    LevelDescription level = SmallLevel();
    LayerDescription& fg = level.layers[1];
    fg.tiles = Table({{2, 2, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}});
    EditModel model(level);
    model.SetBoundsFollow(false);  // the foreground's cells alone (the bounds' own test is below)
    model.Choose(5);
    const EditResult filled = model.FloodFill({1, 1});
    EXPECT_EQ(filled.changes.size(), 3u);
    EXPECT_EQ(FgTiles(model), Table({{5, 5, 0, 2}, {0, 5, 0, 2}, {2, 0, 2, 2}}));
    EXPECT_EQ(model.UndoDepth(), 1u);

    model.FloodFill({2, 0});  // the empty column, which meets no other empty cell by a side
    EXPECT_EQ(FgTiles(model), Table({{5, 5, 5, 2}, {0, 5, 5, 2}, {2, 0, 2, 2}}));
    EXPECT_TRUE(model.FloodFill({0, 0}).changes.empty()) << "filling a region with its own tile";
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.EditedCells(), 0);
}

TEST(EditorModel, PaintingPastTheRightOrBottomEdgeGrowsTheMapUndoShrinksIt) {
    EditModel model(SmallLevel());
    model.SetLayer(EditLayer::Bounds);
    model.Choose(15);
    const EditResult grown = model.Paint({6, 4});
    EXPECT_TRUE(grown.foregroundResized);
    EXPECT_EQ(model.Size(EditLayer::Foreground), (LayerSize{7, 5}));
    const LayerDescription& fg = *model.Level().Foreground();
    EXPECT_EQ(fg.tiles.size(), 5u);
    EXPECT_EQ(fg.tiles[4].size(), 7u);
    EXPECT_EQ(fg.bounds[4][6], 15);
    EXPECT_EQ(fg.bounds[1][0], 1) << "the cells there stay where they were";
    EXPECT_EQ(model.EditedCells(), 1);

    EXPECT_TRUE(model.Undo().foregroundResized);
    EXPECT_EQ(model.Size(EditLayer::Foreground), (LayerSize{4, 3}));
    EXPECT_EQ(model.Level().Foreground()->bounds, SmallLevel().layers[1].bounds);
    EXPECT_EQ(model.EditedCells(), 0);
    model.Redo();
    EXPECT_EQ(model.Level().Foreground()->bounds[4][6], 15);

    // The background grows on its own.
    model.SetLayer(EditLayer::Background);
    model.Paint({3, 0});
    EXPECT_EQ(model.Size(EditLayer::Background), (LayerSize{4, 2}));
    EXPECT_EQ(model.Size(EditLayer::Foreground), (LayerSize{7, 5}));
}

TEST(EditorModel, RefusalsChangeNothingAndSayWhy) {
    LevelDescription noBackground = SmallLevel();
    noBackground.layers.erase(noBackground.layers.begin());
    LevelDescription noTiles = SmallLevel();
    noTiles.layers[0].tileSet.tileCount = 0;
    struct Case {
        const char* what;
        LevelDescription level;
        EditLayer layer;
        Cell cell;
        bool erase;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"left of the map", SmallLevel(), EditLayer::Foreground, {-1, 0}, false, "cell -1,0 is outside the map"},
        {"above the map", SmallLevel(), EditLayer::Bounds, {0, -3}, false, "cell 0,-3 is outside the map"},
        {"erasing past the edge", SmallLevel(), EditLayer::Foreground, {9, 0}, true, "cell 9,0 is outside the map"},
        {"past the side limit",
         SmallLevel(),
         EditLayer::Foreground,
         {4096, 0},
         false,
         "cell 4096,0 is past the map limit of 4096 cells a side"},
        {"past the cell limit",
         SmallLevel(),
         EditLayer::Foreground,
         {4095, 4095},
         false,
         "cell 4095,4095 is past the map limit of 4194304 cells in all"},
        {"no background", noBackground, EditLayer::Background, {0, 0}, false, "this level has no background layer"},
        {"no tile set", noTiles, EditLayer::Background, {0, 0}, false, "the background layer has no tile set"},
    };
    for (const Case& c : cases) {
        EditModel model(c.level);
        model.SetLayer(c.layer);
        const LevelDescription before = model.Level();
        for (const EditResult& result :
             {c.erase ? model.Erase(c.cell) : model.Paint(c.cell), model.FillRectangle(c.cell, c.cell, c.erase)}) {
            EXPECT_EQ(result.note, c.note) << c.what;
            EXPECT_TRUE(result.changes.empty()) << c.what;
        }
        EXPECT_EQ(model.Level().layers, before.layers) << c.what;
        EXPECT_EQ(model.UndoDepth(), 0u) << c.what;
        EXPECT_EQ(model.FloodFill(c.cell).changes.size(), 0u) << c.what;
        EXPECT_NE(model.Pick(c.cell), "") << c.what;
    }
}

// A level is held to a map's limits on its collision: 131,072 segments of bound codes, 4,194,304
// edges of the foreground cells' shapes. Here the bounds make all but four segments and the
// foreground's cells of a 64-edged tile all but 64 edges. Painting past either limit is refused
// and changes nothing; erasing, and what stays inside them, go on.
TEST(EditorModel, PaintingStopsAtTheLimitsOnCollision) {
    LevelDescription level = SmallLevel();
    LayerDescription& fg = level.layers[1];
    fg.mapW = 256;
    fg.mapH = 256;
    fg.tiles = IntTable(256, IntRow(256, 3));
    fg.tiles[0][0] = 0;
    fg.bounds = IntTable(256, IntRow(256, 0));
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t c = 0; c < 256; ++c)
            fg.bounds[static_cast<size_t>(r)][static_cast<size_t>(c)] = (r + c) % 2 == 0 ? 15 : 0;
    }
    fg.bounds[0][0] = 0;  // 131,068 segments
    auto polygonOf = [](int32_t sides) {
        tiled::MapObject shape;
        shape.shape = tiled::MapObject::Shape::Polygon;
        for (int32_t k = 0; k < sides; ++k) {
            shape.points.push_back({12 + 10 * std::cos(2 * std::numbers::pi * k / sides),
                                    12 + 10 * std::sin(2 * std::numbers::pi * k / sides)});
        }
        return shape;
    };
    fg.tileSet.shapes[3] = {polygonOf(64)};
    fg.tileSet.shapes[4] = {polygonOf(65)};
    EditModel model(level);
    model.SetLayer(EditLayer::Bounds);
    model.Choose(15);
    EXPECT_EQ(model.Paint({0, 0}).note, "");  // four more: at the limit
    EXPECT_EQ(model.Paint({1, 0}).note, "cell 1,0 is past the map limit of 131072 collision segments");
    // Each cell that would pass it is refused (the note names the last); (2, 0) is solid already.
    EXPECT_EQ(model.FillRectangle({1, 0}, {3, 0}, false).note,
              "cell 3,0 is past the map limit of 131072 collision segments");
    EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {1, 0}), 0);
    EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {3, 0}), 0);
    model.Choose(5);  // top and bottom in place of all four sides: two fewer
    EXPECT_EQ(model.Paint({0, 0}).note, "");
    model.Choose(1);
    EXPECT_EQ(model.Paint({1, 0}).note, "");  // one of the two freed
    EXPECT_EQ(model.Erase({2, 0}).note, "");  // four freed
    EXPECT_EQ(model.Undo().note, "");
    EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {2, 0}), 15);

    model.SetLayer(EditLayer::Foreground);
    model.Choose(3);
    EXPECT_EQ(model.Paint({0, 0}).note, "");  // 64 more: at the limit
    model.Choose(4);
    EXPECT_EQ(model.Paint({1, 0}).note, "cell 1,0 is past the map limit of 4194304 collision shape edges");
    EXPECT_EQ(model.ValueAt(EditLayer::Foreground, {1, 0}), 3);
    EXPECT_EQ(model.Erase({2, 0}).note, "");  // 64 freed
    EXPECT_EQ(model.Paint({1, 0}).note, "");
    model.Choose(3);
    EXPECT_EQ(model.FloodFill({2, 0}).note, "cell 2,0 is past the map limit of 4194304 collision shape edges")
        << "63 free edges hold no 64-edged tile";
}

TEST(EditorModel, ClearEmptiesEveryLayerAsOneStep) {
    EditModel model(SmallLevel());
    model.Clear();
    // The foreground's 7 tiles (its 3 bound codes stand on cells among them, each cell counted
    // once) and the background's 4.
    EXPECT_EQ(model.EditedCells(), 7 + 4);
    EXPECT_EQ(model.Size(EditLayer::Foreground), (LayerSize{4, 3}));
    EXPECT_EQ(model.Level().Foreground()->tileSet, SmallLevel().layers[1].tileSet);
    for (const EditLayer layer : {EditLayer::Foreground, EditLayer::Bounds, EditLayer::Background}) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(model.ValueAt(layer, {x, y}), 0);
        }
    }
    model.Undo();
    EXPECT_EQ(model.Level().layers, SmallLevel().layers);
}

// A thousand and more steps undo one by one back to the level as loaded.
TEST(EditorModel, ManyUndoStepsRestoreTheLoadedLevel) {
    EditModel model(SmallLevel());
    const LevelDescription loaded = model.Level();
    constexpr int kSteps = 1500;
    for (int i = 0; i < kSteps; ++i) {
        model.Choose(1 + i % 5);
        model.Paint({i % 4, (i / 4) % 3});
    }
    ASSERT_GE(model.UndoDepth(), 1000u);
    int undone = 0;
    while (model.Undo().note.empty()) ++undone;
    EXPECT_GE(undone, 1000);
    EXPECT_EQ(model.EditedCells(), 0);
    EXPECT_EQ(model.Level().layers, loaded.layers);
}

// On a level whose collision is its bound codes, the code a tile stands on most often in the
// level as loaded goes with it: painted, filled or stroked, and taken away with it on erasing.
TEST(EditorModel, PaintedTilesBringTheBoundCodeTheyStandOnMostOften) {
    LevelDescription level = SmallLevel();
    LayerDescription& fg = level.layers[1];
    // Tile 1 stands on 15 twice and on 0 once; tile 2 on 1 and 0 as often (the solid code wins);
    // tile 3 only on 0; tiles 4 and 5 nowhere.
    fg.tiles = Table({{1, 1, 0, 0}, {1, 2, 2, 0}, {3, 0, 0, 0}});
    fg.bounds = Table({{15, 15, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}});
    struct Case {
        int32_t tile;
        int32_t code;
    };
    for (const Case c : {Case{1, 15}, Case{2, 1}, Case{3, 0}, Case{4, 0}}) {
        EditModel model(level);
        ASSERT_TRUE(model.BoundsFollowTiles());
        EXPECT_EQ(model.BoundCodeFor(c.tile), c.code) << "tile " << c.tile;
        model.Choose(c.tile);
        model.Paint({3, 0});
        EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {3, 0}), c.code) << "painted tile " << c.tile;
        EXPECT_EQ(model.EditedCells(), 1) << "a cell counts once, tile and code together";
        model.Erase({0, 0});
        EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {0, 0}), 0) << "erasing takes the code away";
        model.Undo();
        model.Undo();
        EXPECT_EQ(model.Level().Foreground()->bounds, fg.bounds) << "undo gives both layers back";
        EXPECT_EQ(model.EditedCells(), 0);
    }

    EditModel model(level);
    model.Choose(1);
    model.BeginStroke({3, 0}, false);
    model.ContinueStroke({3, 2});
    model.EndStroke();
    model.FloodFill({1, 2});  // the empty cells joined to (1, 2)
    for (const Cell cell : {Cell{3, 0}, Cell{3, 1}, Cell{3, 2}, Cell{1, 2}, Cell{2, 2}})
        EXPECT_EQ(model.ValueAt(EditLayer::Bounds, cell), 15) << cell.x << "," << cell.y;

    model.SetBoundsFollow(false);
    model.Erase({0, 0});
    EXPECT_EQ(model.ValueAt(EditLayer::Bounds, {0, 0}), 15) << "off, the bounds are left alone";
}

// A level solid by its tiles' shapes has no bounds to follow: painting changes the tiles alone.
TEST(EditorModel, TileShapeLevelsPaintTheForegroundAlone) {
    LevelDescription level = SmallLevel();
    level.layers[1].tileSet.shapes[2] = {tiled::MapObject{}};
    EditModel model(level);
    EXPECT_FALSE(model.BoundsFollowTiles());
    model.Choose(2);
    const EditResult painted = model.Paint({3, 0});
    ASSERT_EQ(painted.changes.size(), 1u);
    EXPECT_EQ(painted.changes[0].layer, EditLayer::Foreground);
}

// Every tile the tile set has, animated ones after the still ones.
TEST(EditorModel, ThePaletteOffersAnimatedTilesToo) {
    LevelDescription level = SmallLevel();
    level.layers[0].tileSet.sequences = {{1, 10, 0, 2, 10, 0}, {3, 5, 0}};
    EditModel model(level);
    model.SetLayer(EditLayer::Background);
    EXPECT_EQ(model.Palette(), (std::vector<int32_t>{1, 2, 3, -1, -2}));
}

// The palette's boxes: each entry on exactly one page, inside the window and clear of the label
// and the note line, a tile at most kPaletteTileMax pixels a side, and a click finds its entry.
TEST(EditorPalette, EveryEntryHasOneBoxThatAClickFinds) {
    struct Case {
        const char* what;
        int32_t tileW, tileH;
        size_t entries;
        int32_t windowH;
        size_t pages;
    };
    const std::vector<Case> cases = {
        {"level 0's foreground", 32, 32, 17, 768, 1},
        {"flat background tiles", 40, 24, 27, 768, 1},
        {"bound codes", 0, 0, 17, 768, 1},
        {"a large tile set", 16, 16, 300, 768, 3},
        {"big tiles in a short window", 96, 96, 20, 300, 2},
    };
    for (const Case& c : cases) {
        std::vector<int> seen(c.entries, 0);
        PaletteLayout first({1024, c.windowH, c.tileW, c.tileH, c.entries, 0});
        EXPECT_EQ(first.Pages(), c.pages) << c.what;
        for (size_t page = 0; page < first.Pages(); ++page) {
            const PaletteLayout layout({1024, c.windowH, c.tileW, c.tileH, c.entries, page});
            const PaletteBox panel = layout.Panel();
            EXPECT_GE(panel.y, 40.0f) << c.what;
            EXPECT_LE(panel.y + panel.h, static_cast<float>(c.windowH) - 40.0f + 1.0f) << c.what;
            EXPECT_LE(panel.x + panel.w, 1024.0f) << c.what;
            EXPECT_LE(layout.TileScale() * static_cast<float>(std::max(c.tileW, c.tileH)), 48.0f) << c.what;
            for (size_t i = layout.First(); i < layout.First() + layout.Count(); ++i) {
                ++seen[i];
                const PaletteBox box = layout.Entry(i);
                const PaletteLayout::Hit hit = layout.At(box.x + box.w / 2, box.y + box.h / 2);
                EXPECT_EQ(hit.kind, PaletteLayout::Hit::Kind::Entry) << c.what << " entry " << i;
                EXPECT_EQ(hit.entry, i) << c.what;
            }
            if (layout.Pages() > 1) {
                const PaletteBox next = layout.Next();
                EXPECT_EQ(layout.At(next.x + 1, next.y + 1).kind, PaletteLayout::Hit::Kind::Next) << c.what;
            }
            EXPECT_EQ(layout.At(10, 300).kind, PaletteLayout::Hit::Kind::None) << c.what;
        }
        EXPECT_EQ(seen, std::vector<int>(c.entries, 1)) << c.what;
    }
    EXPECT_EQ(PaletteLayout({1024, 768, 32, 32, 17, 99}).Page(), 0u) << "a page past the last is the last";
}

}  // namespace
}  // namespace quorvale
