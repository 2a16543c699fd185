// Tile layers: the cell walk, repetition, shifting and animation, read back from the recording kit.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "level/level0_tables.hpp"
#include "support/world_fixture.hpp"
#include "tiles/layer.hpp"

namespace quorvale {
namespace {

struct Cell {
    int32_t x, y, frame;
};

// The drawn cells by the top-left corner of each tile.
std::vector<Cell> DrawnCells(TLayer& layer) {
    Cls();
    layer.Draw();
    std::vector<Cell> cells;
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        if (p.kind != DrawnPrimitive::Kind::Image) continue;
        cells.push_back({static_cast<int32_t>(p.corners[0].x), static_cast<int32_t>(p.corners[0].y), p.frame});
    }
    return cells;
}

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { testing::OpenTestWindow(); }

    // A layer of the given tile set over a map in which every cell shows its row: value row + 1.
    std::shared_ptr<TLayer> RowNumbered(const char* set, int32_t tw, int32_t th, int32_t count,
                                        const IntTable& sequences, int32_t w, int32_t h) {
        auto tiles = std::make_shared<TTileSet>();
        tiles->Init(set, tw, th, 0, count, sequences);
        IntTable map(static_cast<size_t>(h), IntRow(static_cast<size_t>(w)));
        for (int32_t y = 0; y < h; ++y)
            std::fill(map[static_cast<size_t>(y)].begin(), map[static_cast<size_t>(y)].end(), 1 + y % count);
        auto layer = std::make_shared<TLayer>();
        layer->Init(tiles, map, w, h);
        return layer;
    }
};

TEST_F(LayerTest, ForegroundAtScrollZeroCoversTheWindow) {
    auto layer = RowNumbered("L1", 24, 24, 19, L1Sequences, 84, 32);
    const std::vector<Cell> cells = DrawnCells(*layer);
    ASSERT_EQ(cells.size(), 43u * 32u);
    std::set<int32_t> xs, ys;
    for (const Cell& c : cells) {
        xs.insert(c.x);
        ys.insert(c.y);
    }
    EXPECT_EQ(*xs.begin(), 0);
    EXPECT_EQ(*xs.rbegin(), 42 * 24);  // 1008
    EXPECT_EQ(*ys.begin(), 0);
    EXPECT_EQ(*ys.rbegin(), 31 * 24);  // 744
}

TEST_F(LayerTest, FirstColumnForAScroll) {
    struct Case {
        int32_t scroll, firstX;
    };
    auto layer = RowNumbered("L1", 24, 24, 19, L1Sequences, 84, 32);
    // Scroll 24 starts one column early: at most one extra column lies left of the window.
    for (Case c : {Case{30, -30}, Case{47, -23}, Case{24, -24}, Case{1, -1}}) {
        layer->ScrollTo(c.scroll, 0);
        const std::vector<Cell> cells = DrawnCells(*layer);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells[0].x, c.firstX) << "scroll " << c.scroll;
        EXPECT_EQ(cells[1].x, c.firstX + 24) << "scroll " << c.scroll;
    }
}

// Set up like the background: 40 x 24 tiles, shifted down by 20, rows held at the edges and
// columns repeated. At y = -66: py = -46, the first row is -2 at y = -2; rows -2 and -1 show row 0.
TEST_F(LayerTest, HeldRowsAboveTheMapAndRepeatedColumns) {
    auto layer = RowNumbered("BACK1", 40, 24, 28, Back1Sequences, 18, 19);
    layer->ShiftY = 20;
    layer->HorzRepPat = kRepeatWrap;
    layer->VertRepPat = kRepeatHold;
    layer->ScrollTo(0, -66);
    const std::vector<Cell> cells = DrawnCells(*layer);
    std::map<int32_t, int32_t> frameAtY;
    for (const Cell& c : cells) frameAtY[c.y] = c.frame;
    ASSERT_EQ(frameAtY.begin()->first, -2);
    EXPECT_EQ(frameAtY[-2], 0);         // row -2 shows row 0 (value 1, frame 0)
    EXPECT_EQ(frameAtY[22], 0);         // row -1 shows row 0
    EXPECT_EQ(frameAtY[46], 0);         // row 0
    EXPECT_EQ(frameAtY[70], 1);         // row 1
    EXPECT_EQ(cells.size() % 26u, 0u);  // 26 columns of 40 cover 1024 from x = 0

    IntTable columns(19, IntRow(18, 0));
    for (int32_t x = 0; x < 18; ++x) columns[0][static_cast<size_t>(x)] = x + 1;
    layer->Init(layer->TileSet, columns, 18, 19);
    layer->HorzRepPat = kRepeatWrap;
    EXPECT_EQ(layer->GetTile(-1, 0), 18);
    EXPECT_EQ(layer->GetTile(18, 0), 1);
    EXPECT_EQ(layer->GetTile(-19, 0), 18);
}

TEST_F(LayerTest, OutsideAnUnrepeatedMapIsEmpty) {
    auto layer = RowNumbered("L1", 24, 24, 19, L1Sequences, 4, 3);
    layer->ScrollTo(-48, -24);
    const std::vector<Cell> cells = DrawnCells(*layer);
    EXPECT_EQ(cells.size(), 4u * 3u);
    EXPECT_EQ(cells[0].x, 48);
    EXPECT_EQ(cells[0].y, 24);
    struct Case {
        int32_t x, y, pattern;
    };
    for (Case c : {Case{-1, 0, 0}, Case{4, 0, 0}, Case{0, 3, 0}, Case{2, -1, 0}, Case{9, 0, 7}, Case{0, -5, -1}}) {
        layer->HorzRepPat = layer->VertRepPat = c.pattern;
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(layer->FindPositionInMap(x, y), 0) << c.x << "," << c.y;
        EXPECT_EQ(layer->GetTile(c.x, c.y), 0);
        EXPECT_EQ(layer->GetBound(c.x, c.y), 0);
    }
}

TEST_F(LayerTest, InitCopiesCutsAndFills) {
    auto tiles = std::make_shared<TTileSet>();
    tiles->TileW = tiles->TileH = 24;
    IntTable given = {{1, 2, 3, 4}, {5}};
    TLayer layer;
    layer.Init(tiles, given, 3, 3);
    given[0][0] = 9;  // later changes do not reach the layer
    EXPECT_EQ(layer.MapData, (IntTable{{1, 2, 3}, {5, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(layer.maxLevelW, 72);
    EXPECT_EQ(layer.maxLevelH, 72);
    // Each draw moves the layer's clocks on by one, from nothing.
    layer.Draw();
    layer.Draw();
    EXPECT_EQ(layer.Time, 2.0f);
    EXPECT_EQ(layer.TimeCounter, 2);
}

// Animated cells follow the layer's draw count: the foreground bushes alternate every 32 draws
// (sequence 1: tile 16 then 17, frames 15 and 16), the background clouds every 48 (sequence 1:
// tile 26 then 27); sequence 2 runs the other way round.
TEST_F(LayerTest, AnimatedCellsChangeWithTheDrawCount) {
    struct Case {
        const char* set;
        int32_t tw, th, count;
        const IntTable* sequences;
        int32_t period, firstA, secondA, firstB, secondB;
    };
    const Case cases[] = {
        {"L1", 24, 24, 19, &L1Sequences, 32, 15, 16, 17, 18},
        {"BACK1", 40, 24, 28, &Back1Sequences, 48, 25, 26, 26, 25},
    };
    for (const Case& c : cases) {
        auto tiles = std::make_shared<TTileSet>();
        tiles->Init(c.set, c.tw, c.th, 0, c.count, *c.sequences);
        TLayer layer;
        layer.Init(tiles, IntTable{{-1, -2}}, 2, 1);
        for (int32_t draw = 0; draw <= 2 * c.period; ++draw) {
            const std::vector<Cell> cells = DrawnCells(layer);
            ASSERT_EQ(cells.size(), 2u) << c.set;
            const bool first = draw % (2 * c.period) < c.period;
            EXPECT_EQ(cells[0].frame, first ? c.firstA : c.secondA) << c.set << " draw " << draw;
            EXPECT_EQ(cells[1].frame, first ? c.firstB : c.secondB) << c.set << " draw " << draw;
        }
        EXPECT_EQ(layer.TimeCounter, 2 * c.period + 1);
    }
}

}  // namespace
}  // namespace quorvale
