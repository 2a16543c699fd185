// The example maps that come with Tiled (Debian's `tiled` installs them in
// /usr/share/doc/tiled/examples): each orthogonal one plays or is refused for a reason docs/levels.md
// names, every other orientation is refused by name; and the faults they showed stay mended: a map
// smaller than the window in the window's middle, Tiled's transparent colour, a gzip of several
// members, a player's start the squid does not fit, and a save that keeps the map's tile sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "maps/tiled_map.hpp"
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
        std::vector<std::string> args = {
            "--headless", "--state", "-", "--input", dir_.File("input.txt"), "--level", level};
        args.insert(args.end(), extra.begin(), extra.end());
        Run run{RunQuorvale(args, kRunSeconds), {}};
        std::string error;
        if (run.result.exitCode == 0) run.state = test::ParseJson(run.result.out, error);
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
            EXPECT_TRUE(run.state.at("player").at("alive").get<bool>()) << run.result.out;
            EXPECT_EQ(run.state.at("squids").get<int64_t>(), 1) << run.result.out;
        } else {
            EXPECT_EQ(run.result.exitCode, 2);
            EXPECT_NE(run.result.err.find(c.refusal), std::string::npos) << run.result.err;
            EXPECT_EQ(run.result.err.find('\n'), run.result.err.size() - 1) << run.result.err;
        }
    }
    EXPECT_EQ(known, count) << "maps among the examples that the table does not name";
}

// Tiled's desert with a `player` point outside it: refused before any window, in one line, where
// it used to play with no player at all; moved inside, the same map plays with its player.
TEST_F(TiledExamples, APlayerStartOutsideTheMapIsRefusedAtLoad) {
    const std::string text = test::ReadTextFile(Example("desert.tmx"));
    for (const char* x : {"-5000", "500"}) {
        SCOPED_TRACE(x);
        std::string map = text;
        map.insert(map.rfind("</map>"),
                   std::string(" <objectgroup id=\"9\" name=\"start\">\n  <object id=\"1\" "
                               "name=\"player\" x=\"") +
                       x + "\" y=\"300\">\n   <point/>\n  </object>\n </objectgroup>\n");
        test::WriteTextFile(Example("desert-start.tmx"), map);
        const Run run = Play(Example("desert-start.tmx"), "", {"--frames", "10"});
        if (std::string(x) == "500") {
            ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
            EXPECT_EQ(run.state.at("squids").get<int64_t>(), 1);
            EXPECT_NEAR(run.state.at("player").at("x").get<double>(), 500.0, 20.0);
            continue;
        }
        EXPECT_EQ(run.result.exitCode, 2);
        EXPECT_EQ(run.result.err,
                  "quorvale: " + Example("desert-start.tmx") +
                      ": object 'player': no room for the player's squid at (-5000, 300): it is "
                      "outside the 1280 x 1280 map\n");
    }
}

// Tiled's orthogonal-outside as a gzip of two members (its text cut in two, each half gzipped,
// the two files joined, as `cat` joins them): read as one stream, it plays as the one-member file
// does, state for state; only the first member's half would not be a map at all.
TEST_F(TiledExamples, AGzipOfTwoMembersPlaysAsOne) {
    const std::string one = Example("orthogonal-outside.tmx.gz");
    const std::string two = Example("two-members.tmx.gz");
    const std::string half = Example("half");
    const std::string cut = "zcat '" + one + "' > '" + half + "' && head -c 2000 '" + half + "' | gzip > '" + two +
                            "' && tail -c +2001 '" + half + "' | gzip >> '" + two + "'";
    ASSERT_EQ(std::system(cut.c_str()), 0);
    const std::string script = "0 key-down 39\n0 mouse-move 500 300\n0 mouse-down 1\n30 mouse-up 1\n";
    const Run a = Play(one, script, {"--frames", "60"});
    const Run b = Play(two, script, {"--frames", "60"});
    ASSERT_EQ(b.result.exitCode, 0) << b.result.err;
    EXPECT_EQ(test::WithoutLinesOf(b.result.out, {"\"level\""}), test::WithoutLinesOf(a.result.out, {"\"level\""}));
    EXPECT_GT(b.state.at("balls").get<int64_t>(), 0);
}

// Tiled's orthogonal-outside is 45 x 31 cells of 16 pixels, 720 x 496, in a 1024 x 768 frame: it
// is drawn in the middle, (1024 - 720) / 2 = 152 pixels from either side and (768 - 496) / 2 = 136
// from the top and the bottom, and the camera stays there.
TEST_F(TiledExamples, AMapSmallerThanTheWindowIsDrawnInItsMiddle) {
    const Run run = Play(Example("orthogonal-outside.tmx.gz"),
                         "0 key-down 39\n0 key-down 40\n",
                         {"--frames", "90", "--screenshot", Shot()});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state.at("scroll").at(0).get<int64_t>(), -152);
    EXPECT_EQ(run.state.at("scroll").at(1).get<int64_t>(), -136);
    const Picture shot = test::ReadPngFile(Shot());
    ASSERT_EQ(shot.width, 1024);
    auto black = [&](int x, int y) {
        const std::array<int, 4> p = test::PixelAt(shot, x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    // Each side: black just outside the map, the map's own pixels just inside (its edge rows and
    // columns are grass and water, never black). The heads-up text's corner is left out.
    // One of the map's polygon objects (its layer "Objects", made a body) reaches past its left
    // edge in the file, about rows 480 to 610 of the frame: it is drawn there, over the black.
    auto besideThePolygon = [](int y) { return y >= 480 && y < 610; };
    int insideBlack = 0;
    for (int y = 140; y < 630; y += 7) {
        EXPECT_TRUE((besideThePolygon(y) || black(151, y)) && black(872, y)) << y;
        insideBlack += black(152, y) + black(871, y);
    }
    for (int x = 156; x < 868; x += 7) {
        EXPECT_TRUE(black(x, 135) && black(x, 632)) << x;
        insideBlack += black(x, 136) + black(x, 631);
    }
    EXPECT_EQ(insideBlack, 0);
}

// Pixels of the keyed magenta, or of it blended over the layer below (sewers' upper layer is drawn
// at 49 % opacity): much red and blue, little green. Nothing else in the sewers is so.
int MagentaPixels(const Picture& picture) {
    int count = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        const std::uint8_t* p = &picture.rgba[i];
        count += p[0] >= 128 && p[1] < 64 && p[2] >= 128 && p[3] != 0;
    }
    return count;
}

// Tiled's sewers keys its picture's magenta out (<image trans="ff00ff">): the game shows none of
// it, and a save writes the colour back (the .tmj beside the .tmx), which plays alike.
TEST_F(TiledExamples, SewersShowNoneOfTheirTransparentColour) {
    ASSERT_GT(MagentaPixels(test::ReadPngFile(Example("sewer_tileset.png"))), 1000);
    const std::string editSave =
        "5 key-down 69\n6 key-up 69\n8 mouse-move 20 700\n9 mouse-down 1\n10 mouse-up 1\n"
        "20 key-down 17\n21 key-down 83\n22 key-up 83\n23 key-up 17\n25 key-down 69\n26 key-up 69\n";
    const Run run = Play(Example("sewers.tmx"), editSave, {"--frames", "30", "--screenshot", Shot()});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state.at("edited_cells").get<int64_t>(), 1);
    const Picture shot = test::ReadPngFile(Shot());
    ASSERT_EQ(shot.width, 1024);
    EXPECT_EQ(MagentaPixels(shot), 0);
    const std::string saved = test::ReadTextFile(Example("sewers.tmj"));
    EXPECT_NE(saved.find(R"("transparentcolor": "#ff00ff")"), std::string::npos) << saved.substr(0, 2000);
    const Run again = Play(Example("sewers.tmj"), "", {"--frames", "5", "--screenshot", Shot()});
    ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
    EXPECT_EQ(MagentaPixels(test::ReadPngFile(Shot())), 0);
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = test::ReadTextFile(entry.path().string());
    }
    return files;
}

// Tiled's desert as JSON, its tile set (48 tiles, margin and spacing 1) given a custom property,
// once named by the map and once embedded in it: E then Ctrl+S with no edit writes no byte of any
// file; with one cell erased it writes the map alone, with the same tile sets and every other
// cell the same gid.
TEST_F(TiledExamples, SavingTiledsDesertKeepsItsTileSetsAndGids) {
    const fs::path desert = Dir() / "desert-only";
    fs::create_directories(desert);
    for (const char* name : {"desert.tmx", "desert.tsx", "tmw_desert_spacing.png"})
        fs::copy(Dir() / name, desert / name);
    std::string tsx = test::ReadTextFile((desert / "desert.tsx").string());
    const size_t open = tsx.find(">", tsx.find("<tileset")) + 1;
    tsx.insert(open, "\n <properties>\n  <property name=\"biome\" value=\"sand\"/>\n </properties>");
    test::WriteTextFile((desert / "desert.tsx").string(), tsx);
    auto tiled = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + desert.string(), "tiled"};
        all.insert(all.end(), args.begin(), args.end());
        const test::RunResult r = test::RunProgram("/usr/bin/env", all, kRunSeconds);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    tiled({"--export-map", (desert / "desert.tmx").string(), (desert / "named.tmj").string()});
    tiled({"--embed-tilesets", "--export-map", (desert / "desert.tmx").string(), (desert / "embedded.tmj").string()});
    fs::remove(desert / "desert.tmx");
    fs::remove_all(desert / "runtime-root");

    const std::string open_editor = "5 key-down 69\n6 key-up 69\n8 mouse-move 100 100\n";
    const std::string save = "20 key-down 17\n21 key-down 83\n22 key-up 83\n23 key-up 17\n";
    const std::string erase = "9 mouse-down 2\n10 mouse-up 2\n";  // cell (3, 3) of 32-pixel cells
    for (const char* name : {"named.tmj", "embedded.tmj"}) {
        SCOPED_TRACE(name);
        const std::string map = (desert / name).string();
        const tiled::Map before = tiled::ReadMap(map, tiled::DiskReader());
        ASSERT_EQ(before.tilesets.size(), 1u);
        ASSERT_EQ(before.tilesets[0].tileCount, 48);
        ASSERT_NE(tiled::FindProperty(before.tilesets[0].properties, "biome"), nullptr);
        const std::map<std::string, std::string> files = FolderBytes(desert);

        const Run untouched = Play(map, open_editor + save, {"--frames", "40"});
        ASSERT_EQ(untouched.result.exitCode, 0) << untouched.result.err;
        EXPECT_EQ(untouched.state.at("edited_cells").get<int64_t>(), 0);
        EXPECT_TRUE(FolderBytes(desert) == files) << "a save with no edit changed a file";

        const Run edited = Play(map, open_editor + erase + save, {"--frames", "40"});
        ASSERT_EQ(edited.result.exitCode, 0) << edited.result.err;
        EXPECT_EQ(edited.state.at("edited_cells").get<int64_t>(), 1);
        std::map<std::string, std::string> after = FolderBytes(desert);
        EXPECT_NE(after[name], files.at(name));
        after[name] = files.at(name);
        EXPECT_TRUE(after == files) << "the save wrote another file than the map";
        const tiled::Map saved = tiled::ReadMap(map, tiled::DiskReader());
        EXPECT_EQ(saved.tilesets, before.tilesets);
        std::vector<uint32_t> expected = before.layers.at(0).gids;
        ASSERT_EQ(expected.size(), 40u * 40u);
        ASSERT_NE(expected[3 * 40 + 3], 0u);
        expected[3 * 40 + 3] = 0;
        EXPECT_EQ(saved.layers.at(0).gids, expected);

        // Undone after that save and saved again: the file goes back to the cells it was loaded with.
        const std::string undoSave =
            "30 key-down 17\n31 key-down 90\n32 key-up 90\n33 key-up 17\n"
            "35 key-down 17\n36 key-down 83\n37 key-up 83\n38 key-up 17\n";
        test::WriteTextFile(map, files.at(name));
        const Run undone = Play(map, open_editor + erase + save + undoSave, {"--frames", "45"});
        ASSERT_EQ(undone.result.exitCode, 0) << undone.result.err;
        EXPECT_EQ(undone.state.at("edited_cells").get<int64_t>(), 0);
        EXPECT_EQ(tiled::ReadMap(map, tiled::DiskReader()).layers.at(0).gids, before.layers.at(0).gids);
        // Written back as it was for the next case.
        test::WriteTextFile(map, files.at(name));
    }
}

}  // namespace
}  // namespace quorvale
