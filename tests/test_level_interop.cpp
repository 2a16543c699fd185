// Tiled's own command line on the built-in levels: each is exported with --export-level, Tiled
// (1.8, `tiled --export-map` without a display) turns the JSON map into TMX and the TMX into its
// JSON again, and every form plays a stored stretch of input into the same state and picture as
// the built-in level does.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::RunQuorvale;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";
const std::string kTiled = "/usr/bin/tiled";

// Everything the state says of the world: the level's own name (the file) left out.
std::string WorldKeys(const std::string& state) { return test::WithoutLinesOf(state, {"\"level\""}); }

struct Played {
    std::string state;
    Picture shot;
};

// 130 frames: the last is drawn once the level's name (a built-in name, or the map file's) has left
// the note line, two seconds after the start.
Played Play(const TempDir& dir, const std::string& level, const std::string& script) {
    test::WriteTextFile(dir.File("input.txt"), script);
    const test::RunResult r = RunQuorvale({"--headless",
                                           "--frames",
                                           "130",
                                           "--state",
                                           "-",
                                           "--input",
                                           dir.File("input.txt"),
                                           "--level",
                                           level,
                                           "--screenshot",
                                           dir.File("shot.png")},
                                          600);
    EXPECT_EQ(r.exitCode, 0) << level << ": " << r.err;
    EXPECT_TRUE(r.err.empty()) << level << ": " << r.err;
    return {r.out, r.exitCode == 0 ? test::ReadPngFile(dir.File("shot.png")) : Picture{}};
}

// Every built-in level, level 0 with the stored run's input, the others with the squid pushed
// right and down under a rain of balls: Tiled's TMX and Tiled's own JSON play as the built-in.
TEST(LevelInterop, TiledsOwnConversionsOfEveryBuiltInLevelAreTheSameWorld) {
    if (!std::filesystem::exists(kTiled)) GTEST_SKIP() << "Tiled is not installed (scripts/install-deps.sh)";
    const std::string stored = test::ReadTextFile(kData + "untouched-600.txt");
    const std::string pushed = "0 mouse-move 300 120\n0 mouse-down 1\n0 key-down 39\n0 key-down 40\n60 mouse-up 1\n";
    struct Case {
        std::string level;
        std::string script;
    };
    // The workshop's objects go through Tiled too: class properties, object references, tile
    // objects, polygons, polylines and the layer's colour.
    const Case cases[] = {
        {"level0", stored}, {"cavern", pushed}, {"slopes", pushed}, {"shapes", pushed}, {"workshop", pushed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TempDir dir;
        const std::string out = dir.File("maps");
        const test::RunResult exported = RunQuorvale({"--export-level", c.level, out}, 120);
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        auto tiled = [&](const std::string& from, const std::string& to) {
            const test::RunResult r = test::RunProgram("/usr/bin/env",
                                                       {"QT_QPA_PLATFORM=offscreen",
                                                        "XDG_RUNTIME_DIR=" + dir.Path().string(),
                                                        kTiled,
                                                        "--export-map",
                                                        out + "/" + from,
                                                        out + "/" + to},
                                                       300);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            ASSERT_TRUE(std::filesystem::exists(out + "/" + to));
        };
        tiled(c.level + ".tmj", c.level + ".tmx");
        tiled(c.level + ".tmx", "again.json");
        const Played builtIn = Play(dir, c.level, c.script);
        EXPECT_NE(builtIn.state.find("\"level\": \"" + c.level + "\""), std::string::npos) << builtIn.state;
        for (const std::string& form : {c.level + ".tmj", c.level + ".tmx", std::string("again.json")}) {
            const Played played = Play(dir, out + "/" + form, c.script);
            EXPECT_EQ(WorldKeys(played.state), WorldKeys(builtIn.state)) << form;
            EXPECT_TRUE(played.shot.width > 0 && played.shot.rgba == builtIn.shot.rgba) << form;
        }
    }
}

// Tiled's own example maps, as Debian ships them with Tiled: the orthogonal ones play (their object
// layers, an RPG's start point and zones, now made bodies), the others are refused in one line.
TEST(LevelInterop, TiledsExampleMapsKeepLoading) {
    const std::filesystem::path examples = "/usr/share/doc/tiled/examples";
    if (!std::filesystem::exists(examples)) GTEST_SKIP() << "Tiled's examples are not installed";
    struct Case {
        std::string map;
        bool plays;
        int objects;  // dynamic objects made from its object layers
    };
    const Case cases[] = {{"desert.tmx", true, 0},
                          {"sewers.tmx", true, 0},
                          {"rpg/island.tmx", true, 2},
                          // a 96 x 96 rule map has no room for the player's squid: refused
                          {"sewer_automap/rule_008.tmx", false, 0},
                          {"isometric_grass_and_water.tmx", false, 0},
                          {"hexagonal-mini.tmx", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        const test::RunResult r =
            RunQuorvale({"--headless", "--frames", "30", "--state", "-", "--level", (examples / c.map).string()}, 300);
        if (!c.plays) {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        const test::Json state = test::ParseJson(r.out, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(state.at("objects").get<int64_t>(), c.objects);
    }
}

}  // namespace
}  // namespace quorvale
