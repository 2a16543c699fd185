// Long runs: objects that come and go by the hundred thousand, and a monkey on the controls.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "app/sound.hpp"
#include "support/program_fixture.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using Endurance = testing::GameTest;
using EnduranceOfTheProgram = testing::ProgramTest;

// What the world should hold for the objects in the lists: a body and shape per ball; per squid a
// body and shape, and per segment a body, a circle, a rectangle but for the first, two joints.
struct Census {
    int bodies = 0, shapes = 0, joints = 0;
};

Census Expected() {
    Census c;
    const int32_t balls = TBall::Count();
    c.bodies += balls;
    c.shapes += balls;
    testing::EachSquid([&c](const std::shared_ptr<TSquid>& squid) {
        const int32_t segments = squid->_tentacle->Count();
        c.bodies += 1 + segments;
        c.shapes += 1 + segments + std::max(segments - 1, 0);
        c.joints += 2 * segments;
    });
    return c;
}

void ExpectWorldHoldsExactlyTheLists(CPSpace& world) {
    const Census expected = Expected();
    EXPECT_EQ(world.BodyCount(), expected.bodies);
    EXPECT_EQ(world.ShapeCount(), expected.shapes);
    EXPECT_EQ(world.JointCount(), expected.joints);
    EXPECT_EQ(testing::TentacleCount(), testing::SquidCount());
}

void Pass() {
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
}

// Spawned beyond the level's sides, every ball and squid leaves at once: marked dead in one pass,
// released in the next.
TEST_F(Endurance, ChurnOfAHundredThousandBallsAndFiveThousandSquids) {
    auto keeper = TBall::Spawn(ForegroundRef(), Vec2(108, 500));
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const float x = (i % 2 == 0) ? -40.0f - static_cast<float>(i % 50) : 2060.0f + static_cast<float>(i % 50);
            TBall::Spawn(ForegroundRef(), Vec2(x, 100.0f + static_cast<float>(i % 500)));
        }
        for (int i = 0; i < 50; ++i) {
            TSquid::Spawn(ForegroundRef(), Vec2(-300.0f - 40.0f * static_cast<float>(i), 300.0f));
        }
        testing::GameLevel().update(CameraTarget());
        Pass();
        Pass();
        ASSERT_EQ(TBall::Count(), 1) << "round " << round;
        ASSERT_EQ(testing::SquidCount(), 1) << "round " << round;
    }
    ExpectWorldHoldsExactlyTheLists(World());
    EXPECT_EQ(World().BodyCount(), 1 + 16);
    EXPECT_EQ(DynamicObjectCount(), 1 + 16);
}

// The keys the monkey presses: the player's, the sandbox's (pause, one frame, restart, the help,
// debug and profile overlays), the sound's (mute, volume) and the editor's (on and off, and what it
// takes without Ctrl: layer, bounds, fill, the player's start, redo, undo). Never Esc (it quits),
// Ctrl (a save writes a file), F12 (a screenshot writes one) or L (another level holds objects the
// census below does not count).
// The arrows, A, space, Enter; P, N, R, F1, F2, F3; M, -, +; E, Tab, B, F, S, Y, Z.
constexpr int32_t kMonkeyKeys[] = {37,  38, 39,  40,  65, 32, 13, 80, 78, 82, 112, 113,
                                   114, 77, 189, 187, 69, 9,  66, 70, 83, 89, 90};
constexpr std::size_t kValuesPerFrame = 2 * 800;  // the recorded mix: 800 stereo samples a frame

// Seeded random input for 10,000 frames of the program's own frame: keys, buttons, the pointer
// anywhere in the window, clicks in bursts, the middle button's grab. Every frame the count line
// must match the lists and the world must hold exactly what the lists own, whether the world
// played, stood paused or ran under the editor; and every frame adds one frame of sound.
TEST_F(EnduranceOfTheProgram, MonkeyOnTheControls) {
    std::mt19937 random(20261215);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
    constexpr int kKeys = static_cast<int>(std::size(kMonkeyKeys));
    bool leftHeld = false, middleHeld = false;
    int frame = 0;
    // A button pressed now and then and held a short while, so the population stays in the hundreds.
    auto burst = [&](bool& held, int32_t button, int letGoPercent) {
        if (!held && chance(1)) {
            held = true;
            InjectInput({frame, ScriptEvent::Kind::MouseDown, button, 0});
        } else if (held && chance(letGoPercent)) {
            held = false;
            InjectInput({frame, ScriptEvent::Kind::MouseUp, button, 0});
        }
    };
    int32_t pausedFrames = 0, editorFrames = 0;
    for (; frame < 10000; ++frame) {
        if (chance(10)) InjectInput({frame, ScriptEvent::Kind::MouseMove, pick(-20, 1043), pick(-20, 787)});
        if (chance(8)) {
            const int32_t key = kMonkeyKeys[pick(0, kKeys - 1)];
            InjectInput({frame, chance(50) ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0});
        }
        burst(leftHeld, 1, 15);
        burst(middleHeld, 3, 5);  // the grab
        if (chance(1)) {
            for (int clicks = pick(1, 4); clicks > 0; --clicks) {
                InjectInput({frame, ScriptEvent::Kind::MouseDown, 2, 0});
                InjectInput({frame, ScriptEvent::Kind::MouseUp, 2, 0});
            }
        }
        ASSERT_FALSE(PlayFrame().ended) << "frame " << frame;
        pausedFrames += CurrentSandboxState().paused ? 1 : 0;
        editorFrames += Game().editor.Editing() ? 1 : 0;
        // One body per ball, squid and segment: the count the line must show.
        ASSERT_EQ(testing::HudCountLine(), testing::HudCountLineFor(Expected().bodies)) << "frame " << frame;
        if (frame % 500 == 0) ExpectWorldHoldsExactlyTheLists(testing::GameWorld());
    }
    ExpectWorldHoldsExactlyTheLists(testing::GameWorld());
    EXPECT_EQ(FramesPlayed(), 10000);
    EXPECT_EQ(RecordedSound().size(), static_cast<std::size_t>(FramesPlayed()) * kValuesPerFrame);
    // The monkey reached the paused world and the editor, or they were never inside the run.
    EXPECT_GT(pausedFrames, 0);
    EXPECT_GT(editorFrames, 0);
    RecordProperty("balls", TBall::Count());
    RecordProperty("squids", testing::SquidCount());
    RecordProperty("paused_frames", pausedFrames);
    RecordProperty("editor_frames", editorFrames);
}

}  // namespace
}  // namespace quorvale
