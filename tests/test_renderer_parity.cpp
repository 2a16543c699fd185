// The CPU renderer against the GL one on the reference scenes: the same run drawn by each
// (--renderer cpu and --renderer gl, headless), and the frames compared.
//   - Outside every ball, squid and tentacle disc (and a level's object pictures that the physics
//     turns, filtered as balls are), the frames are the same byte for byte: tiles,
//     text, lines, ovals and the HUD are drawn at whole pixels with nearest texels, which both
//     renderers draw alike.
//   - Over the whole frame, the ball drawing's tolerance (test_ball_drawing.cpp): a mean
//     absolute difference of at most 0.25 levels per channel, and at most 0.5 % of the pixels
//     differing by more than 2 levels in a channel. Inside the discs the two differ where
//     bilinear filtering of a turned picture rounds differently, and where GL composes a ball with
//     its highlight in one quad while the CPU draws them as the two pictures they are.
//   - The same world, and each state says which renderer drew it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";

// A ball's (or a tentacle disc's, drawn smaller) picture is 32 x 32 texels around its centre,
// turned: no pixel it touches lies farther than half its diagonal and half a pixel's diagonal away.
// A tentacle's lines join discs closer than that.
constexpr double kDiscReach = 16.0 * 1.41421356 + 0.71;

std::string Press(int frame, int key) {
    return std::to_string(frame) + " key-down " + std::to_string(key) + "\n" + std::to_string(frame + 1) + " key-up " +
           std::to_string(key) + "\n";
}

// Rain at the start, so that every level has balls falling through its frame.
const std::string kRain = "0 mouse-move 500 100\n0 mouse-down 1\n40 mouse-move 300 120\n70 mouse-up 1\n";

struct Scene {
    const char* name;
    std::string scriptFile;  // under tests/data/, or empty
    std::string script;      // written out when there is no file
    int frames;
    std::string level;  // empty: the default level
    int leastBalls;     // the scene must show balls, or its discs test nothing
    // Level objects drawn as pictures that the physics turns (by thousandths of a radian as they
    // settle): filtered like balls, so held to the same tolerance. Indexes into the state's
    // object_positions, and the half diagonal of their pictures.
    std::vector<int> turnedPictures = {};
    double pictureReach = 0.0;
};

const Scene kScenes[] = {
    {"rain3", "balls/rain-scroll-grab-release.txt", "", 3, "", 3},
    {"rain90", "balls/rain-scroll-grab-release.txt", "", 90, "", 80},
    {"scroll200", "balls/rain-scroll-grab-release.txt", "", 200, "", 80},
    {"grabRelease420", "balls/rain-scroll-grab-release.txt", "", 420, "", 120},
    {"fullPile800", "balls/pile.txt", "", 800, "", 300},
    {"untouched600", "untouched-600.txt", "", 600, "", 150},
    // The debug view's shapes and joints (F2), then its contacts too (F2 again).
    {"debugShapes", "", kRain + Press(75, 113), 110, "", 20},
    {"debugContacts", "", kRain + Press(75, 113) + Press(85, 113), 110, "", 20},
    // The editor open over the level (E), a stroke painted.
    {"editor",
     "",
     kRain + Press(80, 69) +
         "90 mouse-move 108 444\n91 mouse-down 1\n92 mouse-move 204 444\n93 mouse-move 300 444\n94 mouse-up 1\n",
     100,
     "",
     20},
    {"level0", "", kRain, 90, "level0", 20},
    {"cavern", "", kRain, 90, "cavern", 20},
    {"slopes", "", kRain, 90, "slopes", 20},
    {"shapes", "", kRain, 90, "shapes", 20},
    // The crates in their tower are tiles of the level's tile set, 48 x 48 (objects 5 to 7).
    {"workshop", "", kRain, 90, "workshop", 20, {5, 6, 7}, 24.0 * 1.41421356 + 0.71},
};

struct Drawn {
    Picture frame;
    Json state;
    std::string stateText;
};

Drawn Draw(const Scene& scene, const std::string& renderer, const TempDir& dir) {
    std::string script = scene.scriptFile.empty() ? dir.File("script.txt") : kData + scene.scriptFile;
    if (scene.scriptFile.empty()) test::WriteTextFile(script, scene.script);
    std::vector<std::string> args{"--headless",
                                  "--renderer",
                                  renderer,
                                  "--frames",
                                  std::to_string(scene.frames),
                                  "--input",
                                  script,
                                  "--screenshot",
                                  dir.File(renderer + ".png"),
                                  "--state",
                                  "-"};
    if (!scene.level.empty()) {
        args.push_back("--level");
        args.push_back(scene.level);
    }
    const test::RunResult run = RunQuorvale(args, 1500);
    Drawn drawn;
    EXPECT_EQ(run.exitCode, 0) << renderer << ": " << run.err;
    std::string error;
    drawn.state = test::ParseJson(run.out, error);
    EXPECT_EQ(error, "") << renderer;
    drawn.stateText = run.out;
    drawn.frame = test::ReadPngFile(dir.File(renderer + ".png"));
    return drawn;
}

// A place on the screen within `reach` of which pixels are filtered pictures.
struct Disc {
    double x = 0.0, y = 0.0, reach = 0.0;
};

// Every ball, squid and tentacle disc, and the scene's turned object pictures.
std::vector<Disc> DiscsOnScreen(const Json& state, const Scene& scene) {
    const double sx = state.at("scroll").at(0).get<double>(), sy = state.at("scroll").at(1).get<double>();
    std::vector<Disc> discs;
    for (const char* key : {"ball_positions", "squid_positions", "segment_positions"}) {
        for (const Json& p : state.at(key))
            discs.push_back({p.at(0).get<double>() - sx, p.at(1).get<double>() - sy, kDiscReach});
    }
    const Json& objects = state.at("object_positions");
    for (const int i : scene.turnedPictures) {
        EXPECT_LT(static_cast<std::size_t>(i), objects.size()) << scene.name;
        if (static_cast<std::size_t>(i) >= objects.size()) continue;
        const Json& p = objects[static_cast<std::size_t>(i)];
        discs.push_back({p.at(0).get<double>() - sx, p.at(1).get<double>() - sy, scene.pictureReach});
    }
    return discs;
}

struct Difference {
    double meanPerChannel = 0.0;
    double shareOverTwo = 0.0;
    int changedOutside = 0;
    int largest = 0;
    std::string firstOutside;
};

Difference Compare(const Picture& gl, const Picture& cpu, const std::vector<Disc>& discs) {
    Difference d;
    double sum = 0.0;
    int overTwo = 0;
    for (int y = 0; y < cpu.height; ++y) {
        for (int x = 0; x < cpu.width; ++x) {
            const auto a = test::PixelAt(gl, x, y), b = test::PixelAt(cpu, x, y);
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(a[c] - b[c]);
                most = std::max(most, std::abs(a[c] - b[c]));
            }
            overTwo += most > 2;
            d.largest = std::max(d.largest, most);
            if (most == 0) continue;
            bool inDisc = false;
            for (const Disc& p : discs) inDisc = inDisc || std::hypot(x + 0.5 - p.x, y + 0.5 - p.y) <= p.reach;
            if (!inDisc && d.changedOutside++ == 0) {
                d.firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + "): gl " + std::to_string(a[0]) +
                                 " " + std::to_string(a[1]) + " " + std::to_string(a[2]) + ", cpu " +
                                 std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]);
            }
        }
    }
    const double pixels = static_cast<double>(cpu.width) * cpu.height;
    d.meanPerChannel = sum / (pixels * 3.0);
    d.shareOverTwo = overTwo / pixels;
    return d;
}

class RendererParity : public ::testing::TestWithParam<Scene> {};

TEST_P(RendererParity, CpuFrameMatchesGlOutsideDiscsAndWithinTheBallToleranceInside) {
    const Scene& scene = GetParam();
    TempDir dir;
    const Drawn gl = Draw(scene, "gl", dir);
    const Drawn cpu = Draw(scene, "cpu", dir);
    ASSERT_FALSE(gl.frame.empty());
    ASSERT_FALSE(cpu.frame.empty());
    EXPECT_EQ(gl.state.at("renderer").get<std::string>(), "gl");
    EXPECT_EQ(cpu.state.at("renderer").get<std::string>(), "cpu");
    EXPECT_EQ(test::StoredRunPart(cpu.stateText), test::StoredRunPart(gl.stateText)) << "the world changed";
    ASSERT_EQ(cpu.frame.width, gl.frame.width);
    ASSERT_EQ(cpu.frame.height, gl.frame.height);

    const auto discs = DiscsOnScreen(cpu.state, scene);
    int balls = 0;
    for (const Json& p : cpu.state.at("ball_positions")) {
        const double x = p.at(0).get<double>() - cpu.state.at("scroll").at(0).get<double>();
        const double y = p.at(1).get<double>() - cpu.state.at("scroll").at(1).get<double>();
        balls += x > 0 && x < cpu.frame.width && y > 0 && y < cpu.frame.height;
    }
    EXPECT_GE(balls, scene.leastBalls);
    const Difference d = Compare(gl.frame, cpu.frame, discs);
    EXPECT_EQ(d.changedOutside, 0) << "pixels outside every disc differ, the first at " << d.firstOutside;
    EXPECT_LE(d.meanPerChannel, 0.25);
    EXPECT_LE(d.shareOverTwo, 0.005);
    std::printf("%s: mean %.4f levels per channel, %.4f %% of pixels over 2 levels, largest %d, %d outside, %d balls\n",
                scene.name,
                d.meanPerChannel,
                d.shareOverTwo * 100.0,
                d.largest,
                d.changedOutside,
                balls);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RendererParity, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& param) { return std::string(param.param.name); });

// Which renderer a run gets: what it asks for, and with auto the CPU's where GL is drawn in
// software (Mesa made to draw in software here, whatever the machine has).
TEST(RendererChoice, AskedForOrChosenBySoftwareGl) {
    TempDir dir;
    struct Case {
        std::vector<std::string> extra;
        bool softwareGl;
        const char* drawnBy;
    };
    const Case cases[] = {
        {{}, true, "cpu"},  // the default is auto
        {{"--renderer", "gl"}, true, "gl"},
        {{"--renderer", "cpu"}, false, "cpu"},
        {{"--renderer", "auto"}, true, "cpu"},
    };
    for (const Case& c : cases) {
        if (c.softwareGl) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::vector<std::string> args{"--headless", "--frames", "5", "--state", "-", "--screenshot", dir.File("s.png")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const test::RunResult run = RunQuorvale(args, 240);
        unsetenv("LIBGL_ALWAYS_SOFTWARE");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string error;
        const Json state = test::ParseJson(run.out, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(state.at("renderer").get<std::string>(), c.drawnBy) << (c.extra.empty() ? "default" : c.extra.back());
        EXPECT_EQ(test::ReadPngFile(dir.File("s.png")).width, 1024);
    }
}

}  // namespace
}  // namespace quorvale
