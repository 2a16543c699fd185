// The editor in the real binary, headless, driven by input scripts: painting, erasing, filling,
// undo and redo as the state JSON tells them, a recorded editing run replayed exactly, and what
// the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

struct HeadlessRun {
    test::RunResult result;
    Json state;
};

HeadlessRun RunScript(const TempDir& dir, const std::string& script, int frames, std::vector<std::string> extra = {}) {
    test::WriteTextFile(dir.File("input.txt"), script);
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--state",
                                     "-",          "--input",  dir.File("input.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    HeadlessRun run{test::RunQuorvale(args, 600), {}};
    std::string error;
    run.state = Json::Parse(run.result.out, error);
    EXPECT_EQ(error, "") << run.result.err;
    return run;
}

// E at frame 5, then a stroke with the left button along row 18 of level 0 (open air, y 432..456)
// from column 4 to column 12: nine cells, jumps of the pointer filled in.
const std::string kOpen = "5 key-down 69\n6 key-up 69\n";
const std::string kStroke =
    "10 mouse-move 108 444\n11 mouse-down 1\n12 mouse-move 156 444\n13 mouse-move 204 444\n"
    "14 mouse-move 300 444\n15 mouse-up 1\n";

TEST(EditorEndToEnd, PaintEraseFillAndUndoAsTheStateTellsThem) {
    struct Case {
        const char* what;
        std::string script;
        bool editing;
        const char* layer;
        int64_t edited;  // -1: more than 100
    };
    const std::vector<Case> cases = {
        {"never opened", "", false, "foreground", 0},
        {"opened and closed", kOpen + "40 key-down 69\n41 key-up 69\n", false, "foreground", 0},
        {"a stroke", kOpen + kStroke, true, "foreground", 9},
        {"a stroke, then one cell erased with a right click",
         kOpen + kStroke + "20 mouse-move 156 444\n21 mouse-down 2\n22 mouse-up 2\n", true, "foreground", 8},
        {"a stroke undone", kOpen + kStroke + "20 key-down 17\n21 key-down 90\n22 key-up 90\n23 key-up 17\n", true,
         "foreground", 0},
        {"undone and redone with Ctrl+Shift+Z",
         kOpen + kStroke +
             "20 key-down 17\n21 key-down 90\n22 key-up 90\n23 key-down 16\n24 key-down 90\n25 key-up 90\n26 key-up "
             "16\n"
             "27 key-up 17\n",
         true, "foreground", 9},
        {"Shift+drag: a rectangle of 3 x 2 cells",
         kOpen + "10 mouse-move 108 444\n11 key-down 16\n12 mouse-down 1\n13 mouse-move 156 468\n14 mouse-up 1\n15 "
                 "key-up 16\n",
         true, "foreground", 6},
        {"Tab twice: the background", kOpen + "10 key-down 9\n11 key-up 9\n12 key-down 9\n13 key-up 9\n", true,
         "background", 0},
        {"F in the open air fills it", kOpen + "10 mouse-move 108 444\n11 key-down 70\n12 key-up 70\n", true,
         "foreground", -1},
        {"a fill undone",
         kOpen + "10 mouse-move 108 444\n11 key-down 70\n12 key-up 70\n13 key-down 17\n14 key-down 90\n15 key-up "
                 "90\n16 key-up 17\n",
         true, "foreground", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const HeadlessRun run = RunScript(dir, c.script, 50);
        ASSERT_EQ(run.result.exitCode, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.state["editing"].asBool(), c.editing) << c.what;
        EXPECT_EQ(run.state["edit_layer"].asString(), c.layer) << c.what;
        if (c.edited < 0) {
            EXPECT_GT(run.state["edited_cells"].asNumber(), 100.0) << c.what;
        } else {
            EXPECT_EQ(run.state["edited_cells"].asNumber(), static_cast<double>(c.edited)) << c.what;
        }
    }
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
    EXPECT_EQ(first.state["edited_cells"].asNumber(), 9.0 + 9.0 - 1.0);
    EXPECT_EQ(first.state["edit_layer"].asString(), "bounds");
    // The balls stand on the ledge (its top at y 432, a ball's radius 15), not on the floor below.
    const Json& balls = first.state["ball_positions"];
    ASSERT_GE(balls.size(), 3u);
    double lowest = 0.0;
    for (size_t i = 0; i < balls.size(); ++i) lowest = std::max(lowest, balls[i][1].asNumber());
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
    const double painted = edited.state["edited_cells"].asNumber();
    EXPECT_GT(painted, 0.0);
    EXPECT_NE(test::ReadTextFile(map), before) << "the map file was saved over";

    const HeadlessRun again = RunScript(dir, kOpen + kStroke, 30, {"--level", map});
    ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
    EXPECT_EQ(again.state["edited_cells"].asNumber(), 0.0);
    EXPECT_EQ(again.state["level"].asString(), map);
}

}  // namespace
}  // namespace quorvale
