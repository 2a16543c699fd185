// A level made in the editor alone, through the real binary headless: from a new empty map
// (Ctrl+N), a floor of bricks chosen on the palette (their collision follows them), a seesaw (a
// plank on a pivot), a rope hung from a static anchor and two crates; saved with Ctrl+S. The saved
// map loads into the same world, opens in Tiled (which writes its objects as the editor did), and
// a run on it replays from a shared link alone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

std::string Press(int frame, int key) {
    return std::to_string(frame) + " key-down " + std::to_string(key) + "\n" + std::to_string(frame + 1) + " key-up " +
           std::to_string(key) + "\n";
}
std::string Move(int frame, int x, int y) {
    return std::to_string(frame) + " mouse-move " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
std::string Click(int frame, int x, int y) {
    return Move(frame, x, y) + std::to_string(frame + 1) + " mouse-down 1\n" + std::to_string(frame + 2) +
           " mouse-up 1\n";
}
std::string Drag(int frame, int x0, int y0, int x1, int y1) {
    return Move(frame, x0, y0) + std::to_string(frame + 1) + " mouse-down 1\n" + Move(frame + 2, x1, y1) +
           std::to_string(frame + 3) + " mouse-up 1\n";
}

// Keys: P 80 pauses, E 69 the editor, Ctrl 17 + N 78 a new map, Ctrl + S 83 saves; the object
// tools 1 box, 4 rope, 5 pivot, D 68 static or dynamic, Enter 13 ends a rope.
// Level 0's view starts at scroll (0, 0): the window's pixels are the level's. Its palette's first
// box (the brick, whose collision in level 0 is solid on every side) is at (976, 244).
const std::string kMakeLevel =
    Press(0, 80) + Press(2, 69) + "5 key-down 17\n" + Press(6, 78) + "8 key-up 17\n" +
    Click(10, 976, 244) +                                        // the brick, chosen on the palette
    Drag(14, 60, 612, 900, 612) +                                // a floor of bricks along row 25 (y 600..624)
    Press(20, 49) + Drag(22, 200, 500, 400, 512) +               // the plank: 200 x 12, its middle at (300, 506)
    Press(27, 53) + Click(29, 300, 506) + Click(32, 300, 506) +  // pivot: the plank, then the hinge
    Press(36, 49) + Drag(38, 360, 400, 390, 430) +               // a crate over the plank's right arm
    Drag(42, 600, 550, 640, 590) +                               // a crate on the floor
    Press(46, 68) + Drag(48, 700, 200, 740, 220) +               // D: static; the rope's anchor
    Press(53, 52) + Click(55, 720, 210) + Click(58, 720, 300) + Click(61, 780, 380) + Press(64, 13) +  // the rope
    "70 key-down 17\n" + Press(71, 83) + "73 key-up 17\n" + Press(78, 69);
// Paused to this frame in every run: the notes (the save's, the reloaded map's name) are gone.
constexpr int kStill = 150;
// Paused from the first frame: Ctrl+N is not the paused sandbox's N (one frame).
const std::string kPaused = Press(0, 80);
constexpr int kFrames = 260;

struct Played {
    test::RunResult result;
    Json state;
};

Played Play(const TempDir& dir, const std::string& script, int frames, std::vector<std::string> extra) {
    test::WriteTextFile(dir.File("input.txt"), script);
    std::vector<std::string> args = {
        "--headless", "--frames", std::to_string(frames), "--input", "input.txt", "--state", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    Played run{test::RunQuorvaleIn(dir.Path().string(), args, 600), {}};
    std::string error;
    run.state = test::ParseJson(run.result.out, error);
    EXPECT_EQ(error, "") << run.result.err;
    return run;
}

// A value as text, numbers to six decimals, so that two worlds compare as their states print them.
std::string Text(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number()) return std::to_string(v.get<double>());
    if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
    std::string out = v.is_array() ? "[" : "{";
    for (auto item = v.begin(); item != v.end(); ++item) {
        if (v.is_object()) out += item.key() + ":";
        out += Text(*item) + ",";
    }
    return out + (v.is_array() ? "]" : "}");
}

std::string WorldOf(const Json& state) {
    std::string out;
    for (const char* key : {"balls",
                            "squids",
                            "segments",
                            "ball_positions",
                            "squid_positions",
                            "segment_positions",
                            "objects",
                            "object_positions",
                            "player"}) {
        out += std::string(key) + "=" + Text(state.at(key)) + "\n";
    }
    return out;
}

// The object layers of a map file in Tiled's JSON, as text.
std::vector<std::string> ObjectLayers(const std::string& file) {
    std::string error;
    const Json map = test::ParseJson(test::ReadTextFile(file), error);
    EXPECT_EQ(error, "") << file;
    std::vector<std::string> layers;
    for (const Json& layer : map.at("layers")) {
        if (layer.at("type") == "objectgroup") layers.push_back(Text(layer.at("objects")));
    }
    return layers;
}

int64_t DifferingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int64_t differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) differ += test::PixelAt(a, x, y) != test::PixelAt(b, x, y);
    return differ;
}

test::RunResult Tiled(const TempDir& dir, const std::string& from, const std::string& to) {
    return test::RunProgram("/usr/bin/env",
                            {"QT_QPA_PLATFORM=offscreen",
                             "XDG_RUNTIME_DIR=" + dir.Path().string(),
                             "/usr/bin/tiled",
                             "--export-map",
                             dir.File(from),
                             dir.File(to)},
                            300);
}

TEST(EditorObjectsEndToEnd, ALevelMadeInTheEditorSavesReloadsOpensInTiledAndReplaysFromALink) {
    TempDir dir;
    // Made, and looked at while still paused.
    const Played made = Play(dir, kMakeLevel, kStill, {"--screenshot", "made.png"});
    ASSERT_EQ(made.result.exitCode, 0) << made.result.err;
    EXPECT_FALSE(made.state.at("editing").get<bool>());
    EXPECT_GT(made.state.at("edited_cells").get<int>(), 30) << "the floor";
    // The plank, the two crates and the rope move; the anchor is static.
    ASSERT_EQ(made.state.at("objects").get<int>(), 4);
    const Json& placed = made.state.at("object_positions");
    EXPECT_EQ(Text(placed[0]), "[300.000000,506.000000,0.000000,]") << "the plank where it was drawn";
    std::string map;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quorvale-level-", 0) == 0 && name.ends_with(".tmj")) map = name;
    }
    ASSERT_FALSE(map.empty()) << "Ctrl+S saved no map";

    // Reloaded: the same world, body for body and pixel for pixel, while paused.
    const Played reloaded = Play(dir, kPaused, kStill, {"--level", map, "--screenshot", "reloaded.png"});
    ASSERT_EQ(reloaded.result.exitCode, 0) << reloaded.result.err;
    EXPECT_EQ(WorldOf(reloaded.state), WorldOf(made.state));
    EXPECT_EQ(DifferingPixels(test::ReadPngFile(dir.File("made.png")), test::ReadPngFile(dir.File("reloaded.png"))), 0);

    // Played on: the crate tips the seesaw down to the right in both, and the rope hangs on.
    const std::string playOn = Press(kStill, 80);
    const Played madePlayed = Play(dir, kMakeLevel + playOn, kFrames, {"--screenshot", "made-played.png"});
    const Played reloadedPlayed = Play(dir, kPaused + playOn, kFrames, {"--level", map});
    ASSERT_EQ(madePlayed.result.exitCode, 0) << madePlayed.result.err;
    ASSERT_EQ(reloadedPlayed.result.exitCode, 0) << reloadedPlayed.result.err;
    for (const Played* run : {&madePlayed, &reloadedPlayed}) {
        const Json& plank = run->state.at("object_positions")[0];
        EXPECT_NEAR(plank[0].get<double>(), 300.0, 0.01) << "the pivot holds the plank's middle";
        EXPECT_NEAR(plank[1].get<double>(), 506.0, 0.01);
        EXPECT_GT(plank[2].get<double>(), 20.0) << "tipped clockwise, its right arm down";
        EXPECT_EQ(run->state.at("objects").get<int>(), 4) << "nothing fell out of the level";
    }
    for (size_t i = 0; i < 4; ++i) {
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(madePlayed.state.at("object_positions")[i][k].get<double>(),
                        reloadedPlayed.state.at("object_positions")[i][k].get<double>(),
                        1.0)
                << "object " << i;
        }
    }

    // Tiled opens it: its own export of the map has every object, and written back as Tiled's
    // JSON the object layers are what the editor wrote.
    const test::RunResult tmx = Tiled(dir, map, "in-tiled.tmx");
    ASSERT_EQ(tmx.exitCode, 0) << tmx.err;
    const std::string tmxText = test::ReadTextFile(dir.File("in-tiled.tmx"));
    int objects = 0;
    for (size_t at = tmxText.find("<object "); at != std::string::npos; at = tmxText.find("<object ", at + 1))
        ++objects;
    EXPECT_EQ(objects, 7) << "plank, pivot, two crates, anchor, rope and the player's start";
    EXPECT_NE(tmxText.find("<property name=\"joint\" value=\"pivot\"/>"), std::string::npos);
    EXPECT_NE(tmxText.find("<property name=\"rope\" type=\"bool\" value=\"true\"/>"), std::string::npos);
    const test::RunResult json = Tiled(dir, "in-tiled.tmx", "from-tiled.tmj");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(ObjectLayers(dir.File("from-tiled.tmj")), ObjectLayers(dir.File(map)));
    // And the map as Tiled wrote it is the same world again.
    const Played fromTiled = Play(dir, kPaused, kStill, {"--level", "in-tiled.tmx"});
    ASSERT_EQ(fromTiled.result.exitCode, 0) << fromTiled.result.err;
    EXPECT_EQ(WorldOf(fromTiled.state), WorldOf(made.state));

    // A run on the saved map, shared and replayed in a folder that has none of its files.
    test::WriteTextFile(dir.File("run.txt"),
                        kPaused + playOn + "200 mouse-move 380 300\n200 mouse-down 1\n230 mouse-up 1\n");
    const test::RunResult shared = test::RunQuorvaleIn(
        dir.Path().string(), {"--share", "run.txt", "--level", map, "--frames", std::to_string(kFrames)}, 300);
    ASSERT_EQ(shared.exitCode, 0) << shared.err;
    const test::RunResult original = test::RunQuorvaleIn(
        dir.Path().string(),
        {"--headless", "--state", "-", "--input", "run.txt", "--frames", std::to_string(kFrames), "--level", map},
        300);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    TempDir elsewhere;
    test::WriteTextFile(elsewhere.File("link.txt"), shared.out);
    const test::RunResult replay =
        test::RunQuorvaleIn(elsewhere.Path().string(), {"--headless", "--state", "-", "--replay", "link.txt"}, 300);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    std::string error;
    const Json replayed = test::ParseJson(replay.out, error);
    EXPECT_TRUE(replayed.at("replay_diverged").is_null()) << replay.out;
    EXPECT_GT(replayed.at("balls").get<int>(), 10);
    EXPECT_EQ(test::WithoutLinesOf(replay.out, {"\"replay_diverged\"", "\"level\""}),
              test::WithoutLinesOf(original.out, {"\"level\""}));
}

// Pixels of the note line at the bottom in the colour of a refusal.
int64_t RefusalPixels(const Picture& p) {
    int64_t n = 0;
    for (int y = 740; y < 762; ++y) {
        for (int x = 8; x < 700; ++x) {
            const auto c = test::PixelAt(p, x, y);
            n += c[0] > 230 && c[1] > 90 && c[1] < 130 && c[2] < 110;
        }
    }
    return n;
}

// An object tool where it cannot draw: nothing is made, and the note line says why (its text is
// tested with the tools themselves).
TEST(EditorObjectsEndToEnd, AToolWhereItCannotDrawMakesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        std::string script;
        bool refused;
    };
    const std::string open = Press(0, 80) + Press(2, 69);
    const std::vector<Case> cases = {
        {"a box on the bounds layer", open + Press(4, 9) + Press(6, 49) + Drag(8, 300, 300, 360, 340), true},
        {"a box of a click", open + Press(6, 49) + Click(8, 300, 300), true},
        {"a rope of one point", open + Press(6, 52) + Click(8, 300, 300) + Press(12, 13), true},
        {"a pivot on nothing", open + Press(6, 53) + Click(8, 300, 300), true},
        {"a box that fits", open + Press(6, 49) + Drag(8, 300, 300, 360, 340), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Played run = Play(dir, c.script, 20, {"--screenshot", "shot.png"});
        ASSERT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.state.at("objects").get<int>(), c.refused ? 0 : 1) << c.what;
        const int64_t red = RefusalPixels(test::ReadPngFile(dir.File("shot.png")));
        if (c.refused) {
            EXPECT_GT(red, 50) << c.what;
        } else {
            EXPECT_EQ(red, 0) << c.what;
        }
    }
}

}  // namespace
}  // namespace quorvale
