// The built-in content: the six tables of level 0 and the five pictures as the program
// decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"

namespace quorvale {
namespace {

using Counts = std::map<int32_t, int32_t>;

Counts CountValues(const IntTable& table) {
    Counts counts;
    for (const IntRow& row : table) {
        for (int32_t v : row) ++counts[v];
    }
    return counts;
}

std::string Describe(const Counts& counts) {
    std::ostringstream out;
    for (const auto& [value, n] : counts) out << value << ": " << n << ", ";
    return out.str();
}

void ExpectShape(const IntTable& table, size_t rows, size_t columns) {
    ASSERT_EQ(table.size(), rows);
    for (size_t y = 0; y < rows; ++y) EXPECT_EQ(table[y].size(), columns) << "row " << y;
}

// --- Tables -------------------------------------------------------------------------------------

TEST(LevelTables, Shapes) {
    ExpectShape(Back1Map, 19, 18);
    ExpectShape(Back1BoundMap, 19, 18);
    ExpectShape(L1Map, 32, 84);
    ExpectShape(L1BoundMap, 32, 84);
}

// The number of cells of each value in the level's design; a single wrong character changes two of them.
TEST(LevelTables, Back1MapCountsPerValue) {
    const Counts expected = {{-2, 4}, {-1, 4}, {1, 166}, {2, 3},  {3, 3},  {4, 4},  {5, 4},  {6, 5},  {7, 5},
                             {8, 2},  {9, 2},  {10, 7},  {11, 9}, {12, 1}, {13, 2}, {14, 4}, {15, 4}, {16, 18},
                             {17, 1}, {18, 8}, {19, 2},  {20, 9}, {21, 6}, {22, 9}, {23, 9}, {24, 7}, {25, 44}};
    const Counts actual = CountValues(Back1Map);
    EXPECT_EQ(actual, expected) << Describe(actual);
}

TEST(LevelTables, L1MapCountsPerValue) {
    const Counts expected = {{-2, 11},
                             {-1, 11},
                             {0, 1975},
                             {1, 102},
                             {2, 32},
                             {3, 23},
                             {4, 11},
                             {5, 10},
                             {6, 98},
                             {7, 254},
                             {8, 31},
                             {9, 18},
                             {10, 4},
                             {11, 55},
                             {12, 34},
                             {13, 3},
                             {14, 3},
                             {15, 13}};
    const Counts actual = CountValues(L1Map);
    EXPECT_EQ(actual, expected) << Describe(actual);
}

TEST(LevelTables, L1BoundMapCountsPerValue) {
    const Counts expected = {{0, 2408}, {1, 55}, {2, 47}, {3, 10}, {8, 55}, {9, 11}, {15, 102}};
    const Counts actual = CountValues(L1BoundMap);
    EXPECT_EQ(actual, expected) << Describe(actual);
}

TEST(LevelTables, Back1BoundMapHoldsNoSolidSide) { EXPECT_EQ(CountValues(Back1BoundMap), (Counts{{0, 19 * 18}})); }

// The foreground's bound map is not free: which sides of a cell are solid is decided by the tile
// the cell shows.
int32_t BoundFor(int32_t tileValue) {
    switch (tileValue) {
        case 1: return 15;  // brick
        case 2:
        case 3: return 1;   // grass top
        case 4: return 9;   // grass top, dark right side
        case 5: return 3;   // grass top, dark left side
        case 11: return 8;  // earth, dark right side
        case 12:
        case 15: return 2;  // earth, dark left side
        default: return 0;
    }
}

TEST(LevelTables, ForegroundBoundCodeFollowsTileValue) {
    ASSERT_EQ(L1Map.size(), L1BoundMap.size());
    int mismatches = 0;
    for (size_t y = 0; y < L1Map.size(); ++y) {
        ASSERT_EQ(L1Map[y].size(), L1BoundMap[y].size());
        for (size_t x = 0; x < L1Map[y].size(); ++x) {
            if (L1BoundMap[y][x] != BoundFor(L1Map[y][x]) && ++mismatches <= 10) {
                ADD_FAILURE() << "cell (" << x << ", " << y << "): tile value " << L1Map[y][x] << ", bound "
                              << L1BoundMap[y][x] << ", expected " << BoundFor(L1Map[y][x]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(LevelTables, SequenceTables) {
    EXPECT_EQ(Back1Sequences, (IntTable{{26, 48, 12288, 27, 48, 12288}, {27, 48, 12288, 26, 48, 12288}, {0, 0, 0}}));
    EXPECT_EQ(L1Sequences, (IntTable{{16, 32, 8192, 17, 32, 8192}, {18, 32, 8192, 19, 32, 8192}, {0, 0, 0}}));
}

// The largest tile value any cell shows, through the sequences; -3 (the empty third sequence)
// occurs nowhere.
int32_t LargestShown(const IntTable& map, const IntTable& sequences) {
    int32_t largest = 0;
    for (const IntRow& row : map) {
        for (int32_t v : row) {
            EXPECT_NE(v, -3);
            if (v > 0) {
                largest = std::max(largest, v);
            } else if (v < 0) {
                const IntRow& steps = sequences.at(static_cast<size_t>(-v - 1));
                for (size_t k = 0; k + 2 < steps.size(); k += 3) largest = std::max(largest, steps[k]);
            }
        }
    }
    return largest;
}

TEST(LevelTables, LargestTileValueShown) {
    EXPECT_EQ(LargestShown(Back1Map, Back1Sequences), 27);  // cell 27 of 28 loaded is never shown
    EXPECT_EQ(LargestShown(L1Map, L1Sequences), 19);
}

// --- Pictures -----------------------------------------------------------------------------------

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEmbeddedPictures(); }

    static Picture Decoded(const char* name) {
        Picture p = DecodeResource(name);
        EXPECT_FALSE(p.empty()) << name;
        return p;
    }
};

int Alpha(const Picture& p, int x, int y) {
    return p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 + 3];
}

std::array<int, 4> Rgba(const Picture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

struct CellAlpha {
    int transparent = 0;  // pixels with alpha 0
    int opaque = 0;       // pixels with alpha 255
    int partial = 0;
};

CellAlpha CountCellAlpha(const Picture& p, int cellW, int cellH, int cell) {
    const int columns = p.width / cellW;
    const int x0 = (cell % columns) * cellW;
    const int y0 = (cell / columns) * cellH;
    CellAlpha c;
    for (int y = y0; y < y0 + cellH; ++y) {
        for (int x = x0; x < x0 + cellW; ++x) {
            const int a = Alpha(p, x, y);
            if (a == 0)
                ++c.transparent;
            else if (a == 255)
                ++c.opaque;
            else
                ++c.partial;
        }
    }
    return c;
}

// The PNG header of the checked-in file: 8-bit RGBA (colour type 6), not interlaced.
TEST(PictureFiles, AreEightBitRgbaNotInterlaced) {
    for (const char* name : {"BACK1TileSet.png", "L1TileSet.png", "blueBall.png", "ball.png", "reflect.png"}) {
        std::ifstream in(std::string(QUORVALE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        unsigned char head[29] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        ASSERT_EQ(in.gcount(), 29) << name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 12, 4), "IHDR") << name;
        EXPECT_EQ(head[24], 8) << name << ": bit depth";
        EXPECT_EQ(head[25], 6) << name << ": colour type";
        EXPECT_EQ(head[28], 0) << name << ": interlace";
    }
}

TEST_F(Pictures, Sizes) {
    const struct {
        const char* name;
        int w, h;
    } expected[] = {{"BACK1TileSet.png", 240, 120},
                    {"L1TileSet.png", 240, 48},
                    {"blueBall.png", 32, 32},
                    {"ball.png", 32, 32},
                    {"reflect.png", 32, 32}};
    for (const auto& e : expected) {
        const Picture p = Decoded(e.name);
        EXPECT_EQ(p.width, e.w) << e.name;
        EXPECT_EQ(p.height, e.h) << e.name;
        EXPECT_EQ(p.rgba.size(), static_cast<size_t>(e.w * e.h * 4)) << e.name;
    }
}

TEST_F(Pictures, TileSetsUseOnlyAlphaZeroAndFull) {
    for (const char* name : {"BACK1TileSet.png", "L1TileSet.png"}) {
        const Picture p = Decoded(name);
        int partial = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const int a = Alpha(p, x, y);
                if (a != 0 && a != 255) ++partial;
            }
        }
        EXPECT_EQ(partial, 0) << name;
    }
}

TEST_F(Pictures, BackgroundCells) {
    const Picture p = Decoded("BACK1TileSet.png");
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 120);
    for (int cell = 0; cell < 30; ++cell) {
        const CellAlpha c = CountCellAlpha(p, 40, 24, cell);
        if (cell >= 27) {
            EXPECT_EQ(c.transparent, 40 * 24) << "cell " << cell << " must be fully transparent";
        } else {
            // The background is drawn first, over the clear colour: its cells cover it entirely.
            EXPECT_EQ(c.opaque, 40 * 24) << "cell " << cell << " must be opaque";
        }
    }
}

TEST_F(Pictures, ForegroundCells) {
    const Picture p = Decoded("L1TileSet.png");
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 48);
    for (int cell = 0; cell < 20; ++cell) {
        const CellAlpha c = CountCellAlpha(p, 24, 24, cell);
        if (cell == 19) {
            EXPECT_EQ(c.transparent, 24 * 24) << "cell 19 must be fully transparent";
        } else {
            EXPECT_GT(c.opaque, 0) << "cell " << cell << " must show something";
        }
    }
    // Bricks and the earth below the surface (plain, dark sides, tufts) fill their cells; the
    // bush stands on transparency.
    for (int cell : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
        EXPECT_EQ(CountCellAlpha(p, 24, 24, cell).opaque, 24 * 24) << "cell " << cell;
    }
    for (int cell = 15; cell <= 18; ++cell) {
        EXPECT_GT(CountCellAlpha(p, 24, 24, cell).transparent, 0) << "cell " << cell;
    }
}

// The two balls: opaque discs with a soft rim and transparent corners; the rim is the only place
// with partial alpha.
TEST_F(Pictures, BallsAreSoftEdgedDiscs) {
    for (const char* name : {"blueBall.png", "ball.png"}) {
        const Picture p = Decoded(name);
        ASSERT_EQ(p.width, 32);
        ASSERT_EQ(p.height, 32);
        EXPECT_EQ(Alpha(p, 16, 16), 255) << name;
        EXPECT_EQ(Alpha(p, 15, 15), 255) << name;
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {2, 2}, {29, 29}}) {
            EXPECT_EQ(Alpha(p, x, y), 0) << name << " at " << x << "," << y;
        }
        int partial = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int a = Alpha(p, x, y);
                const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (a > 0 && a < 255) {
                    ++partial;
                    EXPECT_GT(r, 13.5) << name << ": partial alpha inside the disc at " << x << "," << y;
                }
                if (r < 13.5) {
                    EXPECT_EQ(a, 255) << name << " at " << x << "," << y;
                }
                if (r > 16.5) {
                    EXPECT_EQ(a, 0) << name << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(partial, 20) << name << ": the rim should be soft";
    }
}

TEST_F(Pictures, HighlightIsTranslucentLightAboveDarkBelow) {
    const Picture p = Decoded("reflect.png");
    ASSERT_EQ(p.width, 32);
    ASSERT_EQ(p.height, 32);
    int visible = 0;
    double topGrey = 0, topWeight = 0, bottomGrey = 0, bottomWeight = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto c = Rgba(p, x, y);
            EXPECT_LT(c[3], 255) << "fully opaque pixel at " << x << "," << y;
            if (c[3] == 0) continue;
            ++visible;
            const double grey = (c[0] + c[1] + c[2]) / 3.0;
            if (y < 12) {
                topGrey += grey * c[3];
                topWeight += c[3];
            } else if (y >= 20) {
                bottomGrey += grey * c[3];
                bottomWeight += c[3];
            }
        }
    }
    EXPECT_GT(visible, 400);  // a disc-sized shading, not a speck
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(Alpha(p, x, y), 0);
    ASSERT_GT(topWeight, 0);
    ASSERT_GT(bottomWeight, 0);
    EXPECT_GT(topGrey / topWeight, bottomGrey / bottomWeight + 60) << "lighter at the top, darker at the bottom";
}

// --- Seams ---------------------------------------------------------------------------------------
// Where the background map puts two cells side by side or one above the other, the hills meet:
// the first row that is not sky in the joining columns differs by at most one pixel, and no hill
// ends above sky.

// Pixel (x, y) of a cell of a tile-set picture.
std::array<int, 4> CellPixel(const Picture& sheet, int cellW, int cellH, int cell, int x, int y) {
    const int columns = sheet.width / cellW;
    return Rgba(sheet, (cell % columns) * cellW + x, (cell / columns) * cellH + y);
}

TEST_F(Pictures, BackgroundHillsJoinWhereTheMapPutsThem) {
    const Picture sheet = Decoded("BACK1TileSet.png");
    ASSERT_EQ(sheet.width, 240);
    const auto sky = Rgba(sheet, 0, 0);  // cell 0 is sky
    auto isSky = [&](int cell, int x, int y) { return CellPixel(sheet, 40, 24, cell, x, y) == sky; };
    auto firstHillRow = [&](int cell, int x) {
        int y = 0;
        while (y < 24 && isSky(cell, x, y)) ++y;
        return y;
    };
    // The cell a map value shows at time 0; clouds are sky at their edges.
    auto cellAt = [](size_t x, size_t y) {
        const int32_t v = Back1Map[y][x];
        return v > 0 ? v - 1 : 25;
    };
    const size_t rows = Back1Map.size(), cols = Back1Map[0].size();
    int breaks = 0;
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < cols; ++x) {
            const int here = cellAt(x, y), right = cellAt((x + 1) % cols, y);  // the map repeats
            if (std::abs(firstHillRow(here, 39) - firstHillRow(right, 0)) > 1 && ++breaks <= 10) {
                ADD_FAILURE() << "cell (" << x << ", " << y << ") and the one to its right do not join";
            }
            if (y + 1 == rows) continue;
            const int below = cellAt(x, y + 1);
            for (int i = 0; i < 40; ++i) {
                if (!isSky(here, i, 23) && isSky(below, i, 0) && ++breaks <= 10) {
                    ADD_FAILURE() << "cell (" << x << ", " << y << ") column " << i << ": hill over sky";
                }
            }
        }
    }
    EXPECT_EQ(breaks, 0);
}

// In the foreground, the grass tops (plain and at the corners of a block) and the two halves of
// the bush meet at the same height where the map puts them side by side.
TEST_F(Pictures, ForegroundSurfacesJoinWhereTheMapPutsThem) {
    const Picture sheet = Decoded("L1TileSet.png");
    ASSERT_EQ(sheet.width, 240);
    auto firstOpaqueRow = [&](int cell, int column) {
        const int x = (cell % 10) * 24 + column, y0 = (cell / 10) * 24;
        int y = 0;
        while (y < 24 && Alpha(sheet, x, y0 + y) == 0) ++y;
        return y;
    };
    int checked = 0, breaks = 0;
    for (size_t y = 0; y < L1Map.size(); ++y) {
        for (size_t x = 0; x + 1 < L1Map[y].size(); ++x) {
            const int32_t a = L1Map[y][x], b = L1Map[y][x + 1];
            std::vector<std::pair<int, int>> pairs;  // (left cell, right cell)
            const bool grassA = a == 2 || a == 3 || a == 5, grassB = b == 2 || b == 3 || b == 4;
            if (grassA && grassB) pairs.push_back({a - 1, b - 1});
            if (a == -1 && b == -2) pairs = {{15, 17}, {16, 18}};  // both pictures of the bush
            const int tolerance = a < 0 ? 2 : 0;                   // the bush's outline is round; grass is level
            for (auto [left, right] : pairs) {
                ++checked;
                if (std::abs(firstOpaqueRow(left, 23) - firstOpaqueRow(right, 0)) > tolerance && ++breaks <= 10) {
                    ADD_FAILURE() << "cells " << left << " | " << right << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(breaks, 0);
}

}  // namespace
}  // namespace quorvale
