// Levels from the command line and the keyboard, through the real binary: --list-levels,
// --export-level, --level with a built-in name or a map file, L and Shift+L, and the state's level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";

using test::HeadlessRun;
using test::RunHeadless;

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
        // A name in another encoding than UTF-8 is shown by its bytes' values, not sent raw.
        {{"--level", dir.File("caf\xe9.tmj")}, "caf\\xe9.tmj"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--state", dir.File("state.json")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = RunQuorvale(args, 120);
        EXPECT_EQ(r.exitCode, 2) << c.mentions << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("quorvale: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(std::count_if(
                      r.err.begin(), r.err.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }),
                  0)
            << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("state.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

// L restarts the game on the next built-in level and Shift+L on the previous: L then Shift+L is
// level 0 again, and the balls rained before are gone: the ten frames after are a fresh game's.
TEST(LevelEndToEnd, LAndShiftLRestartOnABuiltInLevel) {
    TempDir dir;
    const std::string rain = "0 mouse-move 500 100\n0 mouse-down 1\n10 mouse-up 1\n";
    const HeadlessRun fresh = RunHeadless(dir, "", {"--frames", "10"});
    ASSERT_EQ(fresh.result.exitCode, 0) << fresh.result.err;
    const std::string there = "18 key-down 76\n19 key-up 76\n";
    const std::string back = "20 key-down 16\n21 key-down 76\n";
    const HeadlessRun run = RunHeadless(dir, rain + there + back, {"--frames", "31"});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state.at("level").get<std::string>(), "level0");
    EXPECT_EQ(run.state.at("balls").get<int64_t>(), 0);
    EXPECT_EQ(run.state.at("squids").get<int64_t>(), 1);
    EXPECT_EQ(run.state.at("player").at("x").get<double>(), fresh.state.at("player").at("x").get<double>());
    EXPECT_EQ(run.state.at("player").at("y").get<double>(), fresh.state.at("player").at("y").get<double>());
    EXPECT_EQ(run.state.at("scroll").at(0).get<int64_t>(), fresh.state.at("scroll").at(0).get<int64_t>());
}

// The built-in levels in the order --list-levels gives, which is the order L steps through them:
// past the last it comes round to level 0, and Shift+L from level 0 goes to the last. Each level
// starts with the player at its map's `player` object, alone and at rest.
TEST(LevelEndToEnd, LCyclesThroughTheBuiltInLevelsInTheListedOrder) {
    const test::RunResult listed = RunQuorvale({"--list-levels"}, 120);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "level0\ncavern\nslopes\nshapes\nworkshop\n");
    struct Case {
        int32_t presses;
        bool shift;
        std::string level;
        double startX, startY;  // the player object of the level's map
    };
    const Case cases[] = {
        {1, false, "cavern", 480, 192},
        {2, false, "slopes", 120, 432},
        {3, false, "shapes", 120, 960},
        {4, false, "workshop", 72, 192},
        {5, false, "level0", 450, 300},
        {1, true, "workshop", 72, 192},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string script = c.shift ? "0 key-down 16\n" : "";
        for (int32_t i = 0; i < c.presses; ++i) {
            script += std::to_string(2 + 2 * i) + " key-down 76\n" + std::to_string(3 + 2 * i) + " key-up 76\n";
        }
        // The frame after the last press is the new level's first: the squid has not moved yet.
        const int32_t frames = 2 + 2 * c.presses;
        const HeadlessRun run = RunHeadless(dir, script, {"--frames", std::to_string(frames)});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        EXPECT_EQ(run.state.at("level").get<std::string>(), c.level) << c.presses;
        EXPECT_EQ(run.state.at("squids").get<int64_t>(), 1);
        EXPECT_EQ(run.state.at("balls").get<int64_t>(), 0);
        EXPECT_NEAR(run.state.at("player").at("x").get<double>(), c.startX, 2.0) << c.level;
        EXPECT_NEAR(run.state.at("player").at("y").get<double>(), c.startY, 2.0) << c.level;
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
    EXPECT_EQ(run.result.err,
              "quorvale: " + dir.File("plain.tmj") +
                  ": no bounds layer and no tile collision shapes: the level has its border only\n");
    EXPECT_EQ(run.state.at("level").get<std::string>(), dir.File("plain.tmj"));
    // Two frames after it was made at (700, 500) the player's squid has moved by less than a pixel
    // (its tentacle's joints settle it), and the camera puts it at (640, 480) on the screen.
    EXPECT_NEAR(run.state.at("player").at("x").get<double>(), 700.0, 1.0);
    EXPECT_NEAR(run.state.at("player").at("y").get<double>(), 500.0, 1.0);
    EXPECT_EQ(run.state.at("scroll").at(0).get<int64_t>(), 60);
    EXPECT_EQ(run.state.at("scroll").at(1).get<int64_t>(), 20);

    // A file name with a line break in it is still one line on standard error and a string in
    // the state (RunHeadless fails the test if the state is not JSON).
    const std::string odd = dir.File("odd\nname.tmj");
    std::filesystem::copy_file(dir.File("plain.tmj"), odd);
    const HeadlessRun oddRun = RunHeadless(dir, "", {"--frames", "1", "--level", odd});
    ASSERT_EQ(oddRun.result.exitCode, 0) << oddRun.result.err;
    EXPECT_EQ(std::count(oddRun.result.err.begin(), oddRun.result.err.end(), '\n'), 1) << oddRun.result.err;
    EXPECT_NE(oddRun.result.err.find("odd\\nname.tmj"), std::string::npos) << oddRun.result.err;
    EXPECT_NE(oddRun.state.at("level").get<std::string>().find("name.tmj"), std::string::npos);

    // A name in another encoding than UTF-8 (Latin-1's e-acute, 0xe9) is no JSON string as it is:
    // the state shows the byte by its value, as the messages do, and sends no raw byte.
    const std::string latin1 = dir.File("caf\xe9.tmj");
    std::filesystem::copy_file(dir.File("plain.tmj"), latin1);
    const HeadlessRun latin1Run = RunHeadless(dir, "", {"--frames", "1", "--level", latin1});
    ASSERT_EQ(latin1Run.result.exitCode, 0) << latin1Run.result.err;
    EXPECT_EQ(latin1Run.state.at("level").get<std::string>(), dir.File("caf\\xe9.tmj"));
    EXPECT_EQ(latin1Run.result.out.find('\xe9'), std::string::npos);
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
    const HeadlessRun run = RunHeadless(dir,
                                        "0 mouse-move 100 100\n5 mouse-down 1\n6 mouse-up 1\n",
                                        {"--frames", "25", "--level", dir.File("light.tmj")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    ASSERT_EQ(run.state.at("balls").get<int64_t>(), 1);
    ASSERT_EQ(run.state.at("scroll").at(1).get<int64_t>(), 0);
    const float dt = 0.016666668f / 3.0f;
    float y = 100.0f, v = 0.0f;
    for (int frame = 5; frame < 25; ++frame) {
        for (int step = 0; step < 3; ++step) {
            y += v * dt;  // Chipmunk moves the bodies first, then applies the gravity
            v += 300.0f * dt;
        }
        v *= 0.98f;
    }
    EXPECT_NEAR(run.state.at("ball_positions").at(0).at(1).get<double>(), y, 0.05);
    EXPECT_NEAR(run.state.at("ball_positions").at(0).at(0).get<double>(), 100.0, 0.05);
}

// --export-level writes level 0 as a Tiled map with its tile sets and pictures; played from that
// map, the stored run ends in the stored state and picture, and L goes back to the built-in level.
TEST(LevelEndToEnd, ExportedLevelZeroPlaysAsLevelZero) {
    TempDir dir;
    const std::string out = dir.File("maps");
    const test::RunResult exported = RunQuorvale({"--export-level", "level0", out}, 120);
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
    // Level 0 has no objects, from its tables or from its map.
    EXPECT_EQ(run.state.at("objects").get<int64_t>(), 0);
    EXPECT_TRUE(run.state.at("object_positions").is_array() && run.state.at("object_positions").size() == 0);
    EXPECT_EQ(run.state.at("level").get<std::string>(), map);
    EXPECT_TRUE(SamePixels(test::ReadPngFile(dir.File("shot.png")), test::ReadPngFile(kData + "untouched-600.png")));

    const HeadlessRun back = RunHeadless(dir, "2 key-down 76\n", {"--frames", "4", "--level", map});
    ASSERT_EQ(back.result.exitCode, 0) << back.result.err;
    EXPECT_EQ(back.state.at("level").get<std::string>(), "level0");
}

// A point object of a built-in level's map in levels/: the squid's goal is there for this test
// (the game reads only the player's start).
std::pair<double, double> MapPoint(const std::string& level, const std::string& name) {
    std::string error;
    const Json map =
        test::ParseJson(test::ReadTextFile(std::string(QUORVALE_SOURCE_DIR) + "/levels/" + level + ".tmj"), error);
    EXPECT_TRUE(error.empty()) << error;
    for (std::size_t i = 0; i < map.at("layers").size(); ++i) {
        const Json& layer = map.at("layers").at(i);
        if (!layer.contains("objects")) continue;  // a tile layer
        const Json& objects = layer.at("objects");
        for (std::size_t k = 0; k < objects.size(); ++k) {
            if (objects.at(k).value("name", "") == name)
                return {objects.at(k).at("x").get<double>(), objects.at(k).at("y").get<double>()};
        }
    }
    ADD_FAILURE() << level << " has no object " << name;
    return {0, 0};
}

// The arrows alone take the squid from its start to the far point of each built-in level: down
// the cavern's shaft into its deepest chamber, across every hill of the slopes, over the towers
// of the shapes level. The squid ends within four cells of the goal, alive, and the camera has
// followed it to the level's far edge: the level's size less the 1024 x 768 view, or 0 where the
// goal is at the top.
TEST(LevelEndToEnd, ASteeredSquidReachesTheFarPointOfEachLevel) {
    std::string overTheTowers = "0 key-down 38\n120 key-down 39\n";
    // Under the top border the squid climbs with the up key let go two frames in three, so that
    // it is not dragged along the border.
    for (int32_t f = 700; f < 1100; f += 30) {
        overTheTowers += std::to_string(f) + " key-up 38\n" + std::to_string(f + 20) + " key-down 38\n";
    }
    // Over the hills in hops: right held, up for 10 frames in 30; at the far end down alone, so
    // that the squid leaves the border and sinks to the ground.
    std::string overTheHills = "0 key-down 39\n";
    for (int32_t f = 0; f < 1250; f += 30) {
        overTheHills += std::to_string(f) + " key-down 38\n" + std::to_string(f + 10) + " key-up 38\n";
    }
    overTheHills += "1250 key-up 39\n1250 key-down 40\n";
    struct Case {
        std::string level;
        std::string script;
        int32_t frames;
        int32_t scrollX, scrollY;
    };
    const Case cases[] = {
        // Left over the shaft, down it, then right along the deepest chamber's floor.
        {"cavern",
         "0 key-down 37\n65 key-up 37\n65 key-down 40\n520 key-up 40\n520 key-down 39\n",
         800,
         44 * 24 - 1024,
         112 * 24 - 768},
        {"slopes", overTheHills, 1450, 200 * 24 - 1024, 0},
        {"shapes", overTheTowers, 1100, 96 * 24 - 1024, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const HeadlessRun run = RunHeadless(dir, c.script, {"--frames", std::to_string(c.frames), "--level", c.level});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        const auto [goalX, goalY] = MapPoint(c.level, "goal");
        const Json& player = run.state.at("player");
        EXPECT_TRUE(player.at("alive").get<bool>());
        EXPECT_NEAR(player.at("x").get<double>(), goalX, 96.0);
        EXPECT_NEAR(player.at("y").get<double>(), goalY, 96.0);
        EXPECT_EQ(run.state.at("scroll").at(0).get<int64_t>(), c.scrollX);
        EXPECT_EQ(run.state.at("scroll").at(1).get<int64_t>(), c.scrollY);
    }
}

// The workshop's dominoes, pushed over by the hand: the middle button takes the first one by its
// top and carries it 24 px to the right in 12 frames; it falls against the next, and the row goes
// down, every one turned the way it was pushed (clockwise on screen: a positive angle) and none
// past lying flat on the one before. The picture shows the first one gone from where it stood.
TEST(LevelEndToEnd, TheWorkshopsDominoesFallInARowWhenTheFirstIsPushed) {
    std::string push = "0 mouse-move 858 640\n1 mouse-down 3\n";
    for (int i = 1; i <= 12; ++i)
        push += std::to_string(1 + i) + " mouse-move " + std::to_string(858 + 2 * i) + " 640\n";
    push += "14 mouse-up 3\n";
    TempDir dir;
    const HeadlessRun before =
        RunHeadless(dir, "", {"--frames", "2", "--level", "workshop", "--screenshot", dir.File("before.png")});
    ASSERT_EQ(before.result.exitCode, 0) << before.result.err;
    const HeadlessRun after =
        RunHeadless(dir, push, {"--frames", "150", "--level", "workshop", "--screenshot", dir.File("after.png")});
    ASSERT_EQ(after.result.exitCode, 0) << after.result.err;
    // Objects in the map's order: plank, crate, wheel, bridge, bob, three crates, then the dominoes.
    ASSERT_EQ(before.state.at("objects").get<int64_t>(), 14);
    ASSERT_EQ(after.state.at("objects").get<int64_t>(), 14) << "none fell out of the level";
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Json& standing = before.state.at("object_positions").at(8 + k);
        const Json& fallen = after.state.at("object_positions").at(8 + k);
        EXPECT_NEAR(standing.at(2).get<double>(), 0.0, 1.0);
        EXPECT_GT(fallen.at(2).get<double>(), 45.0);
        EXPECT_LE(fallen.at(2).get<double>(), 91.0);
        EXPECT_GT(fallen[0].get<double>(), standing[0].get<double>());  // fallen to the right
    }
    // The heads-up count: the player's squid and its 15 segments, and the 14 objects.
    EXPECT_EQ(before.state.at("hud").at(1).get<std::string>(), " Dynamics Object :30");
    const Picture shotBefore = test::ReadPngFile(dir.File("before.png"));
    const Picture shotAfter = test::ReadPngFile(dir.File("after.png"));
    // The first domino's top, filled with its near-white colour, then the sky-and-hills behind.
    const auto top = test::PixelAt(shotBefore, 858, 640);
    EXPECT_GT(std::min({top[0], top[1], top[2]}), 200) << top[0] << " " << top[1] << " " << top[2];
    const auto gone = test::PixelAt(shotAfter, 858, 640);
    EXPECT_LT(std::min({gone[0], gone[1], gone[2]}), 180) << gone[0] << " " << gone[1] << " " << gone[2];
}

}  // namespace
}  // namespace quorvale
