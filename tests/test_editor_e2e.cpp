// The editor in the real binary, headless, driven by input scripts: painting, erasing, filling,
// undo and redo as the state JSON tells them, a recorded editing run replayed exactly, what the
// screen shows, Ctrl+S and the saved map played again, saves that cannot be written, and Tab or E
// in the middle of a drag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

using test::HeadlessRun;

// `frames` frames of `script`, run in `dir` (where the editor saves what it saves).
HeadlessRun RunScript(const TempDir& dir, const std::string& script, int frames, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--frames", std::to_string(frames)});
    return test::RunHeadless(dir, script, extra, 600, dir.Path().string());
}

// Where a script leaves the editor, as the state tells it.
struct EditorEnd {
    const char* what;
    std::string script;
    bool editing;
    const char* layer;
    int64_t edited;  // -1: more than 100
};

void ExpectEditorEnds(const std::vector<EditorEnd>& cases, int frames) {
    TempDir dir;
    for (const EditorEnd& c : cases) {
        const HeadlessRun run = RunScript(dir, c.script, frames);
        ASSERT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.state.at("editing").get<bool>(), c.editing) << c.what;
        EXPECT_EQ(run.state.at("edit_layer").get<std::string>(), c.layer) << c.what;
        if (c.edited < 0) {
            EXPECT_GT(run.state.at("edited_cells").get<double>(), 100.0) << c.what;
        } else {
            EXPECT_EQ(run.state.at("edited_cells").get<double>(), static_cast<double>(c.edited)) << c.what;
        }
    }
}

// E at frame 5, then a stroke with the left button along row 18 of level 0 (open air, y 432..456)
// from column 4 to column 12: nine cells, jumps of the pointer filled in.
const std::string kOpen = "5 key-down 69\n6 key-up 69\n";
const std::string kStroke =
    "10 mouse-move 108 444\n11 mouse-down 1\n12 mouse-move 156 444\n13 mouse-move 204 444\n"
    "14 mouse-move 300 444\n15 mouse-up 1\n";

TEST(EditorEndToEnd, PaintEraseFillAndUndoAsTheStateTellsThem) {
    const std::vector<EditorEnd> cases = {
        {"never opened", "", false, "foreground", 0},
        {"opened and closed", kOpen + "40 key-down 69\n41 key-up 69\n", false, "foreground", 0},
        {"a stroke", kOpen + kStroke, true, "foreground", 9},
        {"a stroke, then one cell erased with a right click",
         kOpen + kStroke + "20 mouse-move 156 444\n21 mouse-down 2\n22 mouse-up 2\n",
         true,
         "foreground",
         8},
        {"a stroke undone",
         kOpen + kStroke + "20 key-down 17\n21 key-down 90\n22 key-up 90\n23 key-up 17\n",
         true,
         "foreground",
         0},
        {"undone and redone with Ctrl+Shift+Z",
         kOpen + kStroke +
             "20 key-down 17\n21 key-down 90\n22 key-up 90\n23 key-down 16\n24 key-down 90\n25 key-up 90\n26 key-up "
             "16\n"
             "27 key-up 17\n",
         true,
         "foreground",
         9},
        {"Shift+drag: a rectangle of 3 x 2 cells",
         kOpen + "10 mouse-move 108 444\n11 key-down 16\n12 mouse-down 1\n13 mouse-move 156 468\n14 mouse-up 1\n15 "
                 "key-up 16\n",
         true,
         "foreground",
         6},
        {"Tab twice: the background",
         kOpen + "10 key-down 9\n11 key-up 9\n12 key-down 9\n13 key-up 9\n",
         true,
         "background",
         0},
        {"a press and release within one frame (a tap)",
         kOpen + "10 mouse-move 108 444\n10 mouse-down 1\n10 mouse-up 1\n",
         true,
         "foreground",
         1},
        {"a tap, then a right tap on the same cell",
         kOpen + "10 mouse-move 108 444\n10 mouse-down 1\n10 mouse-up 1\n12 mouse-down 2\n12 mouse-up 2\n",
         true,
         "foreground",
         0},
        {"rain before the editor opens paints nothing",
         "1 mouse-move 108 444\n1 mouse-down 1\n2 mouse-up 1\n" + kOpen,
         true,
         "foreground",
         0},
        {"a stroke undone by a Ctrl+Z pressed and let go within one frame",
         kOpen + kStroke + "20 key-down 17\n20 key-down 90\n20 key-up 90\n20 key-up 17\n",
         true,
         "foreground",
         0},
        {"Z alone after Ctrl was let go undoes nothing",
         kOpen + kStroke + "20 key-down 17\n20 key-up 17\n20 key-down 90\n21 key-up 90\n",
         true,
         "foreground",
         9},
        {"F in the open air fills it",
         kOpen + "10 mouse-move 108 444\n11 key-down 70\n12 key-up 70\n",
         true,
         "foreground",
         -1},
        {"a fill undone",
         kOpen + "10 mouse-move 108 444\n11 key-down 70\n12 key-up 70\n13 key-down 17\n14 key-down 90\n15 key-up "
                 "90\n16 key-up 17\n",
         true,
         "foreground",
         0},
    };
    ExpectEditorEnds(cases, 50);
}

// Balls rained before the editor opens land on the ledge painted under them as they fall (level 0's
// collision is its bound codes, so the ledge is solid once its bounds are painted).
TEST(EditorEndToEnd, ARecordedEditingRunReplaysExactly) {
    TempDir dir;
    const std::string script =
        "0 mouse-move 200 300\n0 mouse-down 1\n3 mouse-up 1\n" + kOpen + kStroke +
        "20 key-down 9\n21 key-up 9\n22 mouse-move 108 444\n23 mouse-down 1\n24 mouse-move 300 444\n"
        "25 mouse-up 1\n30 mouse-move 108 444\n31 mouse-down 2\n32 mouse-up 2\n";
    const HeadlessRun first = RunScript(dir, script, 120, {"--record", dir.File("recorded.txt")});
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    test::WriteTextFile(dir.File("first.json"), first.result.out);
    const std::string recorded = test::ReadTextFile(dir.File("recorded.txt"));
    const HeadlessRun replay = RunScript(dir, recorded, 120);
    ASSERT_EQ(replay.result.exitCode, 0) << replay.result.err;
    EXPECT_EQ(replay.result.out, first.result.out);
    // The nine cells of the ledge: each counts once, for its tile and its bound code together.
    EXPECT_EQ(first.state.at("edited_cells").get<double>(), 9.0);
    EXPECT_EQ(first.state.at("edit_layer").get<std::string>(), "bounds");
    // The balls stand on the ledge (its top at y 432, a ball's radius 15), not on the floor below.
    const Json& balls = first.state.at("ball_positions");
    ASSERT_GE(balls.size(), 3u);
    double lowest = 0.0;
    for (size_t i = 0; i < balls.size(); ++i) lowest = std::max(lowest, balls.at(i).at(1).get<double>());
    EXPECT_NEAR(lowest, 432.0 - 15.0, 2.0);
}

// Ctrl+S writes the edited map over the file it came from; that file, played again, already holds
// every painted cell: the same stroke painted on it changes nothing.
TEST(EditorEndToEnd, ASavedMapHoldsWhatWasPaintedWhenLoadedAgain) {
    TempDir dir;
    const test::RunResult exported = test::RunQuorvale({"--export-level", "cavern", dir.Path().string()}, 300);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string map = dir.File("cavern.tmj");
    const std::string before = test::ReadTextFile(map);
    const std::string save = "20 key-down 17\n21 key-down 83\n22 key-up 83\n23 key-up 17\n";
    const HeadlessRun edited = RunScript(dir, kOpen + kStroke + save, 30, {"--level", map});
    ASSERT_EQ(edited.result.exitCode, 0) << edited.result.err;
    const double painted = edited.state.at("edited_cells").get<double>();
    EXPECT_GT(painted, 0.0);
    EXPECT_NE(test::ReadTextFile(map), before) << "the map file was saved over";

    const HeadlessRun again = RunScript(dir, kOpen + kStroke, 30, {"--level", map});
    ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
    EXPECT_EQ(again.state.at("edited_cells").get<double>(), 0.0);
    EXPECT_EQ(again.state.at("level").get<std::string>(), map);
}

// A key pressed at `frame` and let go the frame after; with Ctrl (17) held around it.
std::string Press(int frame, int key) {
    return std::to_string(frame) + " key-down " + std::to_string(key) + "\n" + std::to_string(frame + 1) + " key-up " +
           std::to_string(key) + "\n";
}
std::string CtrlPress(int frame, int key) {
    return std::to_string(frame) + " key-down 17\n" + Press(frame + 1, key) + std::to_string(frame + 3) +
           " key-up 17\n";
}

// Where the rain ends on level 0 after an edit made with the foreground alone: a painted tile
// brings the bound code it stands on in the level (bricks are solid on every side, tile 7 is
// scenery), so the ledge painted under the rain holds it or not; B paints the tiles alone; erased
// ground lets the balls down into the hole; a click on the palette chooses a tile and paints nothing
// behind it.
TEST(EditorEndToEnd, PaintedTilesAreAsSolidAsTheLevelMakesThem) {
    const std::string close = Press(20, 69);
    // Under the player's tentacle, which lies across y 320 at the start.
    const std::string rain = "25 mouse-move 200 400\n25 mouse-down 1\n28 mouse-up 1\n";
    // Level 0's foreground palette: 19 tiles and 2 animated ones in two columns of 28-pixel boxes,
    // the panel at the right edge and centred (its first box at 962, 230).
    auto paletteEntry = [](int index, int frame) {
        const int x = 976 + 28 * (index % 2), y = 244 + 28 * (index / 2);
        return std::to_string(frame) + " mouse-move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
               std::to_string(frame + 1) + " mouse-down 1\n" + std::to_string(frame + 2) + " mouse-up 1\n";
    };
    // The ground's top is at y 552 there (row 23); a 3 x 4 hole in it, erased as a rectangle.
    const std::string hole =
        "10 mouse-move 180 564\n11 key-down 16\n12 mouse-down 2\n13 mouse-move 228 636\n14 mouse-up 2\n15 key-up 16\n";
    struct Case {
        const char* what;
        std::string script;
        double lowestAbove, lowestBelow;  // where the lowest ball ends: between the two
        int64_t edited;
    };
    const double ledgeRest = 432.0 - 15.0, groundRest = 552.0 - 15.0;
    const std::vector<Case> cases = {
        {"a ledge of bricks", kOpen + kStroke + close + rain, ledgeRest - 2, ledgeRest + 2, 9},
        {"a ledge of tile 7", kOpen + paletteEntry(6, 7) + kStroke + close + rain, groundRest - 2, groundRest + 2, 9},
        {"a ledge of bricks with B", kOpen + Press(8, 66) + kStroke + close + rain, groundRest - 2, groundRest + 2, 9},
        {"a hole in the ground",
         kOpen + hole + close + rain,
         groundRest + 24,
         std::numeric_limits<double>::infinity(),
         12},
        {"a click on the palette", kOpen + paletteEntry(6, 7) + close + rain, groundRest - 2, groundRest + 2, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const HeadlessRun run = RunScript(dir, c.script, 150);
        ASSERT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.state.at("edited_cells").get<int64_t>(), c.edited) << c.what;
        // Balls that fall through the bottom of the level (they pass its border) are gone: as low
        // as can be.
        const Json& balls = run.state.at("ball_positions");
        double lowest = balls.size() == 0 ? std::numeric_limits<double>::infinity() : 0.0;
        for (size_t i = 0; i < balls.size(); ++i) lowest = std::max(lowest, balls.at(i).at(1).get<double>());
        EXPECT_GT(lowest, c.lowestAbove) << c.what;
        EXPECT_LE(lowest, c.lowestBelow) << c.what;
    }
}

// With unsaved edits, R, L, Ctrl+N and Esc ask first and act on a second press within two seconds
// (120 frames); a press after that asks again. Saved, or with nothing edited, they act at once.
TEST(EditorEndToEnd, UnsavedEditsAreNotThrownAwayByOnePress) {
    const std::string edit = kOpen + "10 mouse-move 108 444\n10 mouse-down 1\n10 mouse-up 1\n";
    struct Case {
        const char* what;
        std::string script;
        int64_t frame;   // the frame the run ended on
        int64_t edited;  // -1: more than 100 (a new empty map)
        const char* level;
    };
    const int frames = 300;
    const std::vector<Case> cases = {
        {"Esc once", edit + Press(20, 27), frames, 1, "level0"},
        {"Esc twice", edit + Press(20, 27) + Press(30, 27), 30, 1, "level0"},
        {"Esc, then Esc three seconds later", edit + Press(20, 27) + Press(200, 27), frames, 1, "level0"},
        {"Esc with nothing edited", kOpen + Press(20, 27), 20, 0, "level0"},
        {"R once", edit + Press(20, 82), frames, 1, "level0"},
        {"R twice: restarted", edit + Press(20, 82) + Press(30, 82), frames, 0, "level0"},
        {"R, then Esc: each asks for itself", edit + Press(20, 82) + Press(30, 27), frames, 1, "level0"},
        {"L once", edit + Press(20, 76), frames, 1, "level0"},
        {"L twice: the next level", edit + Press(20, 76) + Press(30, 76), frames, 0, "cavern"},
        {"Ctrl+N once", edit + CtrlPress(20, 78), frames, 1, "level0"},
        {"Ctrl+N twice: a new map", edit + CtrlPress(20, 78) + CtrlPress(30, 78), frames, -1, "level0"},
        {"saved, then R", edit + CtrlPress(20, 83) + Press(30, 82), frames, 0, "level0"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const HeadlessRun run = RunScript(dir, c.script, frames);
        ASSERT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.state.at("frame").get<int64_t>(), c.frame) << c.what;
        if (c.edited < 0) {
            EXPECT_GT(run.state.at("edited_cells").get<int64_t>(), 100) << c.what;
        } else {
            EXPECT_EQ(run.state.at("edited_cells").get<int64_t>(), c.edited) << c.what;
        }
        EXPECT_EQ(run.state.at("level").get<std::string>(), c.level) << c.what;
    }
}

// The world's part of a state: the camera, the bodies and where they are.
std::string WorldOf(const Json& state) {
    std::string out;
    for (const char* key : {"scroll",
                            "background_scroll",
                            "balls",
                            "squids",
                            "tentacles",
                            "segments",
                            "ball_positions",
                            "squid_positions",
                            "segment_positions",
                            "player"}) {
        out += std::string(key) + "=" + state.at(key).dump() + "\n";
    }
    return out;
}

// The states --state-every wrote, one a line, by frame.
std::map<int64_t, Json> StatesByFrame(const std::string& lines) {
    std::map<int64_t, Json> states;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        std::string error;
        Json state = test::ParseJson(lines.substr(at, end - at), error);
        EXPECT_EQ(error, "");
        const int64_t frame = state.at("frame").get<int64_t>();
        states[frame] = std::move(state);
        at = end + 1;
    }
    return states;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The debug view's shapes on (F2) and the world unpaused at frame 60; a screenshot (F12) of frame
// 122, once the save's note and the reloaded map's name (two seconds from the start) have gone,
// then balls rained over the painted block (cells 20..22 of rows 12 and 13).
constexpr int kRainFrom = 124;
const std::string kPlayOn = Press(58, 113) + Press(60, 80) + Press(121, 123) + "124 mouse-move 516 150\n" +
                            "124 mouse-down 1\n128 mouse-up 1\n";

// Paused from the first frame, the editor paints a stroke in the foreground, fills the open air
// around the pointer there and undoes the fill, then paints the bounds (level 0's collision): a
// ledge along row 18 with one cell erased from it and a 3 x 2 block. B first: the foreground is
// painted alone and the bounds by hand (a fill that brought its codes would take the player's squid
// out). Ctrl+S saves; the editor closes. The same pause, rain and frames on the saved map are the
// reload.
const std::string kEditAndSave =
    Press(0, 80) + Press(2, 69) + Press(4, 66) + kStroke + "16 mouse-move 700 200\n" + Press(17, 70) +
    CtrlPress(19, 90) + Press(24, 9) +
    "26 mouse-move 108 444\n27 mouse-down 1\n28 mouse-move 300 444\n29 mouse-up 1\n" +  // the ledge
    "31 mouse-move 156 444\n32 mouse-down 2\n33 mouse-up 2\n" +                         // a gap in it
    "35 mouse-move 492 300\n36 key-down 16\n37 mouse-down 1\n38 mouse-move 540 324\n39 mouse-up 1\n40 key-up 16\n" +
    CtrlPress(50, 83) + Press(56, 69) + kPlayOn;
constexpr int kFrames = 200;

struct EditedRun {
    test::RunResult result;
    std::map<int64_t, Json> states;
    Picture screenshot;
};

EditedRun RunIn(const TempDir& dir, const std::string& script, std::vector<std::string> extra) {
    test::WriteTextFile(dir.File("input.txt"), script);
    std::vector<std::string> args = {"--headless",
                                     "--frames",
                                     std::to_string(kFrames),
                                     "--input",
                                     "input.txt",
                                     "--state",
                                     "states.jsonl",
                                     "--state-every",
                                     "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    EditedRun run{test::RunQuorvaleIn(dir.Path().string(), args, 600), {}, {}};
    if (run.result.exitCode != 0) return run;
    run.states = StatesByFrame(test::ReadTextFile(dir.File("states.jsonl")));
    // F12's picture, quorvale-YYYYMMDD-HHMMSS-mmm.png, taken out of the folder (a saved map's
    // pictures, quorvale-level-..., stay).
    for (const std::string& name : FilesIn(dir.Path())) {
        if (name.rfind("quorvale-", 0) != 0 || name.rfind("quorvale-level-", 0) == 0 || !name.ends_with(".png"))
            continue;
        run.screenshot = test::ReadPngFile(dir.File(name));
        std::filesystem::remove(dir.File(name));
    }
    return run;
}

// The number of pixels in which two pictures of the same size differ.
int64_t DifferingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int64_t differ = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) differ += test::PixelAt(a, x, y) != test::PixelAt(b, x, y);
    }
    return differ;
}

// The whole chain in the real program, for a built-in level (saved under a stamped name in the
// current folder) and for a map loaded from a file (saved over it): paint, erase, fill, undo,
// save, then the saved map played again gives the world the edited one went on to be, body for
// body and pixel for pixel.
TEST(EditorEndToEnd, PaintEraseFillUndoSaveAndReloadGiveTheSameWorld) {
    for (const bool builtIn : {true, false}) {
        SCOPED_TRACE(builtIn ? "a built-in level" : "a map loaded from a file");
        TempDir dir;
        std::vector<std::string> level;
        std::string mapFile;
        if (!builtIn) {
            const test::RunResult exported = test::RunQuorvale({"--export-level", "level0", dir.Path().string()}, 300);
            ASSERT_EQ(exported.exitCode, 0) << exported.err;
            mapFile = "level0.tmj";
            level = {"--level", mapFile};
        }
        const std::vector<std::string> before = FilesIn(dir.Path());
        const std::string exportedMap = builtIn ? "" : test::ReadTextFile(dir.File(mapFile));
        const EditedRun edited = RunIn(dir, kEditAndSave, level);
        ASSERT_EQ(edited.result.exitCode, 0) << edited.result.err;
        const Json& last = edited.states.at(kFrames);
        EXPECT_EQ(last.at("editing").get<bool>(), false);
        // The ledge's nine cells (tile and bound code, or tile alone where the gap is) and the
        // block's six: the fill was undone.
        EXPECT_EQ(last.at("edited_cells").get<int64_t>(), 9 + 6) << "the fill was undone";

        if (builtIn) {
            std::vector<std::string> saved;
            for (const std::string& name : FilesIn(dir.Path())) {
                if (name.rfind("quorvale-level-", 0) == 0 && name.size() == 34 && name.ends_with(".tmj")) {
                    saved.push_back(name);
                }
            }
            ASSERT_EQ(saved.size(), 1u) << "one stamped map in the current folder";
            mapFile = saved[0];
            // Its tile sets and pictures are named after it: nothing else was written.
            const std::string stem = mapFile.substr(0, mapFile.size() - 4) + "-";
            for (const std::string& name : FilesIn(dir.Path())) {
                const bool written = name.ends_with(".tsj") || name.ends_with(".png");
                EXPECT_TRUE(!written || name.rfind(stem, 0) == 0) << name;
            }
        } else {
            EXPECT_NE(test::ReadTextFile(dir.File(mapFile)), exportedMap) << "saved over the map it came from";
            auto maps = [](const std::vector<std::string>& names) {
                std::vector<std::string> kept;
                for (const std::string& name : names) {
                    if (name.ends_with(".tmj") || name.ends_with(".tsj")) kept.push_back(name);
                }
                return kept;
            };
            EXPECT_EQ(maps(FilesIn(dir.Path())), maps(before)) << "the map and its tile sets saved over, no new map";
        }

        const EditedRun reloaded = RunIn(dir, Press(0, 80) + kPlayOn, {"--level", mapFile});
        ASSERT_EQ(reloaded.result.exitCode, 0) << reloaded.result.err;
        EXPECT_EQ(reloaded.states.at(kFrames).at("edited_cells").get<int64_t>(), 0);
        // Paused until frame 60 both: the same world in every frame up to the rain, and the same
        // picture of the static shapes the debug view draws. Once bodies touch, the two may part by
        // rounding: the edited space has numbered its shapes further (each segment the edits put in
        // took a number), and the space's index orders pairs, hence contacts, by those numbers.
        for (int64_t frame = 1; frame <= kRainFrom; ++frame) {
            ASSERT_EQ(WorldOf(reloaded.states.at(frame)), WorldOf(edited.states.at(frame))) << "frame " << frame;
        }
        ASSERT_GT(edited.screenshot.width, 0);
        EXPECT_EQ(DifferingPixels(edited.screenshot, reloaded.screenshot), 0);
        const Json& balls = reloaded.states.at(kFrames).at("ball_positions");
        const Json& editedBalls = edited.states.at(kFrames).at("ball_positions");
        ASSERT_EQ(balls.size(), editedBalls.size());
        ASSERT_GE(balls.size(), 3u);
        int64_t onTheBlock = 0;  // its top at y 288, a ball's radius 15
        for (size_t i = 0; i < balls.size(); ++i) {
            EXPECT_NEAR(balls.at(i).at(0).get<double>(), editedBalls.at(i).at(0).get<double>(), 0.05) << "ball " << i;
            EXPECT_NEAR(balls.at(i).at(1).get<double>(), editedBalls.at(i).at(1).get<double>(), 0.05) << "ball " << i;
            onTheBlock += std::abs(balls.at(i).at(1).get<double>() - (288.0 - 15.0)) < 1.0;
        }
        EXPECT_EQ(onTheBlock, 1) << balls.dump();
    }
}

// Pixels of the note line at the bottom in the colour of a refusal (a save that failed), or of a
// plain note (a save that went through).
int64_t NotePixels(const Picture& p, bool error) {
    int64_t n = 0;
    for (int y = 740; y < 762; ++y) {
        for (int x = 8; x < 500; ++x) {
            const auto c = test::PixelAt(p, x, y);
            n += error ? (c[0] > 230 && c[1] > 90 && c[1] < 130 && c[2] < 110)
                       : (c[0] > 120 && c[0] < 160 && c[1] > 240 && c[2] > 140 && c[2] < 180);
        }
    }
    return n;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesIn(dir)) files[name] = test::ReadTextFile((dir / name).string());
    return files;
}

// The same stroke as kStroke, in the bounds layer (Tab from the foreground), and a second one along
// row 16 (y 384..408), each followed by Ctrl+S.
const std::string kBoundsStroke = Press(7, 9) + kStroke;
const std::string kSecondStroke = "26 mouse-move 108 396\n27 mouse-down 1\n28 mouse-move 300 396\n29 mouse-up 1\n";

// A save that cannot be written changes no file and says so on the note line, in the colour of a
// refusal: a built-in level saved from a folder nothing can be written in (/proc, even for root),
// a map whose save meets a folder, or an unrelated file, where a tile set it did not have goes (the
// bounds painted on a map without them), and (not as root, who may write anything) a map in a
// read-only folder.
TEST(EditorEndToEnd, AnUnwritableSaveKeepsEveryFileAndSaysSo) {
    enum class InTheWay { Nothing, Folder, File };
    struct Case {
        const char* what;
        const char* level;  // exported into the folder and loaded; none: the built-in level 0
        std::string script;
        InTheWay inTheWay;
        bool readOnly;
    };
    const std::string save = CtrlPress(20, 83);
    std::vector<Case> cases = {
        {"a built-in level from /proc", nullptr, kOpen + kStroke + save, InTheWay::Nothing, false},
        {"a map with a folder where its new bounds picture goes",
         "shapes",
         kOpen + kBoundsStroke + save,
         InTheWay::Folder,
         false},
        {"a map with an unrelated file where its new bounds picture goes",
         "shapes",
         kOpen + kBoundsStroke + save,
         InTheWay::File,
         false}};
    if (geteuid() != 0)
        cases.push_back({"a map in a read-only folder", "level0", kOpen + kStroke + save, InTheWay::Nothing, true});
    for (const Case& c : cases) {
        TempDir dir, work;
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         "26",
                                         "--input",
                                         work.File("input.txt"),
                                         "--state",
                                         "-",
                                         "--screenshot",
                                         work.File("shot.png")};
        if (c.level) {
            const test::RunResult exported = test::RunQuorvale({"--export-level", c.level, dir.Path().string()}, 300);
            ASSERT_EQ(exported.exitCode, 0) << exported.err;
            args.insert(args.end(), {"--level", dir.File(std::string(c.level) + ".tmj")});
        }
        // The bound-code tile set the save adds is named after the map.
        const std::string boundsPicture = dir.File(std::string(c.level ? c.level : "") + "-bounds.png");
        if (c.inTheWay == InTheWay::Folder) std::filesystem::create_directory(boundsPicture);
        if (c.inTheWay == InTheWay::File) test::WriteTextFile(boundsPicture, "someone else's picture");
        const std::map<std::string, std::string> before = Contents(dir.Path());
        test::WriteTextFile(work.File("input.txt"), c.script);
        if (c.readOnly)
            std::filesystem::permissions(
                dir.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        const test::RunResult run = test::RunQuorvaleIn(c.level ? work.Path().string() : "/proc", args, 300);
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        std::string error;
        const Json state = test::ParseJson(run.out, error);
        EXPECT_EQ(state.at("edited_cells").get<int64_t>(), 9) << c.what << ": the edit stays, unsaved";
        EXPECT_EQ(Contents(dir.Path()), before) << c.what;
        const Picture shot = test::ReadPngFile(work.File("shot.png"));
        EXPECT_GT(NotePixels(shot, true), 100) << c.what;
        EXPECT_EQ(NotePixels(shot, false), 0) << c.what;
        EXPECT_EQ(FilesIn(work.Path()), (std::vector<std::string>{"input.txt", "shot.png"})) << c.what;
    }
}

// Ctrl+S over a loaded map writes the map and only its own files: its tile sets and pictures keep
// the names the map gave them (an unchanged picture is not written again), a tile set it did not
// have (the bounds painted on a map without them) is named after the map, and files of names a
// save might have chosen (a tile set's name with .png, bounds.tsj) that the map does not name are
// left byte for byte. Saved twice, the map plays again holding both strokes.
TEST(EditorEndToEnd, ASaveOverALoadedMapWritesOnlyItsOwnFiles) {
    struct Case {
        const char* level;
        std::string stroke;  // the first stroke; then kSecondStroke
        int64_t edited;      // cells the two change (level 0 shows the painted tile in one of row 16)
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"level0", kStroke, 9 + 8, {}},
        // The bounds stroke draws a floor's top over the squid's start, which by the game's rule
        // makes the start rock: a map saved so would be refused, so S moves the start aside first
        // (the camera stays where it was, and the second run's strokes land on the same cells).
        {"shapes",
         kBoundsStroke + "16 mouse-move 520 480\n" + Press(17, 83),
         9 + 9,
         {"shapes-bounds.png", "shapes-bounds.tsj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TempDir dir;
        const test::RunResult exported = test::RunQuorvale({"--export-level", c.level, dir.Path().string()}, 300);
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const std::string map = std::string(c.level) + ".tmj";
        std::vector<std::string> unrelated;
        std::vector<std::string> candidates = {"bounds.png", "bounds.tsj"};
        for (const std::string& name : FilesIn(dir.Path())) {
            if (name.ends_with(".tsj")) candidates.push_back(name.substr(0, name.size() - 4) + ".png");
        }
        for (const std::string& name : candidates) {
            if (std::filesystem::exists(dir.File(name))) continue;
            test::WriteTextFile(dir.File(name), "not the map's: " + name);
            unrelated.push_back(name);
        }
        ASSERT_FALSE(unrelated.empty());
        const std::map<std::string, std::string> before = Contents(dir.Path());

        const std::string script = kOpen + c.stroke + CtrlPress(20, 83) + kSecondStroke + CtrlPress(32, 83);
        const HeadlessRun edited = RunScript(dir, script, 40, {"--level", dir.File(map)});
        ASSERT_EQ(edited.result.exitCode, 0) << edited.result.err;
        EXPECT_EQ(edited.state.at("edited_cells").get<int64_t>(), c.edited);
        std::filesystem::remove(dir.File("input.txt"));

        std::map<std::string, std::string> after = Contents(dir.Path());
        std::vector<std::string> expected = c.added;
        for (const auto& [name, bytes] : before) expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(dir.Path()), expected) << "no other file";
        EXPECT_NE(after[map], before.at(map)) << "the map was saved over";
        for (const auto& [name, bytes] : before) {
            // The map's own tile sets may be written again; nothing else the map had.
            const bool unrelatedName = std::count(unrelated.begin(), unrelated.end(), name) > 0;
            if (name != map && (!name.ends_with(".tsj") || unrelatedName)) {
                EXPECT_EQ(after[name], bytes) << name << " was written";
            }
        }

        const HeadlessRun again = RunScript(dir, kOpen + c.stroke + kSecondStroke, 40, {"--level", dir.File(map)});
        ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
        EXPECT_EQ(again.state.at("edited_cells").get<int64_t>(), 0) << "the saved map holds both strokes";
    }
}

// Every built-in level, a map level too (its tile sets have names of their own, terrain.tsj), is
// saved as a stamped map whose tile sets and pictures are all named after it, so that one save
// can never meet another's files; the saved map plays again.
TEST(EditorEndToEnd, EveryBuiltInLevelSavesFilesNamedAfterItsMap) {
    for (const char* level : {"level0", "cavern", "shapes", "slopes"}) {
        SCOPED_TRACE(level);
        TempDir dir;
        const HeadlessRun saved = RunScript(dir, kOpen + CtrlPress(20, 83), 26, {"--level", level});
        ASSERT_EQ(saved.result.exitCode, 0) << saved.result.err;
        std::vector<std::string> maps, others;
        for (const std::string& name : FilesIn(dir.Path())) {
            if (name == "input.txt") continue;
            (name.rfind("quorvale-level-", 0) == 0 && name.size() == 34 && name.ends_with(".tmj") ? maps : others)
                .push_back(name);
        }
        ASSERT_EQ(maps.size(), 1u);
        const std::string stem = maps[0].substr(0, maps[0].size() - 4) + "-";
        EXPECT_FALSE(others.empty()) << "its tile sets and pictures";
        for (const std::string& name : others)
            EXPECT_EQ(name.rfind(stem, 0), 0u) << name << " is not named after " << maps[0];
        const test::RunResult again = test::RunQuorvaleIn(
            dir.Path().string(), {"--headless", "--frames", "2", "--level", maps[0], "--state", "-"}, 300);
        EXPECT_EQ(again.exitCode, 0) << again.err;
    }
}

// A built-in level saved again and again into one folder (twice in one second, and by a second
// run) leaves every save as it was: each map's tile sets and pictures are named after it, none is
// replaced, and each map plays again holding what was painted before it was saved.
TEST(EditorEndToEnd, ABuiltInLevelSavedAgainLeavesEveryEarlierSave) {
    TempDir dir;
    auto stamped = [&dir] {
        std::vector<std::string> maps;
        for (const std::string& name : FilesIn(dir.Path())) {
            if (name.rfind("quorvale-level-", 0) == 0 && name.ends_with(".tmj")) maps.push_back(name);
        }
        return maps;
    };
    const HeadlessRun first = RunScript(dir, kOpen + kStroke + CtrlPress(20, 83), 26);
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    ASSERT_EQ(stamped().size(), 1u);
    const std::string firstMap = stamped()[0];
    const std::map<std::string, std::string> firstSave = Contents(dir.Path());

    // Saved, painted on and saved again at once: the second save takes the next name.
    const HeadlessRun second =
        RunScript(dir, kOpen + kStroke + CtrlPress(20, 83) + kSecondStroke + CtrlPress(32, 83), 40);
    ASSERT_EQ(second.result.exitCode, 0) << second.result.err;
    const std::vector<std::string> maps = stamped();
    ASSERT_EQ(maps.size(), 3u) << "three maps";
    const int64_t secondStroke = second.state.at("edited_cells").get<int64_t>() - 9;
    EXPECT_GT(secondStroke, 0);
    for (const auto& [name, bytes] : firstSave) {
        if (name != "input.txt") {
            EXPECT_EQ(test::ReadTextFile(dir.File(name)), bytes) << name << " was replaced";
        }
    }
    for (const std::string& name : FilesIn(dir.Path())) {
        const bool ofAMap = std::any_of(maps.begin(), maps.end(), [&](const std::string& m) {
            return name == m || name.rfind(m.substr(0, m.size() - 4) + "-", 0) == 0;
        });
        EXPECT_TRUE(ofAMap || name == "input.txt") << name << " is named after no map";
    }
    // The first run's map holds its stroke; of the second run's, one holds the first stroke and
    // one both.
    std::vector<int64_t> left;
    for (const std::string& map : maps) {
        const std::string strokes = map == firstMap ? kStroke : kStroke + kSecondStroke;
        const HeadlessRun again = RunScript(dir, kOpen + strokes, 40, {"--level", dir.File(map)});
        ASSERT_EQ(again.result.exitCode, 0) << map << ": " << again.result.err;
        if (map == firstMap) {
            EXPECT_EQ(again.state.at("edited_cells").get<int64_t>(), 0) << map;
        } else {
            left.push_back(again.state.at("edited_cells").get<int64_t>());
        }
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int64_t>{0, secondStroke}));
}

// Tab or E in the middle of a drag: a stroke keeps the cells it painted before as one undo step, a
// rectangle (painted only when let go) is dropped whole, and the button held on paints nothing
// more, in the new layer or in a reopened editor, until it is pressed anew. The rectangle used to
// be painted on release in the layer Tab moved to, from a corner taken on the old layer's grid,
// and a stroke went on painting in the new layer.
TEST(EditorEndToEnd, TabOrEInTheMiddleOfADragLeaveNoHalfEdit) {
    // Cells 4..6 of row 18 are painted before the key; the pointer goes on to cell 12. A click
    // before paints cell 4 of row 16: the undo step an undo after a dropped rectangle takes back.
    const std::string click = "7 mouse-move 108 396\n7 mouse-down 1\n8 mouse-up 1\n";
    const std::string strokeTo6 = "10 mouse-move 108 444\n11 mouse-down 1\n12 mouse-move 156 444\n";
    const std::string rectangleTo6 = "10 mouse-move 108 444\n11 key-down 16\n12 mouse-down 1\n13 mouse-move 156 468\n";
    const std::string goOn = "19 mouse-move 300 444\n20 mouse-move 300 468\n21 mouse-up 1\n22 key-up 16\n";
    const std::string reopen = Press(16, 69);  // E again while the button is still held
    const std::string undo = CtrlPress(30, 90);
    const std::vector<EditorEnd> cases = {
        {"a stroke, Tab", kOpen + strokeTo6 + Press(14, 9) + goOn, true, "bounds", 3},
        {"a stroke, Tab, undo", kOpen + strokeTo6 + Press(14, 9) + goOn + undo, true, "bounds", 0},
        {"a stroke, E", kOpen + strokeTo6 + Press(14, 69) + goOn, false, "foreground", 3},
        {"a stroke, E, E", kOpen + strokeTo6 + Press(14, 69) + reopen + goOn, true, "foreground", 3},
        {"a stroke, E, E, undo", kOpen + strokeTo6 + Press(14, 69) + reopen + goOn + undo, true, "foreground", 0},
        {"a click, a rectangle, Tab", kOpen + click + rectangleTo6 + Press(14, 9) + goOn, true, "bounds", 1},
        {"a click, a rectangle, Tab, undo",
         kOpen + click + rectangleTo6 + Press(14, 9) + goOn + undo,
         true,
         "bounds",
         0},
        {"a click, a rectangle, E, E",
         kOpen + click + rectangleTo6 + Press(14, 69) + reopen + goOn,
         true,
         "foreground",
         1},
        {"a click, a rectangle, E, E, undo",
         kOpen + click + rectangleTo6 + Press(14, 69) + reopen + goOn + undo,
         true,
         "foreground",
         0},
    };
    ExpectEditorEnds(cases, 40);
}

}  // namespace
}  // namespace quorvale
