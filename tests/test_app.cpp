// The application: the FPS window, the controls and the player's squid, on the recording kit.
#include <gtest/gtest.h>

#include <climits>

#include "app/controls.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

// Frames of `ms` virtual milliseconds each: ShowFps then the clock moves on.
class Fps : public ::testing::Test {
protected:
    void Open(int32_t clockStart) {
        OpenRecordingWindow(1024, 768, clockStart);
        PrepareGame();
    }
    int32_t Frame(int32_t ms) {
        ShowFps();
        AdvanceVirtualClock(ms);
        return testing::Fps().value;
    }
};

TEST_F(Fps, FirstSecondShowsZeroThenWholeWindows) {
    Open(5000);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Frame(20), 0) << i;  // 0 .. 980 ms
    EXPECT_EQ(testing::Fps().deadline, 6000);
    EXPECT_EQ(Frame(20), 51);  // the call at 1000 ms publishes 51 frames
    EXPECT_EQ(testing::Fps().deadline, 7000);
    EXPECT_EQ(testing::HudLine(2), " FPS : 0");  // drawn before that frame was counted
    for (int i = 0; i < 49; ++i) Frame(20);
    EXPECT_EQ(testing::Fps().value, 51);
    EXPECT_EQ(Frame(20), 50);
    EXPECT_EQ(testing::HudLine(2), " FPS : 51");
}

TEST_F(Fps, AfterAStallTheDeadlineCatchesUpOneWindowPerFrame) {
    Open(0);
    EXPECT_EQ(Frame(500), 0);
    EXPECT_EQ(Frame(3700), 0);  // this frame takes 3.7 s: the next one sees 4200 ms
    EXPECT_EQ(Frame(0), 3);
    EXPECT_EQ(testing::Fps().deadline, 2000);
    EXPECT_EQ(Frame(0), 1);
    EXPECT_EQ(Frame(0), 1);
    EXPECT_EQ(Frame(0), 1);
    EXPECT_EQ(testing::Fps().deadline, 5000);
    EXPECT_EQ(Frame(0), 1);  // the deadline is ahead again: this frame is counted, not published
    EXPECT_EQ(testing::Fps().frames, 1);
    EXPECT_EQ(testing::Fps().deadline, 5000);
}

// The deadline passes the top of the 32-bit range before the clock does; the windows go on.
TEST_F(Fps, KeepsCountingAcrossTheClockWrap) {
    Open(INT32_MAX - 500);
    std::vector<int32_t> published;
    for (int i = 0; i < 300; ++i) {
        const int32_t deadline = testing::Fps().deadline;
        Frame(20);
        if (i > 0 && testing::Fps().deadline != deadline) published.push_back(testing::Fps().value);
    }
    EXPECT_EQ(published, (std::vector<int32_t>{51, 50, 50, 50, 50}));
}

using Controls = testing::GameTest;

void Press(ScriptEvent::Kind kind, int32_t a, int32_t b = 0) { InjectInput({0, kind, a, b}); }

TEST_F(Controls, StartHasTheSquidAndItsTentacle) {
    EXPECT_EQ(DynamicObjectCount(), 16);
    EXPECT_EQ(testing::Player()->_body->GetPosition(), Vec2(450, 300));
    EXPECT_EQ(CameraTarget(), Vec2(-190, -180));
}

TEST_F(Controls, HeldLeftButtonMakesABallEveryFrameAtThePointerPlusScroll) {
    Foreground().ScrollX = 992;
    Press(ScriptEvent::Kind::MouseMove, 10, 20);
    Press(ScriptEvent::Kind::MouseDown, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadControls(), QuitAsked::No);
    ASSERT_EQ(TBall::Count(), 3);
    EXPECT_EQ(testing::Balls().begin()->get()->_body->GetPosition(), Vec2(1002, 20));
    Press(ScriptEvent::Kind::MouseUp, 1);
    EXPECT_EQ(ReadControls(), QuitAsked::No);
    EXPECT_EQ(TBall::Count(), 3);
}

TEST_F(Controls, RightClicksBetweenTwoFramesMakeOneSquidAfterTheBall) {
    Press(ScriptEvent::Kind::MouseMove, 300, 200);
    for (int i = 0; i < 3; ++i) {
        Press(ScriptEvent::Kind::MouseDown, 2);
        Press(ScriptEvent::Kind::MouseUp, 2);
    }
    Press(ScriptEvent::Kind::MouseDown, 1);
    EXPECT_EQ(ReadControls(), QuitAsked::No);
    EXPECT_EQ(TBall::Count(), 1);
    EXPECT_EQ(testing::SquidCount(), 2);
    EXPECT_EQ(DynamicObjectCount(), 16 + 1 + 8);
    EXPECT_EQ(testing::SquidCount(), 2);
    EXPECT_EQ(std::next(testing::Squids().begin())->get()->_body->GetPosition(), Vec2(300, 200));
    EXPECT_EQ(ReadControls(), QuitAsked::No);
    EXPECT_EQ(testing::SquidCount(), 2);  // the clicks were counted once
}

TEST_F(Controls, ArrowsPushThePlayerInWorldAxes) {
    struct Case {
        std::vector<int32_t> keys;
        CPVect change;
    };
    const Case cases[] = {
        {{38}, Vec2(0, -43.75f)},
        {{37, 39}, Vec2(0, 0)},
        {{39, 40}, Vec2(43.75f, 43.75f)},
        {{}, Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        for (int32_t k : c.keys) Press(ScriptEvent::Kind::KeyDown, k);
        const CPVect before = testing::Player()->_body->GetVelocity();
        EXPECT_EQ(ReadControls(), QuitAsked::No);
        const CPVect after = testing::Player()->_body->GetVelocity();
        EXPECT_NEAR(after.x - before.x, c.change.x, 1e-3f);
        EXPECT_NEAR(after.y - before.y, c.change.y, 1e-3f);
        for (int32_t k : c.keys) Press(ScriptEvent::Kind::KeyUp, k);
    }
}

TEST_F(Controls, EscEndsBeforeABallIsMade) {
    Press(ScriptEvent::Kind::MouseDown, 1);
    Press(ScriptEvent::Kind::KeyDown, 27);
    EXPECT_EQ(ReadControls(), QuitAsked::Yes);
    EXPECT_EQ(TBall::Count(), 0);
}

// Once the player's squid has left and been removed, the camera stays where it was, the arrows
// push nothing and the rest of the game goes on.
TEST_F(Controls, LifeAfterThePlayerHasGone) {
    testing::GameLevel().update(CameraTarget());
    testing::Player()->_body->SetPosition(Vec2(1500, 900));
    const CPVect lastTarget = CameraTarget();
    TSquid::UpdateAll();
    TSquid::UpdateAll();
    ASSERT_EQ(testing::Player()->_body, nullptr);
    EXPECT_EQ(DynamicObjectCount(), 0);
    Press(ScriptEvent::Kind::KeyDown, 39);
    Press(ScriptEvent::Kind::MouseMove, 100, 100);
    Press(ScriptEvent::Kind::MouseDown, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ReadControls(), QuitAsked::No);
        EXPECT_EQ(CameraTarget(), lastTarget);
        testing::GameLevel().update(CameraTarget());
        TBall::UpdateAll();
        TSquid::UpdateAll();
        TTentacle::UpdateAll();
    }
    EXPECT_EQ(Foreground().ScrollX, 860);  // 1500 - 640, held
    EXPECT_EQ(TBall::Count(), 5);
}

}  // namespace
}  // namespace quorvale
