// The sandbox in the real binary, headless: the untouched game is as it was, the keys and the
// middle button work through input scripts and --record, the debug view's pixels, F12's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

#include "app/game.hpp"
#include "level/level.hpp"
#include "platform/recorder.hpp"
#include "support/test_support.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";

struct HeadlessRun {
    test::RunResult result;
    Json state;
};

// The text without its lines that mention `key`.
std::string WithoutLinesOf(const std::string& text, const std::string& key) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.find(key) == std::string::npos) kept += line;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return kept;
}

HeadlessRun RunHeadless(const TempDir& dir, const std::string& script, std::vector<std::string> extra,
                const std::string& workingDirectory = "") {
    test::WriteTextFile(dir.File("input.txt"), script);
    std::vector<std::string> args = {"--headless", "--state", "-", "--input", dir.File("input.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    HeadlessRun run{test::RunQuorvaleIn(workingDirectory, args, 300), {}};
    std::string error;
    run.state = Json::Parse(run.result.out, error);
    EXPECT_TRUE(error.empty()) << error << "\n" << run.result.err;
    return run;
}

bool SamePixels(const Picture& a, const Picture& b) { return a.width == b.width && a.height == b.height && a.rgba == b.rgba; }

// A run of 600 frames with rain, squids and steering and none of the sandbox's keys ends in the
// state and the picture that the game gave before the sandbox existed.
TEST(SandboxEndToEnd, TheUntouchedGameIsAsItWas) {
    TempDir dir;
    const std::string script = test::ReadTextFile(kData + "untouched-600.txt");
    const HeadlessRun run = RunHeadless(dir, script, {"--frames", "600", "--screenshot", dir.File("shot.png")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    // Compared as text, number for number: every key the game had, as it wrote them (the lines of
    // keys added since, the sandbox's switches, the pad pointer and the sound's, left out).
    const std::string stateBefore =
        WithoutLinesOf(WithoutLinesOf(WithoutLinesOf(run.result.out, "\"paused\""), "\"pad_pointer\""), "\"volume\"");
    EXPECT_EQ(stateBefore, test::ReadTextFile(kData + "untouched-600.json"));
    EXPECT_TRUE(run.state["pad_pointer"].isNull());
    EXPECT_FALSE(run.state["paused"].asBool());
    EXPECT_EQ(run.state["debug_view"].asInt(), 0);
    EXPECT_FALSE(run.state["profile"].asBool());
    EXPECT_FALSE(run.state["help"].asBool());
    EXPECT_FALSE(run.state["grabbing"].asBool());
    EXPECT_TRUE(SamePixels(test::ReadPngFile(dir.File("shot.png")), test::ReadPngFile(kData + "untouched-600.png")));
}

// Every sandbox key and the middle button, through a script; --record writes them so that the
// replay ends in the same state.
TEST(SandboxEndToEnd, KeysAndMiddleButtonThroughScriptsAndRecord) {
    TempDir dir;
    const std::string script =
        "0 mouse-move 500 100\n"
        "1 mouse-down 1\n2 mouse-up 1\n"  // one ball at the pointer
        "3 mouse-down 3\n"                // taken at once
        "4 key-down 80\n4 key-up 80\n"    // P
        "5 key-down 112\n"                // F1
        "6 key-down 113\n6 key-up 113\n7 key-down 113\n"  // F2 twice
        "8 key-down 114\n"                // F3
        "9 key-down 78\n10 key-down 78\n";  // N twice
    const HeadlessRun first = RunHeadless(dir, script, {"--frames", "12", "--record", dir.File("rec.txt")});
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    EXPECT_TRUE(first.state["paused"].asBool());
    EXPECT_EQ(first.state["debug_view"].asInt(), 2);
    EXPECT_TRUE(first.state["profile"].asBool());
    EXPECT_TRUE(first.state["help"].asBool());
    EXPECT_TRUE(first.state["grabbing"].asBool());
    EXPECT_EQ(first.state["balls"].asInt(), 1);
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
        if (Channel(seen, c) < std::min(line, once) - 3.0f || Channel(seen, c) > std::max(line, once) + 3.0f) return false;
    }
    return true;
}

// F2 draws each tile side as a green line over the frame, where the level has it, and the player's
// circle as a cyan ring at its radius about its centre.
TEST(SandboxEndToEnd, DebugViewOutlinesAreWhereTheShapesAre) {
    TempDir dir;
    const HeadlessRun plain = RunHeadless(dir, "", {"--frames", "3", "--screenshot", dir.File("plain.png")});
    const HeadlessRun debug = RunHeadless(dir, "0 key-down 113\n", {"--frames", "3", "--screenshot", dir.File("debug.png")});
    ASSERT_EQ(debug.result.exitCode, 0) << debug.result.err;
    // The debug view changes nothing in the world.
    ASSERT_EQ(WithoutLinesOf(debug.result.out, "\"paused\""), WithoutLinesOf(plain.result.out, "\"paused\""));
    EXPECT_EQ(debug.state["debug_view"].asInt(), 1);
    const Picture under = test::ReadPngFile(dir.File("plain.png"));
    const Picture shot = test::ReadPngFile(dir.File("debug.png"));
    ASSERT_EQ(shot.width, 1024);

    // The level's tile sides, from the level itself; the camera is at (0, 0) in these frames.
    OpenRecordingWindow(1024, 768);
    PrepareGame();
    CurrentLevel->Init(3);
    CurrentLevel->Load(0);
    int sampled = 0, green = 0, greenWithout = 0;
    CurrentLevel->_FGLayer->spaceMap->EachShape([&](const ShapeInfo& s) {
        if (!s.isStatic || s.collisionType == kBorderCollisionType || s.a.y > 740 || s.b.y > 740 || s.b.x > 1020) return;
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

    const float cx = static_cast<float>(debug.state["player"]["x"].asNumber());
    const float cy = static_cast<float>(debug.state["player"]["y"].asNumber());
    auto cyanNear = [](const Picture& p, float x, float y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto c = test::PixelAt(p, static_cast<int>(std::floor(x)) + dx, static_cast<int>(std::floor(y)) + dy);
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
            n += error ? (c[0] > 230 && c[1] > 90 && c[1] < 130 && c[2] < 110) : (c[0] > 120 && c[0] < 160 && c[1] > 240 && c[2] > 140 && c[2] < 180);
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
    const HeadlessRun taken = RunHeadless(dir, script, {"--frames", "9", "--screenshot", dir.File("same.png")}, folder.string());
    ASSERT_EQ(taken.result.exitCode, 0) << taken.result.err;
    const auto shots = Screenshots(folder);
    ASSERT_EQ(shots.size(), 1u);
    const Picture written = test::ReadPngFile(shots[0].string());
    EXPECT_EQ(written.width, 1024);
    EXPECT_EQ(written.height, 768);
    EXPECT_TRUE(SamePixels(written, test::ReadPngFile(dir.File("same.png"))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    const HeadlessRun noted = RunHeadless(dir, script, {"--frames", "20", "--screenshot", dir.File("noted.png")}, folder.string());
    const HeadlessRun plain = RunHeadless(dir, "0 mouse-move 500 100\n1 mouse-down 1\n", {"--frames", "20", "--screenshot", dir.File("plain.png")});
    EXPECT_GT(NotePixels(test::ReadPngFile(dir.File("noted.png")), false), 100);
    EXPECT_EQ(NotePixels(test::ReadPngFile(dir.File("plain.png")), false), 0);
    EXPECT_EQ(noted.result.out, plain.result.out);

    // Nothing can be written in /proc, not even by root.
    const HeadlessRun refused = RunHeadless(dir, script, {"--frames", "20", "--screenshot", dir.File("refused.png")}, "/proc");
    EXPECT_EQ(refused.result.exitCode, 0) << refused.result.err;
    EXPECT_EQ(refused.result.out, plain.result.out);
    EXPECT_GT(NotePixels(test::ReadPngFile(dir.File("refused.png")), true), 100);
}

}  // namespace
}  // namespace quorvale
