// The drawing kit without GL: pacing, input edges and scripts, the draw transform, clamping,
// image loading and cell cutting, text geometry, and the input-script parser. Runs on the
// recording surface of recorder.hpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/detail/draw_state.hpp"
#include "platform/detail/font.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/kit.hpp"
#include "platform/detail/pacing.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

// A picture of cellsX x cellsY cells of `cell` pixels; cell k is filled with red = k, green = 10 + x
// within the cell, blue = 20 + y within the cell, alpha 255.
Picture CellPicture(int cellsX, int cellsY, int cell) {
    // Each pixel tells where it came from, so a test can check cell cutting by reading single
    // texels. In a 4 x 2 sheet of 16-pixel cells, pixel (20, 17) gets red 5 (row 1 * 4 + column
    // 1), green 10 + 4 = 14 and blue 20 + 1 = 21.
    Picture p;
    p.width = cellsX * cell;
    p.height = cellsY * cell;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            // Cells count along a row first, then down. The number is cut to one byte, so red
            // tells cells apart only in pictures of at most 256 cells.
            px[0] = static_cast<std::uint8_t>((y / cell) * cellsX + x / cell);
            px[1] = static_cast<std::uint8_t>(10 + x % cell);
            px[2] = static_cast<std::uint8_t>(20 + y % cell);
            px[3] = 255;
        }
    }
    return p;
}

// Registers `picture` as a PNG resource; the bytes live for the whole test process.
void RegisterPicture(const std::string& name, const Picture& picture) {
    // The outer vector holds pointers, so when it grows it moves only those. The byte buffers stay
    // where they are, and the addresses handed to RegisterResource remain good.
    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> keep;
    keep.push_back(std::make_unique<std::vector<std::uint8_t>>(EncodePng(picture)));
    // A failed ASSERT here leaves only this helper: the resource stays unregistered and the
    // calling test runs on.
    ASSERT_FALSE(keep.back()->empty());
    RegisterResource(name, keep.back()->data(), keep.back()->size());
}

// Configures before opening, as the script tests do too: default options drop the script and
// recording set by an earlier test, and the opening then starts with fresh input, draw state and
// clock.
void OpenFresh(int32_t clockStart = 0) {
    ConfigureKit(RunOptions{});
    OpenRecordingWindow(1024, 768, clockStart);
}

// The reference for the draw transform, worked out in double: the point, relative to the anchor,
// is scaled first, then turned, then moved to the anchor. With anchor (100, 100), 90 degrees and
// scale 1, (32, 0) lands on (100, 132). The y axis points down, so a positive angle turns
// clockwise on the screen.
ScreenPoint Expected(float ax, float ay, float x, float y, float degrees, float sx, float sy) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return ScreenPoint{static_cast<float>(ax + x * std::cos(r) * sx - y * std::sin(r) * sy),
                       static_cast<float>(ay + x * std::sin(r) * sx + y * std::cos(r) * sy)};
}

// The tolerance covers rounding to float; exact results are checked separately where a test needs
// them.
void ExpectNear(ScreenPoint actual, ScreenPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

// --- Pacing ------------------------------------------------------------------------------------

TEST(Pacing, SixtyFramesTakeOneSecond) {
    FramePacer pacer;
    pacer.Start(60, 0);
    // 1000 ms over 60 frames is 16 each with 40 left over. The leftover is carried in sum: 60
    // frames gather 60 * 40 = 2400, which is 40 whole extra milliseconds, so a second is 60 * 16 +
    // 40 = 1000 and sum is back at 0.
    EXPECT_EQ(pacer.step, 16);
    EXPECT_EQ(pacer.rest, 40);
    int32_t clock = 0;
    for (int i = 0; i < 60; ++i) clock += pacer.NextFrame(clock);
    EXPECT_EQ(clock, 1000);
    EXPECT_EQ(pacer.next, 1000);
    EXPECT_EQ(pacer.sum, 0);
    // Ten more seconds end exactly at 11000, so the carried remainder lets no drift build up.
    for (int i = 0; i < 600; ++i) clock += pacer.NextFrame(clock);
    EXPECT_EQ(clock, 11000);
}

TEST(Pacing, FrameLengthsAreSixteenOrSeventeen) {
    FramePacer pacer;
    pacer.Start(60, 5);
    int32_t clock = 5;
    int seventeens = 0;
    for (int i = 0; i < 60; ++i) {
        const int32_t sleep = pacer.NextFrame(clock);
        ASSERT_TRUE(sleep == 16 || sleep == 17) << sleep;
        // Adds one for each frame that took the extra millisecond. The 40 expected below is the
        // remainder of 1000 / 60.
        seventeens += sleep == 17;
        clock += sleep;
    }
    EXPECT_EQ(seventeens, 40);
}

TEST(Pacing, StallRestartsFromNowWithoutCatchingUp) {
    FramePacer pacer;
    pacer.Start(60, 0);
    int32_t clock = 0;
    for (int i = 0; i < 10; ++i) clock += pacer.NextFrame(clock);
    // Ten frames have brought the clock to 166, so this puts it at 666 while the next frame was
    // due at about 183. The pacer answers 0 and takes 666 as its new base; keeping the old base
    // would give a burst of unslept frames until it caught up.
    clock += 500;  // a long frame
    EXPECT_EQ(pacer.NextFrame(clock), 0);
    EXPECT_EQ(pacer.next, clock);
    const int32_t sleep = pacer.NextFrame(clock);  // then it resumes at the normal rhythm
    EXPECT_TRUE(sleep == 16 || sleep == 17);
}

TEST(Pacing, SlightlyLateFrameSleepsOnlyTheRest) {
    FramePacer pacer;
    pacer.Start(60, 0);
    EXPECT_EQ(pacer.NextFrame(10), 6);  // next = 16, clock 10
}

TEST(Pacing, ClockWrapsAround) {
    FramePacer pacer;
    // Starts 100 ms below the largest int32_t, so the clock goes past it within the first seven
    // frames. The pacer has to compare times by their wrapped difference, since after the wrap a
    // later time is a smaller number.
    const int32_t start = std::numeric_limits<int32_t>::max() - 100;
    pacer.Start(60, start);
    // Time is summed apart from the clock, because the wrapped end value minus the start would
    // overflow.
    int64_t elapsed = 0;
    int32_t clock = start;
    for (int i = 0; i < 60; ++i) {
        const int32_t sleep = pacer.NextFrame(clock);
        ASSERT_GE(sleep, 16);
        ASSERT_LE(sleep, 17);
        elapsed += sleep;
        // Adds in unsigned arithmetic, where wrapping is defined; the same sum in int32_t would be
        // signed overflow.
        clock = static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(sleep));
    }
    EXPECT_EQ(elapsed, 1000);
}

TEST(Pacing, FlipPacesTheVirtualClock) {
    OpenFresh(0);
    // Flip(-1) waits by moving the virtual clock, so the pacer's 60 frames a second can be checked
    // without real waiting.
    for (int i = 0; i < 60; ++i) Flip(-1);
    EXPECT_EQ(MillisecondClock(), 1000);
    EXPECT_EQ(FramesPresented(), 60);
    // The stall takes the clock from 1000 to 1300, long past the next due time. The following Flip
    // adds nothing, and the one after it is back to 16 or 17 ms.
    AdvanceVirtualClock(300);  // a stall
    Flip(-1);
    EXPECT_EQ(MillisecondClock(), 1300);
    Flip(-1);
    EXPECT_TRUE(MillisecondClock() == 1316 || MillisecondClock() == 1317);
    Flip(0);  // no pacing
    EXPECT_TRUE(MillisecondClock() == 1316 || MillisecondClock() == 1317);
}

TEST(Clock, VirtualSleepAdvances) {
    OpenFresh(40);
    EXPECT_EQ(MillisecondClock(), 40);
    SleepMillis(10);
    EXPECT_EQ(MillisecondClock(), 50);
    // A negative sleep is taken as none; it must not turn the clock back.
    SleepMillis(-5);
    EXPECT_EQ(MillisecondClock(), 50);
}

// --- Input -------------------------------------------------------------------------------------

ScriptEvent Event(int32_t frame, ScriptEvent::Kind kind, int32_t a = 0, int32_t b = 0) {
    // What a and b mean depends on the kind: a key code or a mouse button in a, or x and y for a
    // pointer move. A close uses neither, hence the zero defaults.
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.a = a;
    e.b = b;
    return e;
}

TEST(Input, KeyPressCountedOnceAndClearedByReading) {
    OpenFresh();
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 37));
    EXPECT_EQ(KeyHeld(37), 1);
    EXPECT_EQ(KeyPressed(37), 1);
    // KeyPressed hands out the presses since the last read and empties the count, while KeyHeld
    // reports the present state and can be asked again and again. A frame that reads KeyPressed
    // twice sees the press only the first time.
    EXPECT_EQ(KeyPressed(37), 0);
    EXPECT_EQ(KeyHeld(37), 1);
    InjectInput(Event(0, ScriptEvent::Kind::KeyUp, 37));
    EXPECT_EQ(KeyHeld(37), 0);
    EXPECT_EQ(KeyPressed(37), 0);
    // Two presses come in before any read. The answer is a count, 2, not a yes or no, so a quick
    // double press within one frame is not lost.
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 27));
    InjectInput(Event(0, ScriptEvent::Kind::KeyUp, 27));
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 27));
    EXPECT_EQ(KeyPressed(27), 2);
    EXPECT_EQ(KeyPressed(27), 0);
    // Key codes run from 0 to 255; codes outside are answered with 0 instead of reaching past the
    // key table.
    EXPECT_EQ(KeyPressed(-1), 0);
    EXPECT_EQ(KeyPressed(256), 0);
    EXPECT_EQ(KeyHeld(100000), 0);
}

TEST(Input, ClicksCountedOnceAndPointerMoves) {
    OpenFresh();
    InjectInput(Event(0, ScriptEvent::Kind::MouseMove, 120, 340));
    EXPECT_EQ(MouseXPos(), 120);
    EXPECT_EQ(MouseYPos(), 340);
    InjectInput(Event(0, ScriptEvent::Kind::MouseDown, 2));
    EXPECT_EQ(MouseHeld(2), 1);
    EXPECT_EQ(MouseHeld(1), 0);
    EXPECT_EQ(MouseClicked(2), 1);
    EXPECT_EQ(MouseClicked(2), 0);
    InjectInput(Event(0, ScriptEvent::Kind::MouseUp, 2));
    EXPECT_EQ(MouseHeld(2), 0);
    // Buttons are numbered 1 to 3, so 0 and 4 lie just outside and give 0.
    EXPECT_EQ(MouseClicked(0), 0);
    EXPECT_EQ(MouseClicked(4), 0);
}

TEST(Input, CloseRequestedOnce) {
    OpenFresh();
    EXPECT_EQ(CloseRequested(), 0);
    InjectInput(Event(0, ScriptEvent::Kind::Close));
    // Injected directly, the close shows at once, and reading it takes it away. A loop that asks
    // twice in one round would miss it the second time.
    EXPECT_EQ(CloseRequested(), 1);
    EXPECT_EQ(CloseRequested(), 0);
}

TEST(Input, OpeningResetsInput) {
    OpenFresh();
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 65));
    // No key-up is sent in between: the opening itself must release the key and forget its unread
    // press.
    OpenFresh();
    EXPECT_EQ(KeyHeld(65), 0);
    EXPECT_EQ(KeyPressed(65), 0);
}

TEST(InputScript, EventsApplyAtTheirFrame) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::KeyDown, 38), Event(2, ScriptEvent::Kind::KeyUp, 38),
                      Event(2, ScriptEvent::Kind::MouseMove, 5, 6), Event(2, ScriptEvent::Kind::MouseDown, 1)};
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    // Events of frame 0 are there before the first Flip. That Flip leads to frame 1, which has
    // none, and the second leads to frame 2, where all three remaining events apply together.
    EXPECT_EQ(KeyPressed(38), 1);
    EXPECT_EQ(KeyHeld(38), 1);
    Flip(-1);
    EXPECT_EQ(KeyHeld(38), 1);
    EXPECT_EQ(MouseXPos(), 0);
    Flip(-1);
    EXPECT_EQ(KeyHeld(38), 0);
    EXPECT_EQ(MouseXPos(), 5);
    EXPECT_EQ(MouseYPos(), 6);
    EXPECT_EQ(MouseClicked(1), 1);
    EXPECT_EQ(MouseHeld(1), 1);
}

TEST(InputScript, CloseLetsItsFrameFinish) {
    RunOptions options;
    options.script = {Event(3, ScriptEvent::Kind::Close)};
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    int frames = 0;
    // At the top of frame 3 the check still answers 0, although the close belongs to that frame;
    // it shows only after the frame's Flip, which makes four frames. The limit of 100 keeps a lost
    // close from hanging the test.
    while (CloseRequested() == 0 && frames < 100) {
        KeyHeld(37);  // the frame reads its controls
        Flip(-1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);  // frames 0..3; frame 3 finished and was presented
    EXPECT_EQ(FramesPresented(), 4);
}

// A close button pressed during frame 3 comes in with frame 3's Flip: the loop ends before frame 4
// starts, as a scripted close of frame 3 does, and the recording replays to the same end.
TEST(Input, LiveCloseEndsTheLoopBeforeTheNextFrame) {
    RunOptions options;
    options.recordInput = true;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    int frames = 0;
    while (CloseRequested() == 0 && frames < 100) {
        KeyHeld(37);
        if (frames == 3) {
            // The window queue is fed during the frame and emptied by Flip. The frame number 0
            // given here does not place the events: the close is recorded under frame 3, when it
            // came in.
            QueueWindowEvent(Event(0, ScriptEvent::Kind::MouseMove, 5, 5));
            QueueWindowEvent(Event(0, ScriptEvent::Kind::Close));
        }
        Flip(-1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    const std::vector<ScriptEvent> recorded = RecordedInput();
    // The pointer move queued before the close is not in the recording: no KeyHeld follows that
    // Flip, as the loop ends on the close. The recording thus holds just what the replay needs to
    // stop after the same four frames.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, ScriptEvent::Kind::Close);
    EXPECT_EQ(recorded[0].frame, 3);

    RunOptions replay;
    replay.script = recorded;
    ConfigureKit(replay);
    OpenRecordingWindow(1024, 768);
    frames = 0;
    while (CloseRequested() == 0 && frames < 100) {
        KeyHeld(37);
        Flip(-1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
}

// While a script drives the game, the window's own input is ignored except what quits it.
TEST(InputScript, EscTypedIntoTheWindowStillCounts) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::MouseMove, 10, 20)};
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    EXPECT_EQ(MouseXPos(), 10);
    // The move and key 37 come before key 27 in the queue, so this also shows that an ignored
    // event does not hold up the ones behind it.
    QueueWindowEvent(Event(0, ScriptEvent::Kind::MouseMove, 500, 500));
    QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, 37));
    QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, 27));
    Flip(-1);
    EXPECT_EQ(KeyPressed(27), 1);
    EXPECT_EQ(KeyPressed(37), 0);
    EXPECT_EQ(MouseXPos(), 10);
}

TEST(InputScript, FrameWithoutQueriesStillTakesItsEvents) {
    RunOptions options;
    options.script = {Event(1, ScriptEvent::Kind::Close), Event(1, ScriptEvent::Kind::KeyDown, 40)};
    options.recordInput = true;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    int frames = 0;
    while (CloseRequested() == 0 && frames < 100) {
        // Nothing asks for input here, so Flip itself has to take the events of frame 1 before
        // moving on. The key-down listed after the close is taken as well, and both are recorded
        // under the frame they belong to.
        Flip(-1);  // no input query at all
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(KeyPressed(40), 1);
    ASSERT_EQ(RecordedInput().size(), 2u);
    EXPECT_EQ(RecordedInput()[0].frame, 1);
}

// Runs a little game loop that reads the controls every frame; answers a trace of what it saw.
std::string PlayLoop(int maxFrames) {
    std::ostringstream trace;
    // FramesPresented counts from the opening of the window, so a trace is only comparable when
    // each run starts with a newly opened one. The limit ends a run whose close fails to come.
    while (CloseRequested() == 0 && FramesPresented() < maxFrames) {
        // Each count is read exactly once a frame, since KeyPressed and MouseClicked empty what
        // they return. A press arriving one frame early or late therefore changes the trace.
        trace << FramesPresented() << ':' << KeyPressed(37) << KeyHeld(37) << MouseClicked(1) << MouseHeld(1)
              << ',' << MouseXPos() << ',' << MouseYPos() << ' ';
        Flip(-1);
    }
    trace << "end " << FramesPresented();
    return trace.str();
}

TEST(InputScript, RecordingReplaysToTheSameRun) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::MouseMove, 10, 20), Event(1, ScriptEvent::Kind::KeyDown, 37),
                      Event(1, ScriptEvent::Kind::MouseDown, 1),     Event(3, ScriptEvent::Kind::KeyUp, 37),
                      Event(4, ScriptEvent::Kind::MouseUp, 1),       Event(4, ScriptEvent::Kind::MouseMove, -3, 900),
                      Event(6, ScriptEvent::Kind::Close)};
    options.recordInput = true;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    const std::string first = PlayLoop(50);
    const std::vector<ScriptEvent> recorded = RecordedInput();
    ASSERT_EQ(recorded.size(), options.script.size());

    // The recording goes through its text form before it is replayed, so a value lost in writing
    // or parsing, such as the negative x of -3, would show up here as well as in the second trace.
    std::stringstream text;
    WriteInputScript(text, recorded);
    const ScriptParse parsed = ParseInputScript(text, "recorded");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.events.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(parsed.events[i].frame, recorded[i].frame);
        EXPECT_EQ(parsed.events[i].kind, recorded[i].kind);
        EXPECT_EQ(parsed.events[i].a, recorded[i].a);
        EXPECT_EQ(parsed.events[i].b, recorded[i].b);
    }
    RunOptions replay;
    replay.script = parsed.events;
    ConfigureKit(replay);
    OpenRecordingWindow(1024, 768);
    EXPECT_EQ(PlayLoop(50), first);
    // Two equal traces could also both have run into the limit of 50. The close of frame 6 must
    // end the run after frames 0 to 6, which is seven.
    EXPECT_NE(first.find("end 7"), std::string::npos) << first;
}

// --- Draw state and transform ------------------------------------------------------------------

TEST(DrawState, DefaultsOnOpening) {
    OpenFresh();
    // Every setting gets a value other than its default, so that anything the second opening fails
    // to reset shows in the checks below.
    SetColor(1, 2, 3);
    SetAlpha(0.5f);
    SetBlend(3);
    SetLineWidth(4);
    SetDrawRotation(30);
    SetDrawScale(2, 3);
    SetDrawOrigin(5, 6);
    OpenFresh();
    float sx = 0, sy = 0;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    // The start values differ from the expected ones, so a call that writes nothing cannot pass.
    int32_t vx = -1, vy = -1, vw = 0, vh = 0;
    GetViewport(vx, vy, vw, vh);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    EXPECT_EQ(vw, 1024);
    EXPECT_EQ(vh, 768);
    EXPECT_EQ(WindowWidth(), 1024);
    EXPECT_EQ(WindowHeight(), 768);
    // One plain line shows the colour, alpha, blend and width in force. Its ends coming out at (1,
    // 2) and (3, 4) also show that the rotation, scale and origin are back to none.
    DrawLine(1, 2, 3, 4, 1);
    ASSERT_EQ(RecordedPrimitives().size(), 1u);
    const DrawnPrimitive& p = RecordedPrimitives()[0];
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 255);
    EXPECT_EQ(p.blue, 255);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.blend, 1);
    EXPECT_EQ(p.lineWidth, 1.0f);
    ExpectNear(p.corners[0], {1, 2});
    ExpectNear(p.corners[1], {3, 4});
}

TEST(DrawState, ColourAndAlphaAreClamped) {
    OpenFresh();
    SetColor(300, -5, 128);
    SetAlpha(2.0f);
    DrawOval(0, 0, 1, 1);
    SetAlpha(-1.0f);
    DrawOval(0, 0, 1, 1);
    // Every comparison with NaN is false, so a plain clamp can let it through. It has to end up as
    // 0, invisible, and not reach the drawing as NaN.
    SetAlpha(std::numeric_limits<float>::quiet_NaN());
    DrawOval(0, 0, 1, 1);
    SetAlpha(0.25f);
    DrawOval(0, 0, 1, 1);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].red, 255);
    EXPECT_EQ(prims[0].green, 0);
    EXPECT_EQ(prims[0].blue, 128);
    EXPECT_EQ(prims[0].alpha, 1.0f);
    EXPECT_EQ(prims[1].alpha, 0.0f);
    EXPECT_EQ(prims[2].alpha, 0.0f);
    EXPECT_EQ(prims[3].alpha, 0.25f);
}

TEST(DrawState, ClsStartsANewFrame) {
    OpenFresh();
    DrawOval(0, 0, 1, 1);
    Cls();
    EXPECT_TRUE(RecordedPrimitives().empty());
}

// The pictures are registered once for all tests of the suite. Before each test auto-centring is
// switched off and the window reopened, so images load with handle (0, 0) and drawing starts from
// the default state, whatever the test before left.
class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPicture("cells64x32.png", CellPicture(4, 2, 16));
        RegisterPicture("one32.png", CellPicture(1, 1, 32));
        // Static, because registering passes only a pointer and a size, and the bytes must outlive
        // this function. They lack the PNG signature, so the name is found but decoding fails.
        static const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        RegisterResource("junk.png", junk, sizeof junk);
    }
    void SetUp() override {
        SetAutoCentreHandles(0);
        OpenFresh();
    }
};

TEST_F(ImageTest, TransformWithHandleRotationScaleAndOrigin) {
    const ImageRef image = LoadImageResource("incbin::one32.png", -1);
    ASSERT_NE(image, nullptr);
    // With the handle at (16, 8), the corners of the 32 x 32 image lie from -16 to 16 in x and
    // from -8 to 24 in y around the anchor.
    SetImageHandlePoint(*image, 16, 8);
    SetDrawOrigin(10, 20);
    // The angles include a negative one and 450, which must come out like 90.
    const float rotations[] = {0.0f, 90.0f, 33.0f, -140.0f, 450.0f};
    for (float r : rotations) {
        Cls();
        SetDrawRotation(r);
        // The negative y scale also flips the image about its handle; the corners keep their order
        // in the list but trade top and bottom on screen.
        SetDrawScale(2.0f, -0.5f);
        DrawImageFrame(*image, 100, 200, 0);
        ASSERT_EQ(RecordedPrimitives().size(), 1u);
        const DrawnPrimitive& p = RecordedPrimitives()[0];
        EXPECT_EQ(p.kind, DrawnPrimitive::Kind::Image);
        EXPECT_EQ(p.imageId, image->id);
        EXPECT_EQ(p.frame, 0);
        // The origin (10, 20) is simply added to the position (100, 200). It is neither turned nor
        // scaled.
        const float ax = 110, ay = 220;
        ExpectNear(p.corners[0], Expected(ax, ay, -16, -8, r, 2.0f, -0.5f));
        ExpectNear(p.corners[1], Expected(ax, ay, 16, -8, r, 2.0f, -0.5f));
        ExpectNear(p.corners[2], Expected(ax, ay, 16, 24, r, 2.0f, -0.5f));
        ExpectNear(p.corners[3], Expected(ax, ay, -16, 24, r, 2.0f, -0.5f));
    }
}

TEST_F(ImageTest, RightAnglesAreExact) {
    const ImageRef image = LoadImageResource("incbin::one32.png", -1);
    ASSERT_NE(image, nullptr);
    SetDrawRotation(90);
    DrawImageFrame(*image, 100, 100, 0);
    const DrawnPrimitive& p = RecordedPrimitives()[0];
    EXPECT_EQ(p.corners[1].x, 100.0f);  // (32, 0) turned a quarter: (0, 32)
    EXPECT_EQ(p.corners[1].y, 132.0f);
}

TEST_F(ImageTest, LinesAndOvalsAreTransformedAboutTheirAnchor) {
    SetDrawOrigin(-5, 5);
    SetDrawRotation(30);
    SetDrawScale(1.5f, 2.0f);
    SetLineWidth(3);
    SetBlend(3);
    // The first point is the anchor, (10, 10) plus the origin, so (5, 15). The second is taken
    // relative to it, (10, 20), before scaling and turning. The line width of 3 is recorded as
    // set, without the scale.
    DrawLine(10, 10, 20, 30, 1);
    DrawOval(50, 60, 8, 4);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].kind, DrawnPrimitive::Kind::Line);
    EXPECT_EQ(prims[0].lineWidth, 3.0f);
    EXPECT_EQ(prims[0].blend, 3);
    EXPECT_EQ(prims[0].frame, 1);
    ExpectNear(prims[0].corners[0], {5, 15});
    ExpectNear(prims[0].corners[1], Expected(5, 15, 10, 20, 30, 1.5f, 2.0f));
    EXPECT_EQ(prims[1].kind, DrawnPrimitive::Kind::Oval);
    ExpectNear(prims[1].corners[0], {45, 65});
    ExpectNear(prims[1].corners[1], Expected(45, 65, 8, 0, 30, 1.5f, 2.0f));
    ExpectNear(prims[1].corners[2], Expected(45, 65, 8, 4, 30, 1.5f, 2.0f));
    ExpectNear(prims[1].corners[3], Expected(45, 65, 0, 4, 30, 1.5f, 2.0f));
}

TEST_F(ImageTest, AutoCentreHandles) {
    const ImageRef plain = LoadImageResource("incbin::one32.png", -1);
    SetAutoCentreHandles(1);
    // The setting counts at the moment of loading: this image gets the handle (16, 16), half its
    // size, while the one loaded before keeps (0, 0).
    const ImageRef centred = LoadImageResource("incbin::one32.png", -1);
    SetAutoCentreHandles(0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(plain->handle_x, 0.0f);
    EXPECT_EQ(centred->handle_x, 16.0f);
    EXPECT_EQ(centred->handle_y, 16.0f);
    EXPECT_EQ(centred->width, 32);
    EXPECT_EQ(centred->frameCount, 1);
    DrawImageFrame(*centred, 100, 100, 0);
    ExpectNear(RecordedPrimitives()[0].corners[0], {84, 84});
    ExpectNear(RecordedPrimitives()[0].corners[2], {116, 116});
}

TEST_F(ImageTest, CellsAreCutLeftToRightThenDown) {
    // Takes 5 cells from cell 2 on. The sheet has 4 columns, so these are cells 2 and 3 of the
    // first row and 4, 5 and 6 of the second, and frame k has red 2 + k.
    const ImageRef image = LoadImageCells("incbin::cells64x32.png", 16, 16, 2, 5, -1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->frameCount, 5);
    const StoredImage* stored = Images().Find(image->id);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->frames.size(), 5u);
    const Atlas& atlas = Images().GetAtlas();
    auto texel = [&](int x, int y, int channel) {
        return atlas.Pixels()[(static_cast<std::size_t>(y) * atlas.Width() + x) * 4 + channel];
    };
    for (int k = 0; k < 5; ++k) {
        const AtlasSpot s = stored->frames[static_cast<std::size_t>(k)];
        EXPECT_EQ(texel(s.x, s.y, 0), 2 + k) << "frame " << k;  // cell first + k
        EXPECT_EQ(texel(s.x + 15, s.y + 15, 1), 10 + 15);
        EXPECT_EQ(texel(s.x + 15, s.y + 15, 2), 20 + 15);
        // The gutter repeats the edge texels.
        EXPECT_EQ(texel(s.x - 1, s.y + 3, 1), 10);
        // The right gutter repeats the last column, 10 + 15 = 25. Without such a border, filtering
        // at the edge of a frame could mix in texels of a neighbour in the atlas. The corners are
        // filled too, as the check at (-1, -1) shows.
        EXPECT_EQ(texel(s.x + 16, s.y + 3, 1), 25);
        EXPECT_EQ(texel(s.x + 3, s.y - 1, 2), 20);
        EXPECT_EQ(texel(s.x + 3, s.y + 16, 2), 35);
        EXPECT_EQ(texel(s.x - 1, s.y - 1, 0), 2 + k);
    }
    DrawImageFrame(*image, 0, 0, 4);
    DrawImageFrame(*image, 0, 0, 5);   // no such frame: nothing
    DrawImageFrame(*image, 0, 0, -1);  // nothing
    EXPECT_EQ(RecordedPrimitives().size(), 1u);
}

TEST_F(ImageTest, NoImageIfFewerCells) {
    // The 64 x 32 sheet has 4 * 2 = 8 cells of 16 x 16, so the first cell plus the count may be at
    // most 8. Asking for more gives no image at all, not one with fewer frames.
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 16, 16, 0, 8, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 1, 8, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 8, 1, -1), nullptr);
    // Only whole cells count: 64 / 20 is 3 columns, with 4 pixels left unused, which makes 6 cells
    // in 2 rows.
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 20, 16, 0, 7, -1), nullptr);  // 3 columns, 2 rows
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 20, 16, 0, 6, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 20, 0, 5, -1), nullptr);  // 4 columns, 1 row
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 16, 20, 0, 4, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 0, 16, 0, 1, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, -1, 1, -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 0, 0, -1), nullptr);
    // The first cell plus the count would overflow int32_t here and could come out negative,
    // seeming to fit; the range check has to avoid that.
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 1, 1, std::numeric_limits<int32_t>::max(), 2, -1), nullptr);
}

TEST_F(ImageTest, MissingOrUnreadableResourcesGiveNoImage) {
    EXPECT_EQ(LoadImageResource("incbin::nothing.png", -1), nullptr);
    EXPECT_EQ(LoadImageResource("one32.png", -1), nullptr);  // no prefix
    EXPECT_EQ(LoadImageResource("incbin::", -1), nullptr);
    EXPECT_EQ(LoadImageResource("", -1), nullptr);
    EXPECT_EQ(LoadImageResource("incbin::junk.png", -1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::nothing.png", 16, 16, 0, 1, -1), nullptr);
    // DecodeResource takes the bare name, unlike the image loaders above, which want the prefix.
    EXPECT_TRUE(DecodeResource("nothing.png").empty());
    EXPECT_FALSE(DecodeResource("one32.png").empty());
}

TEST(Png, EncodeDecodeRoundTrip) {
    const Picture p = CellPicture(3, 2, 5);
    const std::vector<std::uint8_t> bytes = EncodePng(p);
    ASSERT_FALSE(bytes.empty());
    const Picture back = DecodePng(bytes.data(), bytes.size());
    EXPECT_EQ(back.width, 15);
    EXPECT_EQ(back.height, 10);
    EXPECT_EQ(back.rgba, p.rgba);
    // Truncated and corrupted bytes never crash; cut before the image data ends, nothing decodes
    // (a missing IEND chunk, the last 12 bytes, loses no pixel and is forgiven).
    for (std::size_t cut = 0; cut + 12 < bytes.size(); cut += 3) {
        EXPECT_TRUE(DecodePng(bytes.data(), cut).empty()) << "cut at " << cut << " of " << bytes.size();
    }
    std::vector<std::uint8_t> broken = bytes;
    // The PNG signature and header chunk fill the first 33 bytes and stay whole, so the decoder
    // gets past them and into damaged data. The result is dropped because either outcome is fine
    // as long as the call returns.
    for (std::size_t i = 40; i < broken.size(); i += 3) broken[i] ^= 0x5a;
    (void)DecodePng(broken.data(), broken.size());
    EXPECT_TRUE(DecodePng(nullptr, 0).empty());
}

TEST(Png, WriteAndReadFile) {
    test::TempDir dir;
    const Picture p = CellPicture(2, 2, 4);
    EXPECT_EQ(WritePng(dir.File("a.png"), p), "");
    const Picture back = test::ReadPngFile(dir.File("a.png"));
    EXPECT_EQ(back.rgba, p.rgba);
    // An empty string means success, so failures are told apart by a non-empty message: here a
    // folder that does not exist, and a picture with no pixels.
    EXPECT_NE(WritePng(dir.File("no/such/dir/a.png"), p), "");
    EXPECT_NE(WritePng(dir.File("b.png"), Picture{}), "");
}

// --- Text --------------------------------------------------------------------------------------

TEST(Text, GlyphsAdvanceEightAndSkipOtherCodes) {
    OpenFresh();
    SetDrawOrigin(3, 4);
    // The length is given because the text mixes in raw bytes. Of its 8 bytes, 0x01, 0xff and the
    // tab have no glyph and are skipped without advancing, leaving 5; the space and code 127 do
    // count as glyphs.
    DrawString(std::string("A\x01 B\xff\tC\x7f", 8), 10, 20);
    const auto& prims = RecordedPrimitives();
    const int32_t codes[] = {'A', ' ', 'B', 'C', 127};
    ASSERT_EQ(prims.size(), 5u);
    for (std::size_t i = 0; i < prims.size(); ++i) {
        EXPECT_EQ(prims[i].kind, DrawnPrimitive::Kind::Glyph);
        EXPECT_EQ(prims[i].frame, codes[i]);
        EXPECT_EQ(prims[i].imageId, -1);
        // The start is 10 plus the origin's 3, and glyph i stands 8 further for each glyph drawn
        // before it, not for each byte of the string.
        const float x = 13.0f + 8.0f * static_cast<float>(i);
        ExpectNear(prims[i].corners[0], {x, 24});
        ExpectNear(prims[i].corners[1], {x + 8, 24});
        ExpectNear(prims[i].corners[2], {x + 8, 40});
        ExpectNear(prims[i].corners[3], {x, 40});
    }
}

TEST(Text, StringsAreScaledAndRotatedAboutTheirTopLeft) {
    OpenFresh();
    SetDrawScale(2, 3);
    SetDrawRotation(90);
    DrawString("ab", 100, 50);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 2u);
    // The whole string turns about one anchor, not each glyph about its own corner. The second
    // glyph starts at (8, 0), scaled to (16, 0) and turned to (0, 16), so its corner is at (100,
    // 66); its far corner (16, 16) lands on (52, 82).
    ExpectNear(prims[1].corners[0], Expected(100, 50, 8, 0, 90, 2, 3));
    ExpectNear(prims[1].corners[2], Expected(100, 50, 16, 16, 90, 2, 3));
}

TEST(Text, FontGlyphsLieInRowsOneToTwelve) {
    for (int32_t code = kFontFirstCode; code <= kFontLastCode; ++code) {
        int pixels = 0;
        for (int32_t row = 0; row < kFontCellHeight; ++row) {
            for (int32_t col = 0; col < kFontCellWidth; ++col) {
                if (!FontPixel(code, col, row)) continue;
                ++pixels;
                EXPECT_GE(row, 1) << code;
                EXPECT_LE(row, 12) << code;
            }
        }
        if (code == ' ') {
            EXPECT_EQ(pixels, 0);
        } else {
            EXPECT_GT(pixels, 0) << "glyph " << code << " is empty";
        }
    }
    // Codes just outside the font and columns just outside the cell, whose last column is 7, read
    // as unset pixels, so callers need no range check of their own.
    EXPECT_FALSE(FontPixel(31, 3, 5));
    EXPECT_FALSE(FontPixel(128, 3, 5));
    EXPECT_FALSE(FontPixel('H', 8, 5));
    EXPECT_FALSE(FontPixel('H', -1, 5));
}

TEST(Text, GlyphsAreDistinct) {
    // Writes a glyph out as one character per pixel, row by row, so two glyphs compare equal only
    // if every pixel agrees.
    auto bits = [](int32_t code) {
        std::string b;
        for (int32_t row = 0; row < kFontCellHeight; ++row) {
            for (int32_t col = 0; col < kFontCellWidth; ++col) b.push_back(FontPixel(code, col, row) ? '#' : '.');
        }
        return b;
    };
    for (int32_t a = kFontFirstCode; a <= kFontLastCode; ++a) {
        for (int32_t b = a + 1; b <= kFontLastCode; ++b) EXPECT_NE(bits(a), bits(b)) << a << " and " << b;
    }
}

// --- Input-script parser -----------------------------------------------------------------------

TEST(ScriptParser, ReadsEveryEvent) {
    // Besides each kind of event, the text covers what the parser must tolerate: blank lines,
    // leading spaces and tabs, a carriage return before the newline, comments after an event,
    // non-ASCII bytes inside a comment, and the largest frame number.
    std::istringstream in(
        "# a comment\n"
        "\n"
        "0 key-down 27\n"
        "  0\tkey-up   27   # trailing comment\r\n"
        "5 mouse-move -12 99999\n"
        "5 mouse-down 1\n"
        "7 mouse-up 2\n"
        "7 mouse-down 3\n"
        "2147483647 close\n"
        "   # indented comment with bytes \xc3\xa9\n");
    const ScriptParse parse = ParseInputScript(in, "s.txt");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), 7u);
    EXPECT_EQ(parse.events[0].kind, ScriptEvent::Kind::KeyDown);
    EXPECT_EQ(parse.events[0].a, 27);
    EXPECT_EQ(parse.events[1].kind, ScriptEvent::Kind::KeyUp);
    EXPECT_EQ(parse.events[2].kind, ScriptEvent::Kind::MouseMove);
    EXPECT_EQ(parse.events[2].frame, 5);
    EXPECT_EQ(parse.events[2].a, -12);
    EXPECT_EQ(parse.events[2].b, 99999);
    EXPECT_EQ(parse.events[3].kind, ScriptEvent::Kind::MouseDown);
    EXPECT_EQ(parse.events[4].kind, ScriptEvent::Kind::MouseUp);
    EXPECT_EQ(parse.events[4].a, 2);
    EXPECT_EQ(parse.events[6].kind, ScriptEvent::Kind::Close);
    EXPECT_EQ(parse.events[6].frame, 2147483647);
}

// A byte-order mark is skipped at the start of the file only; anywhere else it is junk.
TEST(ScriptParser, ByteOrderMarkAtTheStartIsSkipped) {
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows; joined, the 4 would become part of the last byte's escape.
    std::istringstream marked("\xEF\xBB\xBF" "4 key-down 27\n5 close\n");
    const ScriptParse parse = ParseInputScript(marked, "bom.txt");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), 2u);
    EXPECT_EQ(parse.events[0].frame, 4);
    std::istringstream onlyMark("\xEF\xBB\xBF");
    EXPECT_EQ(ParseInputScript(onlyMark, "m").error, "");
    // On the second line the same three bytes are refused, with the line and column of the first
    // of them.
    std::istringstream later("4 close\n\xEF\xBB\xBF" "5 close\n");
    EXPECT_EQ(ParseInputScript(later, "later.txt").error, "later.txt:2: non-ASCII byte at column 1");
}

TEST(ScriptParser, EmptyScriptIsFine) {
    std::istringstream in("");
    const ScriptParse parse = ParseInputScript(in, "e");
    EXPECT_EQ(parse.error, "");
    EXPECT_TRUE(parse.events.empty());
}

// One bad line and the reason it must be refused for. The text is a std::string so that it can
// hold NUL bytes.
struct HostileLine {
    std::string text;
    std::string expectedError;  // a part of the message after "file:line: "
};

TEST(ScriptParser, RejectsHostileLinesWithFileAndLine) {
    // Entries with a NUL give their length, since the text would otherwise end there. The long
    // ones also pin down the order of checks: length is measured on the raw line, trailing spaces
    // included, and a word must be all digits before its range matters, so 3000 sevens and an x is
    // not a number rather than out of range.
    const std::vector<HostileLine> cases = {
        {"99999999999999999999999 close", "frame"},
        {"2147483648 close", "out of range"},
        {"-1 close", "out of range"},
        {"- close", "expected a number"},
        {"+3 close", "expected a number"},
        {"3x close", "expected a number"},
        {"close", "expected a number"},
        {"3", "missing event"},
        {"3 jump", "unknown event"},
        {"3 KEY-DOWN 27", "unknown event"},
        {"3 key-down", "takes 1 argument"},
        {"3 key-down 27 28", "takes 1 argument"},
        {"3 close now", "takes 0 arguments"},
        {"3 mouse-move 10", "takes 2 arguments"},
        {"3 key-down 256", "out of range"},
        {"3 key-down -1", "out of range"},
        {"3 key-down 99999999999999999999", "out of range"},
        {"3 mouse-down 0", "out of range"},
        {"3 mouse-up 4", "out of range"},
        {"3 mouse-move 100001 0", "out of range"},
        {"3 mouse-move 0 -100001", "out of range"},
        {"3 mouse-move 1.5 2", "expected a number"},
        {std::string("3 close\0", 8), "NUL"},
        {std::string("\0", 1), "NUL"},
        {std::string("# comment \0 here", 16), "NUL"},
        {"3 close\x01", "control character"},
        {"3 \x1b[31mclose", "control character"},
        {"3 cl\xc3\xa9se", "non-ASCII"},
        {"\xff\xfe\xfd", "non-ASCII"},
        {std::string(5000, '1'), "longer than 4096"},
        {"3 key-down 27" + std::string(5000, ' '), "longer than 4096"},
        {std::string(3000, '7') + "x close", "expected a number"},
        {"3 " + std::string(3000, 'j'), "unknown event"},
    };
    for (const HostileLine& c : cases) {
        std::istringstream in("0 key-down 27\n# fine\n" + c.text + "\n9 close\n");
        const ScriptParse parse = ParseInputScript(in, "bad.txt");
        EXPECT_EQ(parse.error.rfind("bad.txt:3: ", 0), 0u) << parse.error;
        EXPECT_NE(parse.error.find(c.expectedError), std::string::npos)
            << "line '" << c.text.substr(0, 60) << "' gave: " << parse.error;
        EXPECT_EQ(parse.events.size(), 1u);
        EXPECT_LT(parse.error.size(), 160u) << "one short line, junk cut";
    }
}

TEST(ScriptParser, FramesMustNotGoBackwards) {
    // Two events in the same frame are allowed; only a smaller frame number than the one before is
    // refused.
    std::istringstream in("4 key-down 1\n4 key-up 1\n3 close\n");
    const ScriptParse parse = ParseInputScript(in, "order.txt");
    EXPECT_EQ(parse.error, "order.txt:3: frame 3 goes backwards (after frame 4)");
}

TEST(ScriptParser, LongLineAtTheLimitIsFine) {
    std::string line = "1 close #";
    // Pads the comment until the line has exactly 4096 characters, the longest that is accepted.
    // Comment text counts towards the limit.
    line += std::string(4096 - line.size(), 'x');
    std::istringstream in(line + "\n2 close");  // no final newline either
    const ScriptParse parse = ParseInputScript(in, "long.txt");
    EXPECT_EQ(parse.error, "");
    EXPECT_EQ(parse.events.size(), 2u);
}

TEST(ScriptParser, BinaryJunkNeverCrashes) {
    std::string junk;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The
    // multiplication wraps in uint32_t, and the top byte is used because the low bits of such a
    // generator repeat after short periods.
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        junk.push_back(static_cast<char>(x >> 24));
    }
    std::istringstream in(junk);
    const ScriptParse parse = ParseInputScript(in, "junk.bin");
    EXPECT_EQ(parse.error.rfind("junk.bin:", 0), 0u);
}

TEST(ScriptParser, WriterOutputParsesBack) {
    // The values lie at the edges of what the parser accepts: key 255, pointer positions of
    // -100000 and 100000, and button 3. The frames are in rising order, as the parser demands.
    const std::vector<ScriptEvent> events = {Event(0, ScriptEvent::Kind::KeyDown, 255),
                                             Event(0, ScriptEvent::Kind::MouseMove, -100000, 100000),
                                             Event(12, ScriptEvent::Kind::MouseUp, 3), Event(12, ScriptEvent::Kind::Close)};
    std::stringstream text;
    WriteInputScript(text, events);
    const ScriptParse parse = ParseInputScript(text, "w");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(parse.events[i].frame, events[i].frame);
        EXPECT_EQ(parse.events[i].kind, events[i].kind);
        EXPECT_EQ(parse.events[i].a, events[i].a);
        EXPECT_EQ(parse.events[i].b, events[i].b);
    }
}

// --- Ending and support ------------------------------------------------------------------------

TEST(Ending, EndProgramThrowsItsStatus) {
    try {
        EndProgram(3);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 3);
        // Returning from the handler skips the failure below, which is reached only if EndProgram
        // comes back without throwing.
        return;
    }
    ADD_FAILURE() << "EndProgram returned";
}

TEST(Support, JsonParsesTheStateShape) {
    std::string error;
    // In the raw string the second hud entry holds an escaped quote and an escaped backslash, so
    // the u0041 after it is plain text and must not become an A.
    const test::Json j = test::Json::Parse(
        R"({ "frame": 120, "scroll": [0, -2.5e1], "balls": 0, "squid_positions": [[450.0, 301.2]],
             "hud": [" FPS : 60", "a\"b\\u0041"], "player": { "alive": true, "x": 450.0, "dead": false, "n": null } })",
        error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(j["frame"].asInt(), 120);
    EXPECT_EQ(j["scroll"][1].asNumber(), -25.0);
    EXPECT_EQ(j["squid_positions"][0][1].asNumber(), 301.2);
    EXPECT_EQ(j["hud"][1].asString(), "a\"b\\u0041");
    EXPECT_TRUE(j["player"]["alive"].asBool());
    EXPECT_TRUE(j["player"]["n"].isNull());
    // A missing key reads as null, just like a key whose value is null; has() tells whether the
    // key is there.
    EXPECT_TRUE(j["missing"].isNull());
    EXPECT_TRUE(j.has("balls"));
    (void)test::Json::Parse("{\"a\": [1, 2", error);
    // Input that stops inside an array is an error, and so is text after a complete value, as in
    // the next case.
    EXPECT_NE(error, "");
    (void)test::Json::Parse("{} x", error);
    EXPECT_NE(error, "");
}

TEST(Support, RunProgramCapturesOutputAndStatus) {
    // The shell writes to both streams and ends with status 3, so mixed-up streams or a lost
    // status would show.
    const test::RunResult r = test::RunProgram("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    // A program that cannot be started is reported through a non-zero exit code, so callers can
    // check that one field for both kinds of failure.
    const test::RunResult missing = test::RunProgram("/no/such/program", {});
    EXPECT_NE(missing.exitCode, 0);
}

}  // namespace
}  // namespace quorvale
