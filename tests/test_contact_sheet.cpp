// The contact-sheet tool: it writes its four sheets at the sizes of the maps, and every cell a map
// shows is on its sheet, pixel for pixel where the tile is opaque.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "platform/recorder.hpp"
#include "support/test_support.hpp"
#include "tiles/tileset.hpp"

namespace quorvale {
namespace {

struct TileSheet {
    TTileSet set;
    Picture cells;  // the tile set's picture, as checked in
};

// Counts the opaque pixels of the cell showing tile value `value` at `time` that differ from the
// sheet at (dx, dy).
int Mismatches(const Picture& sheet, const TileSheet& tiles, int32_t value, int32_t time, int dx, int dy) {
    const int32_t shown = value < 0 ? tiles.set.GetSequenceFrame(value, time) : value;
    if (shown <= 0) return 0;
    const int w = tiles.set.TileW, h = tiles.set.TileH;
    const int columns = tiles.cells.width / w;
    const int sx = ((shown - 1) % columns) * w, sy = ((shown - 1) / columns) * h;
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto tile = test::PixelAt(tiles.cells, sx + x, sy + y);
            if (tile[3] != 255) continue;
            wrong += test::PixelAt(sheet, dx + x, dy + y) != tile;
        }
    }
    return wrong;
}

class ContactSheet : public ::testing::Test {
protected:
    // Each test runs in a process of its own, side by side with the others: each writes its own sheets.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempDir>();
        run_ = test::RunProgram(CONTACT_SHEET_BINARY, {folder_->Path().string()});
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override {
        ASSERT_EQ(run_.exitCode, 0) << run_.err;
        OpenRecordingWindow(1024, 768);
        RegisterEmbeddedPictures();
        Load(background_, "BACK1", 40, 24, 28, Back1Sequences);
        Load(foreground_, "L1", 24, 24, 19, L1Sequences);
    }
    static void Load(TileSheet& tiles, const std::string& name, int32_t w, int32_t h, int32_t count,
                     const IntTable& sequences) {
        tiles.set.Init(name, w, h, 0, count, sequences);
        tiles.cells = test::ReadPngFile(std::string(QUORVALE_SOURCE_DIR) + "/assets/" + name + "TileSet.png");
        ASSERT_FALSE(tiles.cells.rgba.empty()) << name;
    }
    static Picture Sheet(const std::string& name) { return test::ReadPngFile(folder_->File(name)); }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline test::RunResult run_;
    TileSheet background_, foreground_;
};

TEST_F(ContactSheet, EveryForegroundCellIsOnTheLevelSheet) {
    for (const auto& [name, time] : {std::pair{"foreground.png", 0}, std::pair{"foreground_t32.png", 32}}) {
        const Picture sheet = Sheet(name);
        ASSERT_EQ(sheet.width, 84 * 24) << name;
        ASSERT_EQ(sheet.height, 32 * 24) << name;
        int wrong = 0;
        for (int row = 0; row < 32; ++row) {
            for (int col = 0; col < 84; ++col) {
                wrong += Mismatches(sheet,
                                    foreground_,
                                    L1Map[static_cast<size_t>(row)][static_cast<size_t>(col)],
                                    time,
                                    col * 24,
                                    row * 24);
            }
        }
        EXPECT_EQ(wrong, 0) << name;
    }
}

TEST_F(ContactSheet, EveryBackgroundCellIsOnTheBackgroundSheetTwice) {
    for (const auto& [name, time] : {std::pair{"background.png", 0}, std::pair{"background_t48.png", 48}}) {
        const Picture sheet = Sheet(name);
        ASSERT_EQ(sheet.width, 2 * 18 * 40) << name;
        ASSERT_EQ(sheet.height, 19 * 24) << name;
        int wrong = 0;
        for (int row = 0; row < 19; ++row) {
            for (int col = 0; col < 2 * 18; ++col) {
                wrong += Mismatches(sheet,
                                    background_,
                                    Back1Map[static_cast<size_t>(row)][static_cast<size_t>(col % 18)],
                                    time,
                                    col * 40,
                                    row * 24);
            }
        }
        EXPECT_EQ(wrong, 0) << name;
    }
}

// The two times of each sheet show different pictures of the animated cells.
TEST_F(ContactSheet, AnimatedCellsChangeBetweenTheTwoTimes) {
    EXPECT_NE(Sheet("foreground.png").rgba, Sheet("foreground_t32.png").rgba);
    EXPECT_NE(Sheet("background.png").rgba, Sheet("background_t48.png").rgba);
}

}  // namespace
}  // namespace quorvale
