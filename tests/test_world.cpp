// The world program (world/, built by cmake/world.cmake) states the same world as the game: the
// same state JSON, byte for byte, as `quorvale --headless` from the same input, its simulated
// window included (a resized or full-screen window maps the pointer elsewhere), and the same mixed
// sound; and it refuses what needs pixels. The ARM64 build of it is compared by the cross label.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

test::RunResult RunWorld(const std::vector<std::string>& args) { return test::RunProgram(QUORVALE_WORLD_BINARY, args); }

std::string SourceFile(const std::string& relative) { return std::string(QUORVALE_SOURCE_DIR) + "/" + relative; }

// A state with the renderer it names left out: the world program draws nothing (its renderer is
// ""), where the game names the one that drew.
std::string WithoutRenderer(const std::string& states) {
    return std::regex_replace(states, std::regex(R"("renderer": "[a-z]*")"), R"("renderer": "")");
}

// The same arguments to both programs (the game's headless): both succeed and state the same.
void ExpectSameStates(const std::vector<std::string>& args) {
    std::vector<std::string> headless = {"--headless"};
    headless.insert(headless.end(), args.begin(), args.end());
    const test::RunResult game = test::RunQuorvale(headless);
    const test::RunResult world = RunWorld(args);
    ASSERT_EQ(game.exitCode, 0) << game.err;
    ASSERT_EQ(world.exitCode, 0) << world.err;
    ASSERT_GT(game.out.size(), 100u) << "no state written";
    EXPECT_EQ(world.out, WithoutRenderer(game.out));
}

TEST(WorldProgram, StatesTheUntouchedRunAsTheGameDoes) {
    ExpectSameStates({"--frames", "600", "--input", SourceFile("tests/data/untouched-600.txt"), "--state", "-"});
}

TEST(WorldProgram, StatesTheStormsFirstFramesAsTheGameDoesAtEveryStep) {
    ExpectSameStates({"--frames",
                      "1500",
                      "--input",
                      SourceFile("tests/data/storm-10000.txt"),
                      "--state-every",
                      "250",
                      "--state",
                      "-"});
}

// Rain placed by the pointer after the window is resized and put in full screen (F11) and back:
// the world program's simulated window must map the pointer as SDL's headless one does.
TEST(WorldProgram, MapsThePointerThroughItsSimulatedWindowAsTheGameDoes) {
    test::TempDir dir;
    test::WriteTextFile(dir.File("window.txt"),
                        "5 window-size 800 450\n"
                        "6 mouse-move 700 100\n6 mouse-down 1\n40 mouse-up 1\n"
                        "41 key-down 122\n42 key-up 122\n"
                        "43 mouse-move 1500 200\n43 mouse-down 1\n80 mouse-up 1\n"
                        "81 window-size 1000 1000\n"
                        "82 mouse-move 900 300\n82 mouse-down 1\n120 mouse-up 1\n"
                        "121 key-down 122\n122 key-up 122\n"
                        "123 mouse-move 790 60\n123 mouse-down 1\n160 mouse-up 1\n");
    ExpectSameStates({"--frames", "240", "--input", dir.File("window.txt"), "--state", "-"});
    // The pointer's places reached the world: rain fell (a state without balls would compare equal
    // whatever the window did).
    const test::RunResult world = RunWorld({"--frames", "240", "--input", dir.File("window.txt"), "--state", "-"});
    std::string error;
    const test::Json state = test::ParseJson(world.out, error);
    ASSERT_EQ(error, "");
    EXPECT_GT(state.at("balls").get<double>(), 16.0);
}

TEST(WorldProgram, MixesTheSameSoundOffline) {
    test::TempDir dir;
    const std::vector<std::string> run = {"--frames", "300", "--input", SourceFile("tests/data/untouched-600.txt")};
    std::vector<std::string> gameArgs = {"--headless"};
    gameArgs.insert(gameArgs.end(), run.begin(), run.end());
    gameArgs.insert(gameArgs.end(), {"--audio-out", dir.File("game.wav")});
    std::vector<std::string> worldArgs = run;
    worldArgs.insert(worldArgs.end(), {"--audio-out", dir.File("world.wav")});
    const test::RunResult game = test::RunQuorvale(gameArgs);
    const test::RunResult world = RunWorld(worldArgs);
    ASSERT_EQ(game.exitCode, 0) << game.err;
    ASSERT_EQ(world.exitCode, 0) << world.err;
    const std::string gameWav = test::ReadTextFile(dir.File("game.wav"));
    ASSERT_EQ(gameWav.size(), 44u + 300u * 800u * 4u) << "five seconds of 16-bit stereo at 48 kHz";
    EXPECT_NE(gameWav.find_first_not_of('\0', 44), std::string::npos) << "the run is heard";
    EXPECT_TRUE(test::ReadTextFile(dir.File("world.wav")) == gameWav) << "the mixed sound differs";
}

TEST(WorldProgram, RefusesPicturesInOneLine) {
    for (const char* option : {"--screenshot", "--window-shot"}) {
        const test::RunResult run = RunWorld({"--frames", "2", option, "/tmp/never-written.png"});
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quorvale-world: " + std::string(option) + " needs pixels")) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST(WorldProgram, ReportsBadOptionsAsTheGameDoes) {
    const test::RunResult run = RunWorld({"--frames", "x", "--state", "-"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--frames needs a whole number"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quorvale
