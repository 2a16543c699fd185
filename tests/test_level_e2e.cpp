// Levels from the command line and the keyboard, through the real binary: --list-levels,
// --export-level, --level with a built-in name or a map file, L and Shift+L, and the state's level.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";

struct HeadlessRun {
    test::RunResult result;
    Json state;
};

HeadlessRun RunHeadless(const TempDir& dir, const std::string& script, std::vector<std::string> extra) {
    test::WriteTextFile(dir.File("input.txt"), script);
    std::vector<std::string> args = {"--headless", "--state", "-", "--input", dir.File("input.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    HeadlessRun run{RunQuorvale(args, 600), {}};
    std::string error;
    run.state = Json::Parse(run.result.out, error);
    EXPECT_TRUE(error.empty()) << error << "\n" << run.result.err;
    return run;
}

bool SamePixels(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

TEST(LevelEndToEnd, ListLevelsNamesLevelZeroFirst) {
    const test::RunResult r = RunQuorvale({"--list-levels"}, 120);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 7), "level0\n");
    EXPECT_TRUE(r.err.empty());
}

TEST(LevelEndToEnd, BadLevelOptionsAreRefusedBeforeAWindow) {
    TempDir dir;
    test::WriteTextFile(dir.File("bad.tmj"), "{ \"this is\": not a map");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"--level"}, "--level needs a value"},
        {{"--level", dir.File("missing.tmj")}, "missing.tmj"},
        {{"--level", dir.File("bad.tmj")}, "bad.tmj"},
        {{"--export-level", "level0"}, "--export-level needs two values"},
        {{"--export-level", "level9", dir.File("out")}, "'level9' is not a built-in level"},
        {{"--export-level", "level0", dir.File("out"), "--level", "level0"}, "goes with neither"},
        {{"--export-level", "level0", dir.File("bad.tmj")}, "bad.tmj"},  // a file where the folder goes
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--state", dir.File("state.json")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = RunQuorvale(args, 120);
        EXPECT_EQ(r.exitCode, 2) << c.mentions << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("quorvale: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("state.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

// L restarts the game on the next built-in level (with level 0 alone, level 0 again) and Shift+L on
// the previous: the balls rained before are gone, and the ten frames after are a fresh game's.
TEST(LevelEndToEnd, LAndShiftLRestartOnABuiltInLevel) {
    TempDir dir;
    const std::string rain = "0 mouse-move 500 100\n0 mouse-down 1\n10 mouse-up 1\n";
    const HeadlessRun fresh = RunHeadless(dir, "", {"--frames", "10"});
    ASSERT_EQ(fresh.result.exitCode, 0) << fresh.result.err;
    for (const std::string keys : {"20 key-down 76\n", "20 key-down 16\n21 key-down 76\n"}) {
        const int32_t switchFrame = keys.size() > 16 ? 21 : 20;
        const HeadlessRun run = RunHeadless(dir, rain + keys, {"--frames", std::to_string(switchFrame + 10)});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        EXPECT_EQ(run.state["level"].asString(), "level0");
        EXPECT_EQ(run.state["balls"].asInt(), 0) << keys;
        EXPECT_EQ(run.state["squids"].asInt(), 1);
        EXPECT_EQ(run.state["player"]["x"].asNumber(), fresh.state["player"]["x"].asNumber()) << keys;
        EXPECT_EQ(run.state["player"]["y"].asNumber(), fresh.state["player"]["y"].asNumber()) << keys;
        EXPECT_EQ(run.state["scroll"][0].asInt(), fresh.state["scroll"][0].asInt());
    }
}

// A map written by hand: one tile layer, no bounds layer and no collision shapes, a player object
// and a gravity. It plays with its border only and says so once; the player starts where the map
// says.
TEST(LevelEndToEnd, AHandWrittenMapWithoutCollisionPlaysWithItsBorder) {
    TempDir dir;
    std::filesystem::copy_file(std::string(QUORVALE_SOURCE_DIR) + "/assets/L1TileSet.png", dir.File("tiles.png"));
    std::string data;
    for (int i = 0; i < 60 * 40; ++i) data += (i ? "," : "") + std::string(i >= 60 * 39 ? "2" : "0");
    test::WriteTextFile(
        dir.File("plain.tmj"),
        "{ \"type\": \"map\", \"orientation\": \"orthogonal\", \"renderorder\": \"right-down\",\n"
        "  \"width\": 60, \"height\": 40, \"tilewidth\": 24, \"tileheight\": 24, \"infinite\": false,\n"
        "  \"nextlayerid\": 3, \"nextobjectid\": 2, \"version\": \"1.8\", \"tiledversion\": \"1.8.2\",\n"
        "  \"properties\": [{ \"name\": \"gravity_y\", \"type\": \"float\", \"value\": 300 }],\n"
        "  \"tilesets\": [{ \"firstgid\": 1, \"name\": \"tiles\", \"tilewidth\": 24, \"tileheight\": 24,\n"
        "    \"tilecount\": 19, \"columns\": 10, \"image\": \"tiles.png\", \"imagewidth\": 240,\n"
        "    \"imageheight\": 48, \"margin\": 0, \"spacing\": 0 }],\n"
        "  \"layers\": [\n"
        "    { \"type\": \"tilelayer\", \"id\": 1, \"name\": \"ground\", \"width\": 60, \"height\": 40,\n"
        "      \"x\": 0, \"y\": 0, \"opacity\": 1, \"visible\": true, \"data\": [" +
            data +
            "] },\n"
            "    { \"type\": \"objectgroup\", \"id\": 2, \"name\": \"things\", \"x\": 0, \"y\": 0,\n"
            "      \"opacity\": 1, \"visible\": true, \"draworder\": \"topdown\",\n"
            "      \"objects\": [{ \"id\": 1, \"name\": \"player\", \"type\": \"\", \"point\": true, \"x\": 700,\n"
            "        \"y\": 500, \"width\": 0, \"height\": 0, \"rotation\": 0, \"visible\": true }] }]}\n");
    const HeadlessRun run = RunHeadless(dir, "", {"--frames", "2", "--level", dir.File("plain.tmj")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "quorvale: " + dir.File("plain.tmj") +
                                  ": no bounds layer and no tile collision shapes: the level has its border only\n");
    EXPECT_EQ(run.state["level"].asString(), dir.File("plain.tmj"));
    // Two frames after it was made at (700, 500) the player's squid has moved by less than a pixel
    // (its tentacle's joints settle it), and the camera puts it at (640, 480) on the screen.
    EXPECT_NEAR(run.state["player"]["x"].asNumber(), 700.0, 1.0);
    EXPECT_NEAR(run.state["player"]["y"].asNumber(), 500.0, 1.0);
    EXPECT_EQ(run.state["scroll"][0].asInt(), 60);
    EXPECT_EQ(run.state["scroll"][1].asInt(), 20);

    // A file name with a line break in it is still one line on standard error and a string in
    // the state (RunHeadless fails the test if the state is not JSON).
    const std::string odd = dir.File("odd\nname.tmj");
    std::filesystem::copy_file(dir.File("plain.tmj"), odd);
    const HeadlessRun oddRun = RunHeadless(dir, "", {"--frames", "1", "--level", odd});
    ASSERT_EQ(oddRun.result.exitCode, 0) << oddRun.result.err;
    EXPECT_EQ(std::count(oddRun.result.err.begin(), oddRun.result.err.end(), '\n'), 1) << oddRun.result.err;
    EXPECT_NE(oddRun.result.err.find("odd\\nname.tmj"), std::string::npos) << oddRun.result.err;
    EXPECT_NE(oddRun.state["level"].asString().find("name.tmj"), std::string::npos);
}

// The map's gravity moves the balls: one dropped at rest falls as three steps of 1/180 s a frame
// under 300 px/s^2 (each step moves it by its velocity, then gravity adds to that), its velocity
// kept at 98 % after each frame.
TEST(LevelEndToEnd, AMapsGravityActsOnBalls) {
    TempDir dir;
    std::filesystem::copy_file(std::string(QUORVALE_SOURCE_DIR) + "/assets/L1TileSet.png", dir.File("tiles.png"));
    std::string data;
    for (int i = 0; i < 60 * 40; ++i) data += (i ? "," : "") + std::string("0");
    test::WriteTextFile(
        dir.File("light.tmj"),
        "{ \"type\": \"map\", \"orientation\": \"orthogonal\", \"width\": 60, \"height\": 40,\n"
        "  \"tilewidth\": 24, \"tileheight\": 24, \"infinite\": false, \"version\": \"1.8\",\n"
        "  \"properties\": [{ \"name\": \"gravity_y\", \"type\": \"float\", \"value\": 300 }],\n"
        "  \"tilesets\": [{ \"firstgid\": 1, \"name\": \"tiles\", \"tilewidth\": 24, \"tileheight\": 24,\n"
        "    \"tilecount\": 19, \"columns\": 10, \"image\": \"tiles.png\", \"imagewidth\": 240,\n"
        "    \"imageheight\": 48 }],\n"
        "  \"layers\": [{ \"type\": \"tilelayer\", \"id\": 1, \"name\": \"ground\", \"width\": 60,\n"
        "      \"height\": 40, \"opacity\": 1, \"visible\": true, \"data\": [" +
            data + "] }]}\n");
    // The player starts at (450, 300): the camera rests at scroll (0, 0).
    const HeadlessRun run = RunHeadless(dir, "0 mouse-move 100 100\n5 mouse-down 1\n6 mouse-up 1\n",
                                        {"--frames", "25", "--level", dir.File("light.tmj")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    ASSERT_EQ(run.state["balls"].asInt(), 1);
    ASSERT_EQ(run.state["scroll"][1].asInt(), 0);
    const float dt = 0.016666668f / 3.0f;
    float y = 100.0f, v = 0.0f;
    for (int frame = 5; frame < 25; ++frame) {
        for (int step = 0; step < 3; ++step) {
            y += v * dt;  // Chipmunk moves the bodies first, then applies the gravity
            v += 300.0f * dt;
        }
        v *= 0.98f;
    }
    EXPECT_NEAR(run.state["ball_positions"][0][1].asNumber(), y, 0.05);
    EXPECT_NEAR(run.state["ball_positions"][0][0].asNumber(), 100.0, 0.05);
}

// --export-level writes level 0 as a Tiled map with its tile sets and pictures; played from that
// map, the stored run ends in the stored state and picture, and L goes back to the built-in level.
TEST(LevelEndToEnd, ExportedLevelZeroPlaysAsLevelZero) {
    TempDir dir;
    const std::string out = dir.File("maps");
    const test::RunResult exported = RunQuorvale({"--export-level", "level0", out}, 120);
    if (exported.exitCode == 2 && exported.err.find("this build writes no map files") != std::string::npos) {
        GTEST_SKIP() << "this build has no map writer (the maps library): " << exported.err;
    }
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    for (const char* file :
         {"level0.tmj", "BACK1.tsj", "L1.tsj", "bounds.tsj", "BACK1TileSet.png", "L1TileSet.png", "bounds.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out + "/" + file)) << file;
    }
    EXPECT_EQ(test::ReadTextFile(out + "/L1TileSet.png"),
              test::ReadTextFile(std::string(QUORVALE_SOURCE_DIR) + "/assets/L1TileSet.png"));

    const std::string map = out + "/level0.tmj";
    const std::string script = test::ReadTextFile(kData + "untouched-600.txt");
    const HeadlessRun run =
        RunHeadless(dir, script, {"--frames", "600", "--level", map, "--screenshot", dir.File("shot.png")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_TRUE(run.result.err.empty()) << run.result.err;
    EXPECT_EQ(test::StoredRunPart(run.result.out), test::ReadTextFile(kData + "untouched-600.json"));
    EXPECT_EQ(run.state["level"].asString(), map);
    EXPECT_TRUE(SamePixels(test::ReadPngFile(dir.File("shot.png")), test::ReadPngFile(kData + "untouched-600.png")));

    const HeadlessRun back = RunHeadless(dir, "2 key-down 76\n", {"--frames", "4", "--level", map});
    ASSERT_EQ(back.result.exitCode, 0) << back.result.err;
    EXPECT_EQ(back.state["level"].asString(), "level0");
}

// Tiled's own command line turns exported level 0 into TMX and back into its JSON; every form
// plays the stored run's first 120 frames as the built-in level does.
TEST(LevelEndToEnd, TiledsOwnConversionsOfLevelZeroAreLevelZero) {
    if (!std::filesystem::exists("/usr/bin/tiled")) GTEST_SKIP() << "Tiled is not installed (scripts/install-deps.sh)";
    TempDir dir;
    const std::string out = dir.File("maps");
    ASSERT_EQ(RunQuorvale({"--export-level", "level0", out}, 120).exitCode, 0);
    auto tiled = [&](const std::string& from, const std::string& to) {
        const test::RunResult r =
            test::RunProgram("/usr/bin/env",
                             {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.Path().string(), "/usr/bin/tiled",
                              "--export-map", out + "/" + from, out + "/" + to},
                             300);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    tiled("level0.tmj", "level0.tmx");
    tiled("level0.tmx", "again.json");
    const std::string script = test::ReadTextFile(kData + "untouched-600.txt");
    const HeadlessRun builtIn = RunHeadless(dir, script, {"--frames", "120"});
    ASSERT_EQ(builtIn.result.exitCode, 0) << builtIn.result.err;
    for (const char* form : {"level0.tmx", "again.json"}) {
        const HeadlessRun run = RunHeadless(dir, script, {"--frames", "120", "--level", out + "/" + form});
        ASSERT_EQ(run.result.exitCode, 0) << form << ": " << run.result.err;
        EXPECT_EQ(test::StoredRunPart(run.result.out), test::StoredRunPart(builtIn.result.out)) << form;
    }
}

}  // namespace
}  // namespace quorvale
