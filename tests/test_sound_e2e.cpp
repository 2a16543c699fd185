// The sound in the real binary, headless, through --audio-out: silence while nothing touches, a
// dropped ball's knock at the frame it lands (worked out from the fall), louder from higher, on
// its side of the screen; the keys M, - and +; the stored run unchanged while it is listened to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "support/test_support.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::TempDir;

const std::string kData = std::string(QUORVALE_SOURCE_DIR) + "/tests/data/";
constexpr std::size_t kFrameValues = 2 * 800;  // stereo samples of one frame

// The samples of a WAV file as the program writes it (48 kHz, stereo, 16-bit); the header is
// checked on the way.
std::vector<int16_t> ReadWav(const std::string& path) {
    const std::string bytes = test::ReadTextFile(path);
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<uint8_t>(bytes[44 + 2 * i]);
        const auto high = static_cast<uint8_t>(bytes[45 + 2 * i]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }
    return samples;
}

int PeakIn(const std::vector<int16_t>& s, std::size_t from, std::size_t to, int channel = -1) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
        if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    return peak;
}

// The first frame whose samples are not all silent, or -1.
int64_t FirstSoundingFrame(const std::vector<int16_t>& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != 0) return static_cast<int64_t>(i / kFrameValues);
    }
    return -1;
}

// Where a ball dropped at x lands, read from level 0's rock: the top of the flat side under it,
// with the whole fall clear (the ball's circle touches nothing on the way down).
struct Floor {
    float top = 0.0f;
    bool clear = false;
};

Floor FloorUnder(float x, float dropY) {
    testing::OpenTestWindow();
    PrepareGame();
    testing::GameLevel().Init(kSubStepsPerFrame);
    testing::GameLevel().Load(0);
    CPSpace& world = TheWorld();
    Floor floor{1.0e9f, false};
    const float r = kDroppedBall.radius;
    world.EachShape([&](const ShapeInfo& s) {
        if (!s.isStatic || s.kind != ShapeInfo::Kind::Segment || s.a.y != s.b.y || s.a.y <= dropY) return;
        if (std::max(s.a.x, s.b.x) < x - r || std::min(s.a.x, s.b.x) > x + r) return;
        floor.top = std::min(floor.top, s.a.y);
    });
    floor.clear = floor.top < 1.0e8f;
    for (float y = dropY; floor.clear && y <= floor.top - r - 0.01f; y += 1.0f)
        floor.clear = !world.CircleTouches(Vec2(x, y), r);
    if (floor.clear) floor.clear = !world.CircleTouches(Vec2(x, floor.top - r - 0.01f), r);
    EndGame();
    return floor;
}

// The frame in which a ball dropped in frame `dropFrame` first touches a floor `drop` pixels below
// its edge: each frame three steps of 1/180 s, each moving the ball by the velocity it had and then
// adding 600 px/s² times the step; the frame's end takes 2 % off the ball's velocity.
int64_t LandingFrame(int64_t dropFrame, double startY, double edgeY) {
    const double dt = static_cast<double>(0.016666668f / 3.0f);
    double y = startY, v = 0.0;
    for (int64_t frame = dropFrame; frame < dropFrame + 10000; ++frame) {
        for (int step = 0; step < 3; ++step) {
            y += v * dt;
            if (y > edgeY) return frame;
            v += 600.0 * dt;
        }
        v *= static_cast<double>(0.98f);
    }
    return -1;
}

struct Drop {
    float x, y;
};

// One ball dropped in frame 10 at a screen point (the view starts at the level's top left).
std::string DropScript(Drop d) {
    return "0 mouse-move " + std::to_string(static_cast<int>(d.x)) + " " + std::to_string(static_cast<int>(d.y)) +
           "\n10 mouse-down 1\n11 mouse-up 1\n";
}

struct SoundRun {
    test::RunResult result;
    Json state;
    std::vector<int16_t> samples;
};

SoundRun RunWithSound(const TempDir& dir, const std::string& script, int32_t frames) {
    test::WriteTextFile(dir.File("input.txt"), script);
    SoundRun run;
    run.result = test::RunQuorvale({"--headless",
                                    "--frames",
                                    std::to_string(frames),
                                    "--input",
                                    dir.File("input.txt"),
                                    "--audio-out",
                                    dir.File("sound.wav"),
                                    "--state",
                                    "-"},
                                   600);
    std::string error;
    run.state = test::ParseJson(run.result.out, error);
    EXPECT_TRUE(error.empty()) << error << "\n" << run.result.err;
    run.samples = ReadWav(dir.File("sound.wav"));
    EXPECT_EQ(run.samples.size(), static_cast<std::size_t>(frames) * kFrameValues);
    return run;
}

struct Landing {
    int64_t frame = -1;
    int peak = 0;             // the knock's loudest sample
    int left = 0, right = 0;  // its loudest on each side
};

Landing DropAndListen(Drop d) {
    const Floor floor = FloorUnder(d.x, d.y);
    EXPECT_TRUE(floor.clear) << "no clear fall at x " << d.x;
    const int64_t expected = LandingFrame(10, d.y, floor.top - kDroppedBall.radius);
    TempDir dir;
    const SoundRun run = RunWithSound(dir, DropScript(d), static_cast<int32_t>(expected) + 30);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state.at("balls").get<int64_t>(), 1);
    Landing landing;
    landing.frame = FirstSoundingFrame(run.samples);
    EXPECT_EQ(landing.frame, expected) << "dropped at " << d.x << ", " << d.y << " onto " << floor.top;
    if (landing.frame < 0) return landing;
    const auto from = static_cast<std::size_t>(landing.frame) * kFrameValues;
    landing.peak = PeakIn(run.samples, from, from + 6 * kFrameValues);
    landing.left = PeakIn(run.samples, from, from + 6 * kFrameValues, 0);
    landing.right = PeakIn(run.samples, from, from + 6 * kFrameValues, 1);
    return landing;
}

// Silent until the ball lands (the player's squid hangs where it starts until frame 109, and the
// drops are left of its tentacle), then its knock, in the frame the fall gives; from higher up the
// knock is louder.
TEST(SoundEndToEnd, ADroppedBallKnocksAtTheFrameItLandsLouderFromHigher) {
    const Landing low = DropAndListen({50, 480});
    const Landing high = DropAndListen({50, 120});
    EXPECT_GT(low.peak, 0);
    EXPECT_GT(high.peak, low.peak * 1.2);
}

// The knock is on the side of the screen where the ball lands, more so nearer the edge: at
// x = 50 it is almost all left, at x = 710 (two fifths of the way from the centre to the edge) right
// by more than a third.
TEST(SoundEndToEnd, PanFollowsTheSideOfTheScreen) {
    const Landing left = DropAndListen({50, 300});
    EXPECT_GT(left.left, 3 * left.right);
    const Landing right = DropAndListen({710, 200});
    EXPECT_GT(right.right, 1.35 * right.left);
    EXPECT_LT(right.right, 3 * right.left);
}

// M mutes from the frame it is pressed; - and + step the volume, which the state reports.
TEST(SoundEndToEnd, MuteSilencesFromItsFrameAndTheVolumeKeysStep) {
    TempDir dir;
    const std::string script =
        "0 mouse-move 50 200\n5 mouse-down 1\n"
        "20 key-down 189\n21 key-up 189\n22 key-down 189\n23 key-up 189\n"  // 8 -> 6
        "24 key-down 187\n25 key-up 187\n"                                  // -> 7
        "150 key-down 77\n151 key-up 77\n";
    const SoundRun run = RunWithSound(dir, script, 200);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_GT(PeakIn(run.samples, 0, 150 * kFrameValues), 0);
    EXPECT_EQ(PeakIn(run.samples, 150 * kFrameValues, run.samples.size()), 0);
    EXPECT_EQ(run.state.at("volume").get<int64_t>(), 7);
    EXPECT_TRUE(run.state.at("muted").get<bool>());
}

TEST(SoundEndToEnd, TheVolumeStaysWithinItsStepsAndStartsUnmuted) {
    TempDir dir;
    std::string script;
    for (int i = 0; i < 12; ++i)
        script += std::to_string(2 * i) + " key-down 187\n" + std::to_string(2 * i + 1) + " key-up 187\n";
    SoundRun run = RunWithSound(dir, script, 30);
    EXPECT_EQ(run.state.at("volume").get<int64_t>(), 10);
    EXPECT_FALSE(run.state.at("muted").get<bool>());
    script.clear();
    for (int i = 0; i < 12; ++i)
        script += std::to_string(2 * i) + " key-down 189\n" + std::to_string(2 * i + 1) + " key-up 189\n";
    run = RunWithSound(dir, script, 30);
    EXPECT_EQ(run.state.at("volume").get<int64_t>(), 0);
}

// The stored run, listened to: it ends where it always did, and its recording is the same every time.
TEST(SoundEndToEnd, ListeningLeavesTheStoredRunAsItWasAndRecordsTheSameEveryTime) {
    TempDir dir;
    const std::string script = test::ReadTextFile(kData + "untouched-600.txt");
    const SoundRun first = RunWithSound(dir, script, 600);
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    std::string error;
    const Json stored = test::ParseJson(test::ReadTextFile(kData + "untouched-600.json"), error);
    ASSERT_TRUE(error.empty()) << error;
    for (const char* key : {"scroll",
                            "background_scroll",
                            "balls",
                            "squids",
                            "tentacles",
                            "segments",
                            "ball_positions",
                            "squid_positions",
                            "player"}) {
        EXPECT_TRUE(first.state.at(key) == stored.at(key)) << key;
    }
    EXPECT_GT(PeakIn(first.samples, 0, first.samples.size()), 1000);
    TempDir again;
    const SoundRun second = RunWithSound(again, script, 600);
    EXPECT_TRUE(first.samples == second.samples);
}

TEST(SoundEndToEnd, AnAudioOutputThatCannotBeWrittenIsBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    TempDir dir;
    for (const Case& c : {Case{{"--audio-out", "-"}, "--audio-out cannot write to standard output"},
                          Case{{"--audio-out", dir.File("missing/sound.wav")}, "sound.wav"},
                          Case{{"--audio-out"}, "needs a value"},
                          Case{{"--audio-out", dir.File("same"), "--state", dir.File("same")}, "name the same file"}}) {
        std::vector<std::string> args = {"--headless", "--frames", "5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = test::RunQuorvale(args, 120);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A window whose sound output cannot be opened plays silent and says so in one line, the program's
// own: the sound library's chatter (ALSA's "ALSA lib pcm.c:...: Unknown PCM" lines) stays off the
// terminal. ALSA is made to fail on any machine by naming an output it does not have (and the leak
// checker's list of the third-party leaks it let pass is kept out of standard error).
TEST(SoundEndToEnd, NoSoundOutputIsOneLineWithoutTheLibrarysChatter) {
    const std::string shell =
        "unset WAYLAND_DISPLAY; export SDL_AUDIODRIVER=alsa AUDIODEV=quorvale-no-such-output "
        "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\"; "
        "exec xvfb-run -a -s '-screen 0 1280x1024x24' \"$0\" \"$@\"";
    const test::RunResult r = test::RunProgram("/bin/sh", {"-c", shell, QUORVALE_BINARY, "--frames", "2"}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("quorvale: no sound output (", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with("): playing silent\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace quorvale
