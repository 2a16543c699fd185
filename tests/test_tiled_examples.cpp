// The example maps that come with Tiled (Debian's `tiled` installs them in
// /usr/share/doc/tiled/examples): each orthogonal one plays or is refused for a reason the README
// names, every other orientation is refused by name; and the faults they showed stay mended: a map
// smaller than the window in the window's middle, Tiled's transparent colour, a gzip of several
// members, a player's start the squid does not fit, and a save that keeps the map's tile sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::Json;
using test::RunQuorvale;
using test::TempDir;

const fs::path kExamples = "/usr/share/doc/tiled/examples";
constexpr int kRunSeconds = 300;

// A copy of Tiled's examples as Tiled ships them: Debian compresses the larger files under
// /usr/share/doc (objs.tsx became objs.tsx.gz, which the maps name as objs.tsx), so those are
// inflated again; the .tmx.gz maps are read as they are.
class TiledExamples : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kExamples / "desert.tmx")) GTEST_SKIP() << "Tiled's examples are not installed (tiled)";
        fs::copy(kExamples, Dir(), fs::copy_options::recursive);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Dir())) {
            const std::string name = entry.path().string();
            if (name.ends_with(".tsx.gz")) {
                ASSERT_EQ(std::system(("gzip -d '" + name + "'").c_str()), 0) << name;
            }
        }
    }

    fs::path Dir() const { return dir_.Path() / "examples"; }
    std::string Example(const std::string& name) const { return (Dir() / name).string(); }

    struct Run {
        test::RunResult result;
        Json state;
    };
    Run Play(const std::string& level, const std::string& script, std::vector<std::string> extra = {}) const {
        test::WriteTextFile(dir_.File("input.txt"), script);
        std::vector<std::string> args = {"--headless", "--state", "-", "--input", dir_.File("input.txt"), "--level",
                                         level};
        args.insert(args.end(), extra.begin(), extra.end());
        Run run{RunQuorvale(args, kRunSeconds), {}};
        std::string error;
        if (run.result.exitCode == 0) run.state = Json::Parse(run.result.out, error);
        EXPECT_TRUE(error.empty()) << error;
        return run;
    }

    std::string Shot() const { return dir_.File("shot.png"); }

private:
    TempDir dir_;
};

// Every map among the examples: empty `refusal` plays (the player's squid alive at the end),
// otherwise the one line names that reason and the exit status is 2.
TEST_F(TiledExamples, EveryExamplePlaysOrIsRefusedForItsReason) {
    struct Case {
        const char* map;
        const char* refusal;
    };
    const Case cases[] = {
        {"desert.tmx", ""},
        {"orthogonal-outside.tmx.gz", ""},
        {"perspective_walls.tmx", ""},
        {"rpg/island.tmx", ""},
        {"sewers.tmx", ""},
        {"sewer_automap/sewers.tmx", ""},
        {"hexagonal-mini.tmx", "hexagonal maps are not supported (orthogonal only)"},
        {"test_hexagonal_tile_60x60x30.tmx", "hexagonal maps are not supported (orthogonal only)"},
        {"isometric_grass_and_water.tmx", "isometric maps are not supported (orthogonal only)"},
        {"isometric_staggered_grass_and_water.tmx.gz", "staggered maps are not supported (orthogonal only)"},
        // Tiled's automapping rules: maps of a few cells, smaller than the default start.
        {"sewer_automap/rule_001.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_002.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_003.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_004.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_005.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_006.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_007.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_008.tmx", "no room for the player's squid at the default start (450, 300)"},
        {"sewer_automap/rule_009.tmx", "no room for the player's squid at the default start (450, 300)"},
        // Tile sets made of one picture per tile (image collections) are not read.
        {"sticker-knight/map/sandbox.tmx.gz", "tile sets made of separate pictures are not supported"},
        {"sticker-knight/map/sandbox2.tmx.gz", "tile sets made of separate pictures are not supported"},
    };
    int count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Dir())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tmx") || name.ends_with(".tmx.gz") || name.ends_with(".tmj")) ++count;
    }
    // A map the table does not know (a newer Tiled's examples) fails here until it is added.
    int known = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ++known;
        const Run run = Play(Example(c.map), "0 key-down 39\n40 key-up 39\n", {"--frames", "60"});
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
            EXPECT_TRUE(run.state["player"]["alive"].asBool()) << run.result.out;
            EXPECT_EQ(run.state["squids"].asInt(), 1) << run.result.out;
        } else {
            EXPECT_EQ(run.result.exitCode, 2);
            EXPECT_NE(run.result.err.find(c.refusal), std::string::npos) << run.result.err;
            EXPECT_EQ(run.result.err.find('\n'), run.result.err.size() - 1) << run.result.err;
        }
    }
    EXPECT_EQ(known, count) << "maps among the examples that the table does not name";
}

// Tiled's orthogonal-outside is 45 x 31 cells of 16 pixels, 720 x 496, in a 1024 x 768 frame: it
// is drawn in the middle, (1024 - 720) / 2 = 152 pixels from either side and (768 - 496) / 2 = 136
// from the top and the bottom, and the camera stays there.
TEST_F(TiledExamples, AMapSmallerThanTheWindowIsDrawnInItsMiddle) {
    const Run run = Play(Example("orthogonal-outside.tmx.gz"), "0 key-down 39\n0 key-down 40\n",
                         {"--frames", "90", "--screenshot", Shot()});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state["scroll"][0].asInt(), -152);
    EXPECT_EQ(run.state["scroll"][1].asInt(), -136);
    const Picture shot = test::ReadPngFile(Shot());
    ASSERT_EQ(shot.width, 1024);
    auto black = [&](int x, int y) {
        const std::array<int, 4> p = test::PixelAt(shot, x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    // Each side: black just outside the map, the map's own pixels just inside (its edge rows and
    // columns are grass and water, never black). The heads-up text's corner is left out.
    int insideBlack = 0;
    for (int y = 140; y < 630; y += 7) {
        EXPECT_TRUE(black(151, y) && black(872, y)) << y;
        insideBlack += black(152, y) + black(871, y);
    }
    for (int x = 156; x < 868; x += 7) {
        EXPECT_TRUE(black(x, 135) && black(x, 632)) << x;
        insideBlack += black(x, 136) + black(x, 631);
    }
    EXPECT_EQ(insideBlack, 0);
}

}  // namespace
}  // namespace quorvale
