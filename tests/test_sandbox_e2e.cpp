// The sandbox in the real binary, headless: the untouched game is as it was, the keys and the
// middle button work through input scripts and --record, the debug view's pixels, F12's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

#include "app/game.hpp"
#include "app/grab.hpp"
#include "level/level.hpp"
#include "platform/recorder.hpp"
#include "support/game_access.hpp"
#include "support/test_support.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";

using test::HeadlessRun;
using test::RunHeadless;

bool SamePixels(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// A run of 600 frames with rain, squids and steering and none of the sandbox's keys ends in the
// state and the picture that the game gave before the sandbox existed.
TEST(SandboxEndToEnd, TheUntouchedGameIsAsItWas) {
    TempDir dir;
    const std::string script = test::ReadTextFile(kData + "untouched-600.txt");
    const HeadlessRun run = RunHeadless(dir, script, {"--frames", "600", "--screenshot", dir.File("shot.png")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    // Compared as text, number for number: every key the game had, as it wrote them.
    const std::string stateBefore = test::StoredRunPart(run.result.out);
    EXPECT_EQ(stateBefore, test::ReadTextFile(kData + "untouched-600.json"));
    EXPECT_EQ(run.state.at("level").get<std::string>(), "level0");
    EXPECT_TRUE(run.state.at("pad_pointer").is_null());
    EXPECT_FALSE(run.state.at("paused").get<bool>());
    EXPECT_EQ(run.state.at("debug_view").get<int64_t>(), 0);
    EXPECT_FALSE(run.state.at("profile").get<bool>());
    EXPECT_FALSE(run.state.at("help").get<bool>());
    EXPECT_FALSE(run.state.at("grabbing").get<bool>());
    EXPECT_TRUE(SamePixels(test::ReadPngFile(dir.File("shot.png")), test::ReadPngFile(kData + "untouched-600.png")));
}

// Every sandbox key and the middle button, through a script; --record writes them so that the
// replay ends in the same state.
TEST(SandboxEndToEnd, KeysAndMiddleButtonThroughScriptsAndRecord) {
    TempDir dir;
    const std::string script =
        "0 mouse-move 500 100\n"
        "1 mouse-down 1\n2 mouse-up 1\n"                  // one ball at the pointer
        "3 mouse-down 3\n"                                // taken at once
        "4 key-down 80\n4 key-up 80\n"                    // P
        "5 key-down 112\n"                                // F1
        "6 key-down 113\n6 key-up 113\n7 key-down 113\n"  // F2 twice
        "8 key-down 114\n"                                // F3
        "9 key-down 78\n10 key-down 78\n";                // N twice
    const HeadlessRun first = RunHeadless(dir, script, {"--frames", "12", "--record", dir.File("rec.txt")});
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    EXPECT_TRUE(first.state.at("paused").get<bool>());
    EXPECT_EQ(first.state.at("debug_view").get<int64_t>(), 2);
    EXPECT_TRUE(first.state.at("profile").get<bool>());
    EXPECT_TRUE(first.state.at("help").get<bool>());
    EXPECT_TRUE(first.state.at("grabbing").get<bool>());
    EXPECT_EQ(first.state.at("balls").get<int64_t>(), 1);
    const std::string recorded = test::ReadTextFile(dir.File("rec.txt"));
    EXPECT_NE(recorded.find("3 mouse-down 3"), std::string::npos) << recorded;
    const HeadlessRun replay = RunHeadless(dir, recorded, {"--frames", "12"});
    EXPECT_EQ(replay.result.out, first.result.out);
}

float Channel(const std::array<int, 4>& p, int c) { return static_cast<float>(p[static_cast<std::size_t>(c)]); }

// The pixel one or more blended lines of `colour` at alpha 0.95 make over `under`: from the colour
// itself to one line's blend with what is under it, within rounding.
bool LineOver(const std::array<int, 4>& seen, const std::array<int, 4>& under, const std::array<int, 3>& colour) {
    for (int c = 0; c < 3; ++c) {
        const auto line = static_cast<float>(colour[static_cast<std::size_t>(c)]);
        const float once = 0.95f * line + 0.05f * Channel(under, c);
        if (Channel(seen, c) < std::min(line, once) - 3.0f || Channel(seen, c) > std::max(line, once) + 3.0f)
            return false;
    }
    return true;
}

// F2 draws each tile side as a green line over the frame, where the level has it, and the player's
// circle as a cyan ring at its radius about its centre.
TEST(SandboxEndToEnd, DebugViewOutlinesAreWhereTheShapesAre) {
    TempDir dir;
    const HeadlessRun plain = RunHeadless(dir, "", {"--frames", "3", "--screenshot", dir.File("plain.png")});
    const HeadlessRun debug =
        RunHeadless(dir, "0 key-down 113\n", {"--frames", "3", "--screenshot", dir.File("debug.png")});
    ASSERT_EQ(debug.result.exitCode, 0) << debug.result.err;
    // The debug view changes nothing in the world.
    ASSERT_EQ(test::WithoutLinesOf(debug.result.out, {"\"paused\""}),
              test::WithoutLinesOf(plain.result.out, {"\"paused\""}));
    EXPECT_EQ(debug.state.at("debug_view").get<int64_t>(), 1);
    const Picture under = test::ReadPngFile(dir.File("plain.png"));
    const Picture shot = test::ReadPngFile(dir.File("debug.png"));
    ASSERT_EQ(shot.width, 1024);

    // The level's tile sides, from the level itself; the camera is at (0, 0) in these frames.
    OpenRecordingWindow(1024, 768);
    PrepareGame();
    testing::GameLevel().Init(3);
    testing::GameLevel().Load(0);
    int sampled = 0, green = 0, greenWithout = 0;
    testing::GameWorld().EachShape([&](const ShapeInfo& s) {
        if (!s.isStatic || s.collisionType == kBorderCollisionType || s.a.y > 740 || s.b.y > 740 || s.b.x > 1020)
            return;
        if (s.a.y < 60 && s.a.x < 400) return;  // under the heads-up text
        const int steps = static_cast<int>(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y)) - 4;
        for (int k = 2; k < steps; k += 3) {
            const float t = static_cast<float>(k) / static_cast<float>(steps + 4);
            const int x = static_cast<int>(std::floor(s.a.x + t * (s.b.x - s.a.x)));
            const int y = static_cast<int>(std::floor(s.a.y + t * (s.b.y - s.a.y)));
            ++sampled;
            green += LineOver(test::PixelAt(shot, x, y), test::PixelAt(under, x, y), {80, 230, 120});
            greenWithout += LineOver(test::PixelAt(under, x, y), test::PixelAt(under, x, y), {80, 230, 120});
        }
    });
    EndGame();
    EXPECT_GT(sampled, 200);
    EXPECT_GT(green, sampled * 9 / 10) << green << " of " << sampled;
    EXPECT_LT(greenWithout, sampled / 10) << greenWithout << " of " << sampled;

    const float cx = static_cast<float>(debug.state.at("player").at("x").get<double>());
    const float cy = static_cast<float>(debug.state.at("player").at("y").get<double>());
    auto cyanNear = [](const Picture& p, float x, float y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto c =
                    test::PixelAt(p, static_cast<int>(std::floor(x)) + dx, static_cast<int>(std::floor(y)) + dy);
                if (std::abs(c[0] - 80) < 25 && std::abs(c[1] - 220) < 25 && c[2] > 230) return true;
            }
        }
        return false;
    };
    int ringDebug = 0, ringPlain = 0;
    for (int i = 0; i < 16; ++i) {
        const float angle = static_cast<float>(i) * 3.14159265f / 8.0f;
        const float x = cx + 11.9f * std::cos(angle), y = cy + 11.9f * std::sin(angle);
        ringDebug += cyanNear(shot, x, y);
        ringPlain += cyanNear(under, x, y);
    }
    EXPECT_GE(ringDebug, 14);
    EXPECT_LE(ringPlain, 4);
}

// The one quorvale-*.png the run wrote in `folder`.
std::vector<std::filesystem::path> Screenshots(const std::filesystem::path& folder) {
    static const std::regex kName(R"(quorvale-\d{8}-\d{6}-\d{3}\.png)");
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (std::regex_match(entry.path().filename().string(), kName)) found.push_back(entry.path());
    }
    return found;
}

int NotePixels(const Picture& p, bool error) {
    int n = 0;
    for (int y = 740; y < 762; ++y) {
        for (int x = 8; x < 500; ++x) {
            const auto c = test::PixelAt(p, x, y);
            n += error ? (c[0] > 230 && c[1] > 90 && c[1] < 130 && c[2] < 110)
                       : (c[0] > 120 && c[0] < 160 && c[1] > 240 && c[2] > 140 && c[2] < 180);
        }
    }
    return n;
}

// F12 writes the frame it was pressed in, the same picture as --screenshot of that frame, and
// names it on screen for a second; where it cannot write, the reason is shown and nothing else
// changes.
TEST(SandboxEndToEnd, F12WritesTheFrameOrSaysWhyNot) {
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / "shots";
    std::filesystem::create_directory(folder);
    const std::string script = "0 mouse-move 500 100\n1 mouse-down 1\n8 key-down 123\n";
    const HeadlessRun taken = RunHeadless(dir,
                                          script,
                                          {"--frames", "9", "--screenshot", dir.File("same.png")},
                                          test::kRunTimeoutSeconds,
                                          folder.string());
    ASSERT_EQ(taken.result.exitCode, 0) << taken.result.err;
    const auto shots = Screenshots(folder);
    ASSERT_EQ(shots.size(), 1u);
    const Picture written = test::ReadPngFile(shots[0].string());
    EXPECT_EQ(written.width, 1024);
    EXPECT_EQ(written.height, 768);
    EXPECT_TRUE(SamePixels(written, test::ReadPngFile(dir.File("same.png"))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    const HeadlessRun noted = RunHeadless(dir,
                                          script,
                                          {"--frames", "20", "--screenshot", dir.File("noted.png")},
                                          test::kRunTimeoutSeconds,
                                          folder.string());
    const HeadlessRun plain = RunHeadless(
        dir, "0 mouse-move 500 100\n1 mouse-down 1\n", {"--frames", "20", "--screenshot", dir.File("plain.png")});
    EXPECT_GT(NotePixels(test::ReadPngFile(dir.File("noted.png")), false), 100);
    EXPECT_EQ(NotePixels(test::ReadPngFile(dir.File("plain.png")), false), 0);
    EXPECT_EQ(noted.result.out, plain.result.out);

    // Nothing can be written in /proc, not even by root.
    const HeadlessRun refused = RunHeadless(
        dir, script, {"--frames", "20", "--screenshot", dir.File("refused.png")}, test::kRunTimeoutSeconds, "/proc");
    EXPECT_EQ(refused.result.exitCode, 0) << refused.result.err;
    EXPECT_EQ(refused.result.out, plain.result.out);
    EXPECT_GT(NotePixels(test::ReadPngFile(dir.File("refused.png")), true), 100);
}

// --- Throws -------------------------------------------------------------------------------------

CPVect PointOf(const Json& pair) {
    return Vec2(static_cast<float>(pair.at(0).get<double>()), static_cast<float>(pair.at(1).get<double>()));
}

// Every body the state lists: balls, then squids, then tentacle segments, each in its list's order.
std::vector<CPVect> Bodies(const Json& state) {
    std::vector<CPVect> bodies;
    for (const char* list : {"ball_positions", "squid_positions", "segment_positions"}) {
        for (const Json& p : state.at(list)) bodies.push_back(PointOf(p));
    }
    return bodies;
}

// The thrown body: the first of the state's balls, or the first or second of its squids.
enum class Thrown { Ball, Player, ReleasedSquid };

CPVect PositionOf(const Json& state, Thrown thrown) {
    if (thrown == Thrown::Ball) return PointOf(state.at("ball_positions").at(0));
    return PointOf(state.at("squid_positions").at(thrown == Thrown::Player ? 0 : 1));
}

// Level 0's rock, from the level itself: a line from a point straight up out of the level crosses
// an odd number of tile sides from inside rock (off the pixel grid, so never along a side).
class LevelRock {
public:
    LevelRock() {
        OpenRecordingWindow(1024, 768);
        PrepareGame();
        testing::GameLevel().Init(kSubStepsPerFrame);
        testing::GameLevel().Load(0);
    }
    ~LevelRock() { EndGame(); }
    LevelRock(const LevelRock&) = delete;
    LevelRock& operator=(const LevelRock&) = delete;
    bool Contains(CPVect p) const {
        return TheWorld().StaticShapesCrossed(Vec2(p.x + 0.37f, p.y), Vec2(p.x + 0.37f, -20.0f), 0) % 2 == 1;
    }
};

// The middle button takes a body, the pointer waits at one edge of the view for four frames and is
// jerked to the opposite edge in the frame the button is let go: over four frames the pointer's
// mean velocity is about 11,500 px/s down (767 px) and 15,300 px/s sideways (1,023 px). A throw
// gives at most Grab::kFastest, the speed at which a disc moves its own radius per sub-step and so
// cannot step over a tile side (a segment of radius 0) unseen; gravity adds 600 px/s² at most.
// From the frame after the release every body is outside rock and under 3,000 px/s, and a body
// thrown down onto rock stays on it (the view is the level's left part, unscrolled, until the
// player is thrown right).
TEST(SandboxEndToEnd, AJerkedThrowIsNoFasterThanRockCanStop) {
    struct Case {
        const char* what;
        std::string script;
        int32_t release;  // the frame of the jerk and the release
        Thrown thrown;
        float landsAbove;  // the top of the rock under the throw (0: thrown sideways)
    };
    const std::string releaseSquid = "0 mouse-move 760 280\n0 mouse-down 2\n1 mouse-up 2\n";
    const Case cases[] = {
        // Down onto the ledge the player's pit is cut into (tile tops at y = 576 for x 360..456).
        {"the player, down",
         "0 mouse-move 450 300\n1 mouse-down 3\n2 mouse-move 450 0\n6 mouse-move 450 767\n6 mouse-up 3\n",
         6,
         Thrown::Player,
         576.0f},
        {"the player, sideways",
         "0 mouse-move 450 300\n1 mouse-down 3\n2 mouse-move 0 300\n6 mouse-move 1023 300\n6 mouse-up 3\n",
         6,
         Thrown::Player,
         0.0f},
        // Down onto the one-tile brick platform (y = 336..360 for x 696..1008).
        {"a released squid, down",
         releaseSquid + "3 mouse-down 3\n4 mouse-move 760 0\n8 mouse-move 760 767\n8 mouse-up 3\n",
         8,
         Thrown::ReleasedSquid,
         336.0f},
        // Left, into the level's border.
        {"a released squid, sideways",
         releaseSquid + "3 mouse-down 3\n4 mouse-move 1023 280\n8 mouse-move 0 280\n8 mouse-up 3\n",
         8,
         Thrown::ReleasedSquid,
         0.0f},
        // Down onto a single brick (y = 528..552 for x 576..600).
        {"a ball, down",
         "0 mouse-move 588 200\n0 mouse-down 1\n1 mouse-up 1\n2 mouse-down 3\n3 mouse-move 588 0\n7 mouse-move 588 767\n7 mouse-up 3\n",
         7,
         Thrown::Ball,
         528.0f},
    };
    const LevelRock rock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The state before the frame of the release (still held), after it, and after the frames
        // release + 1, + 2 and + 29.
        std::vector<Json> states;
        for (int32_t completed : {0, 1, 2, 3, 30}) {
            const HeadlessRun run = RunHeadless(dir, c.script, {"--frames", std::to_string(c.release + completed)});
            ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
            ASSERT_EQ(run.state.at("grabbing").get<bool>(), completed == 0) << c.release + completed << " frames";
            states.push_back(run.state);
        }
        const int64_t squids = c.thrown == Thrown::ReleasedSquid ? 2 : 1;
        EXPECT_EQ(states.back().at("squids").get<int64_t>(), squids);  // none thrown through the border
        for (std::size_t k = 1; k < states.size(); ++k) {
            for (const CPVect& p : Bodies(states[k])) {
                EXPECT_FALSE(rock.Contains(p)) << "state " << k << ": a body in rock at " << p.x << ", " << p.y;
            }
            if (c.landsAbove > 0.0f) {
                EXPECT_LT(PositionOf(states[k], c.thrown).y, c.landsAbove) << "state " << k;
            }
        }
        // The moves in the frame of the release (the thrown body's only) and in the two after it.
        for (std::size_t k = 0; k < 3; ++k) {
            const std::vector<CPVect> before = Bodies(states[k]), after = Bodies(states[k + 1]);
            ASSERT_EQ(before.size(), after.size());
            for (std::size_t i = 0; k > 0 && i < before.size(); ++i) {
                const CPVect d = after[i].Sub(before[i]);
                EXPECT_LT(std::hypot(d.x, d.y) * 60.0f, 3000.0f) << "body " << i << " in frame " << c.release + k;
            }
            const CPVect d = PositionOf(states[k + 1], c.thrown).Sub(PositionOf(states[k], c.thrown));
            EXPECT_LE(std::hypot(d.x, d.y) * 60.0f, Grab::kFastest + 600.0f * 3.0f / 60.0f)
                << "the thrown body in frame " << c.release + k;
        }
    }
}

}  // namespace
}  // namespace quorvale
