// A ball and its highlight are drawn as one quad whose fragment composes both (the renderer's
// ComposePair), where they were two blended quads. The frame then differs from the two-quad
// drawing only where the frame was rounded to 8 bits between the two: tests/data/balls/ keeps
// screenshots and states of the binary that drew two quads, taken with the scripts beside them,
// and the same runs now must give
//   - every pixel outside all balls' quads unchanged,
//   - a mean absolute difference of at most 0.25 levels per channel over the frame,
//   - at most 0.5 % of the pixels differing by more than 2 levels in a channel,
//   - the same world, number for number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/balls/";

// A ball's picture is 32 x 32 texels around its centre, turned: no pixel of its quad lies
// farther than half its diagonal from the centre, and no pixel centre more than that and half
// a pixel's diagonal.
constexpr double kQuadReach = 16.0 * 1.41421356 + 0.71;

struct Shot {
    const char* name;
    const char* script;
    int frames;
    int leastBallsOnScreen;  // the shot must show balls, or it tests nothing
};

// The rain, steer, grab and release script at four frames, a pile of about a thousand balls and
// the stored untouched run.
const Shot kShots[] = {
    {"rain3", "rain-scroll-grab-release.txt", 3, 3},
    {"rain90", "rain-scroll-grab-release.txt", 90, 80},
    {"rain200", "rain-scroll-grab-release.txt", 200, 80},
    {"rain420", "rain-scroll-grab-release.txt", 420, 120},
    {"pile1600", "pile.txt", 1600, 600},  // 1,003 balls, the heap's top above the view
    // The stored untouched run (its tests/data/untouched-600.png is now the CPU renderer's frame,
    // the default's here; test_renderer_parity.cpp holds the two renderers to each other on it).
    {"untouched600", "../untouched-600.txt", 600, 150},
};

struct Difference {
    double meanPerChannel = 0.0;
    double shareOverTwo = 0.0;  // of the pixels
    int changedOutsideBalls = 0;
    std::string firstOutside;
};

// The screen places of the state's balls (the world as the camera shows it).
std::vector<std::array<double, 2>> BallsOnScreen(const Json& state) {
    const double sx = state.at("scroll").at(0).get<double>(), sy = state.at("scroll").at(1).get<double>();
    std::vector<std::array<double, 2>> balls;
    for (const Json& p : state.at("ball_positions"))
        balls.push_back({p.at(0).get<double>() - sx, p.at(1).get<double>() - sy});
    return balls;
}

bool InsideABallsQuad(const std::vector<std::array<double, 2>>& balls, int x, int y) {
    for (const auto& b : balls) {
        if (std::hypot(x + 0.5 - b[0], y + 0.5 - b[1]) <= kQuadReach) return true;
    }
    return false;
}

Difference Compare(const Picture& before, const Picture& after, const std::vector<std::array<double, 2>>& balls) {
    Difference d;
    double sum = 0.0;
    int overTwo = 0;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const auto a = test::PixelAt(before, x, y), b = test::PixelAt(after, x, y);
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(a[c] - b[c]);
                most = std::max(most, std::abs(a[c] - b[c]));
            }
            overTwo += most > 2;
            if (most > 0 && !InsideABallsQuad(balls, x, y) && d.changedOutsideBalls++ == 0) {
                d.firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    const double pixels = static_cast<double>(after.width) * after.height;
    d.meanPerChannel = sum / (pixels * 3.0);
    d.shareOverTwo = overTwo / pixels;
    return d;
}

class BallDrawing : public ::testing::TestWithParam<Shot> {};

TEST_P(BallDrawing, StaysWithinTheToleranceOfTheTwoQuadDrawing) {
    const Shot& shot = GetParam();
    TempDir dir;
    // The GL renderer's composed quad is what is held to the two-quad drawing.
    const test::RunResult run = RunQuorvale({"--headless",
                                             "--renderer",
                                             "gl",
                                             "--frames",
                                             std::to_string(shot.frames),
                                             "--input",
                                             kData + shot.script,
                                             "--screenshot",
                                             dir.File("shot.png"),
                                             "--state",
                                             "-"},
                                            1500);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string stem = kData + "before-" + shot.name;
    EXPECT_EQ(test::StoredRunPart(run.out), test::StoredRunPart(test::ReadTextFile(stem + ".json")))
        << "the world changed";

    std::string error;
    const Json state = test::ParseJson(run.out, error);
    ASSERT_EQ(error, "");
    const auto balls = BallsOnScreen(state);
    int onScreen = 0;
    for (const auto& b : balls) onScreen += b[0] > 0 && b[0] < 1024 && b[1] > 0 && b[1] < 768;
    EXPECT_GE(onScreen, shot.leastBallsOnScreen);

    const Picture before = test::ReadPngFile(stem + ".png");
    const Picture after = test::ReadPngFile(dir.File("shot.png"));
    ASSERT_EQ(before.width, 1024);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    const Difference d = Compare(before, after, balls);
    EXPECT_EQ(d.changedOutsideBalls, 0) << "pixels outside every ball changed, the first at " << d.firstOutside;
    EXPECT_LE(d.meanPerChannel, 0.25);
    EXPECT_LE(d.shareOverTwo, 0.005);
    // The figures docs/playing.md states.
    std::printf("%s: mean %.4f levels per channel, %.4f %% of pixels over 2 levels, %d balls on screen\n",
                shot.name,
                d.meanPerChannel,
                d.shareOverTwo * 100.0,
                onScreen);
}

INSTANTIATE_TEST_SUITE_P(Shots, BallDrawing, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvale
