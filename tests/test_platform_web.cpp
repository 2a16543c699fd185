// The browser build's pure parts, run natively: frame stepping from elapsed time, touch gestures
// as mouse events, the keys the page keeps from the browser, and the float text the state uses
// where the library has no float to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/float_text.hpp"
#include "platform/detail/frame_steps.hpp"
#include "platform/detail/page_keys.hpp"
#include "platform/detail/touch_gestures.hpp"

namespace quorvale {
namespace {

// --- Frame steps --------------------------------------------------------------------------------

// Game frames run by `count` animation frames `intervalMs` apart (the first at 1000 ms).
int32_t GameFramesFor(double intervalMs, int count) {
    FrameSteps steps;
    int32_t total = 0;
    for (int i = 0; i < count; ++i) total += steps.Due(1000.0 + intervalMs * i);
    return total;
}

TEST(FrameSteps, GameRunsAtSixtyFramesPerSecondWhateverTheDisplayRate) {
    struct Case {
        double hertz;
        int seconds;
    };
    for (const Case c : {Case{60.0, 10}, Case{120.0, 10}, Case{144.0, 10}, Case{75.0, 10}, Case{30.0, 10}}) {
        const int animationFrames = static_cast<int>(c.hertz * c.seconds);
        const int32_t frames = GameFramesFor(1000.0 / c.hertz, animationFrames + 1);
        // The first animation frame runs one game frame at once; then 60 per second of display time.
        EXPECT_NEAR(frames, 1 + 60 * c.seconds, 1) << c.hertz << " Hz";
    }
}

TEST(FrameSteps, OneHundredTwentyBrowserFramesAdvanceSixtyGameFramesAt120Hz) {
    FrameSteps steps;
    steps.Due(0.0);
    int32_t frames = 0;
    for (int i = 1; i <= 120; ++i) {
        const int32_t due = steps.Due(1000.0 / 120.0 * i);
        EXPECT_LE(due, 1) << i;  // never two at once: each game frame is shown
        frames += due;
    }
    EXPECT_EQ(frames, 60);
}

TEST(FrameSteps, A60HzDisplayWithJitterRunsOneGameFrameEachTime) {
    FrameSteps steps;
    steps.Due(0.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    double t = 0.0;
    for (int i = 0; i < 600; ++i) {
        t = 1000.0 / 60.0 * (i + 1) + jitter(random);
        EXPECT_EQ(steps.Due(t), 1) << i;
    }
}

TEST(FrameSteps, ALongStallCatchesUpOnlyAFewFrames) {
    FrameSteps steps;
    steps.Due(0.0);
    EXPECT_EQ(steps.Due(5000.0), FrameSteps::kMostFrames);  // a hidden tab: five seconds
    EXPECT_EQ(steps.Due(5000.0 + 1000.0 / 60.0), 1);        // then on as before
    EXPECT_EQ(steps.Due(5000.0), 0);                        // time going back runs nothing
}

// --- Touch gestures ----------------------------------------------------------------------------

using Kind = ScriptEvent::Kind;

struct Expected {
    Kind kind;
    int32_t a;
    int32_t b;
};

void ExpectEvents(const std::vector<ScriptEvent>& got, const std::vector<Expected>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << what << " #" << i;
        EXPECT_EQ(got[i].a, want[i].a) << what << " #" << i;
        if (want[i].kind == Kind::MouseMove) {
            EXPECT_EQ(got[i].b, want[i].b) << what << " #" << i;
        }
    }
}

TEST(TouchGestures, OneFingerHoldsTheLeftButtonWhereItIs) {
    TouchGestures touches;
    std::vector<ScriptEvent> out;
    touches.Update({{100, 200}}, 0.0, out);
    touches.Update({{110, 220}}, 16.0, out);
    touches.Update({}, 500.0, out);
    ExpectEvents(
        out,
        {{Kind::MouseMove, 100, 200}, {Kind::MouseDown, 1, 0}, {Kind::MouseMove, 110, 220}, {Kind::MouseUp, 1, 0}},
        "hold");
}

TEST(TouchGestures, TwoFingerTapIsARightClickBetweenThem) {
    struct Case {
        std::string name;
        bool firstFingerAlone;  // one finger lands a moment before the second
        double liftAt;
        bool clicks;
    };
    for (const Case& c : {Case{"together", false, 120.0, true},
                          Case{"one then two", true, 150.0, true},
                          Case{"held too long", false, 900.0, false}}) {
        TouchGestures touches;
        std::vector<ScriptEvent> out;
        if (c.firstFingerAlone) touches.Update({{100, 100}}, 0.0, out);
        touches.Update({{100, 100}, {300, 200}}, 10.0, out);
        touches.Update({{300, 200}}, c.liftAt, out);  // one lifts: the tap is decided
        touches.Update({}, c.liftAt + 5.0, out);
        std::vector<Expected> want;
        if (c.firstFingerAlone) {
            want = {{Kind::MouseMove, 100, 100}, {Kind::MouseDown, 1, 0}, {Kind::MouseUp, 1, 0}};
        }
        if (c.clicks) {
            want.push_back({Kind::MouseMove, 200, 150});
            want.push_back({Kind::MouseDown, 2, 0});
            want.push_back({Kind::MouseUp, 2, 0});
        }
        ExpectEvents(out, want, c.name);
    }
}

TEST(TouchGestures, WhatIsLeftOfAGestureStartsNothingUntilAllFingersLift) {
    TouchGestures touches;
    std::vector<ScriptEvent> out;
    touches.Update({{1, 1}, {2, 2}, {3, 3}}, 0.0, out);  // three fingers: ignored
    touches.Update({{1, 1}}, 50.0, out);
    touches.Update({}, 60.0, out);
    EXPECT_TRUE(out.empty());
    touches.Update({{40, 50}}, 100.0, out);  // a new touch works again
    ExpectEvents(out, {{Kind::MouseMove, 40, 50}, {Kind::MouseDown, 1, 0}}, "after");
}

// --- Keys kept from the browser ----------------------------------------------------------------

// The game's keys whose browser defaults would leave the game are kept; letters (the sandbox's P,
// N, R), Esc (docs/page.md's end of a run) and the browser's other shortcuts are not.
TEST(PageKeys, TheGamesKeysWithBrowserDefaultsAreKeptAndNoOthers) {
    struct Case {
        uint32_t code;
        bool control;
        bool kept;
    };
    const Case cases[] = {
        {112, false, true},  {113, false, true},  {114, false, true}, {122, false, true},  // F1 F2 F3 F11
        {123, false, true},  {9, false, true},    {83, true, true},   {90, true, true},    // F12 Tab ^S ^Z
        {37, false, true},   {38, false, true},   {39, false, true},  {40, false, true},   // the arrows
        {32, false, true},   {33, false, true},   {36, false, true},                       // space, page keys
        {27, false, false},  {83, false, false},  {90, false, false}, {80, false, false},  // Esc, S, Z, P
        {115, false, false}, {121, false, false}, {82, true, false},  {87, true, false},   // F4 F10 ^R ^W
        {13, false, false},  {0, false, false},   {89, true, true},   {89, false, false},  // ^Y (the editor's redo), Y
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeptFromBrowser(PageKey{c.code, c.control}), c.kept)
            << "key " << c.code << (c.control ? " with Ctrl" : "");
    }
}

TEST(PageKeys, CmdIsCtrlOnAMacOnly) {
    struct Case {
        uint32_t code;
        bool mac;
        uint32_t game;
    };
    const Case cases[] = {
        {91, true, 17},
        {93, true, 17},
        {224, true, 17},  // Cmd, left, right and Firefox's
        {91, false, 91},
        {93, false, 93},
        {224, false, 224},  // the Windows key and the menu key stay apart
        {17, true, 17},
        {17, false, 17},
        {90, true, 90},  // Ctrl is Ctrl everywhere; Z is Z
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameKeyCode(c.code, c.mac), c.game) << "key " << c.code << (c.mac ? " on a Mac" : "");
    }
}

// --- Float text --------------------------------------------------------------------------------

std::string ByToChars(float v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

TEST(FloatText, PrintfTextEqualsToCharsForChosenValues) {
    for (const float v : {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          450.0f,
                          301.2f,
                          0.1f,
                          1.0e-5f,
                          1.5e-7f,
                          123456.78f,
                          1.0e20f,
                          3.4028235e38f,
                          1.17549435e-38f,
                          1.0e-45f,
                          100.0f,
                          1234567.0f,
                          12345678.0f,
                          0.00012f}) {
        EXPECT_EQ(FloatTextByPrintf(v), ByToChars(v)) << ByToChars(v);
    }
}

TEST(FloatText, PrintfTextEqualsToCharsForRandomFloats) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-20000.0f, 20000.0f);
    std::uniform_int_distribution<uint32_t> bits;
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 5; ++i) {
        float v = position(random);
        if (i % 2 == 1) {  // every finite float is possible
            const uint32_t b = bits(random);
            std::memcpy(&v, &b, sizeof v);
            if (!std::isfinite(v)) continue;
        }
        if (FloatTextByPrintf(v) != ByToChars(v)) {
            ++mismatches;
            ADD_FAILURE() << ByToChars(v) << " vs " << FloatTextByPrintf(v);
        }
    }
}

}  // namespace
}  // namespace quorvale
