// Polled input (presses, clicks, holds, close requests) and input scripts applied frame by frame,
// recorded and replayed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

// A KeyDown does two things: it marks the key as held and adds one to its press count. KeyPressed
// returns that count and sets it back to zero, while KeyHeld only looks, so the order of the reads
// below matters.
TEST(Input, KeyPressCountedOnceAndClearedByReading) {
    OpenFresh();
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 37));
    EXPECT_EQ(KeyHeld(37), 1);
    EXPECT_EQ(KeyPressed(37), 1);
    EXPECT_EQ(KeyPressed(37), 0);
    EXPECT_EQ(KeyHeld(37), 1);
    InjectInput(Event(0, ScriptEvent::Kind::KeyUp, 37));
    EXPECT_EQ(KeyHeld(37), 0);
    EXPECT_EQ(KeyPressed(37), 0);
    // Two presses with a release between them and no read: the count adds up to 2 instead of being
    // a yes/no flag, so a quick double press is not lost.
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 27));
    InjectInput(Event(0, ScriptEvent::Kind::KeyUp, 27));
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 27));
    EXPECT_EQ(KeyPressed(27), 2);
    EXPECT_EQ(KeyPressed(27), 0);
    // Key codes run from 0 to 255. Codes outside that range answer 0 instead of reaching a
    // neighbour's state.
    EXPECT_EQ(KeyPressed(-1), 0);
    EXPECT_EQ(KeyPressed(256), 0);
    EXPECT_EQ(KeyHeld(100000), 0);
}

// A chord counts with the modifiers held as its key went down, even when every key of it is let
// go again before anything reads it (between two frames).
TEST(Input, ChordsCountWithTheModifiersHeldAtThePress) {
    OpenFresh();
    const auto down = [](int32_t key) { InjectInput(Event(0, ScriptEvent::Kind::KeyDown, key)); };
    const auto up = [](int32_t key) { InjectInput(Event(0, ScriptEvent::Kind::KeyUp, key)); };
    down(17);
    down(90);
    up(90);
    up(17);    // Ctrl+Z, all let go
    // The second press of Z has no modifier down. Ctrl and Shift then go down while Z is still
    // held, which must not change the press already counted; only the next down of Z takes both.
    down(90);  // Z alone
    down(16);
    down(17);
    up(90);
    down(90);  // Ctrl+Shift+Z
    EXPECT_EQ(KeyHeld(17), 1);
    // The three presses of key 90 sit under separate modifier sets: Ctrl, none, and Ctrl with
    // Shift. A read takes only the exact set it names, so the second Ctrl read finds 0 and leaves
    // the others alone.
    EXPECT_EQ(KeyPressedInChord(90, kChordCtrl), 1);
    EXPECT_EQ(KeyPressedInChord(90, kChordCtrl), 0);
    EXPECT_EQ(KeyPressedInChord(90, 0), 1);
    EXPECT_EQ(KeyPressedInChord(90, kChordCtrl | kChordShift), 1);
    // Shift was down for one press, but together with Ctrl, so asking for Shift alone finds
    // nothing.
    EXPECT_EQ(KeyPressedInChord(90, kChordShift), 0);
    EXPECT_EQ(KeyPressed(90), 3) << "the plain count is read apart from the chords";
    EXPECT_EQ(KeyPressedInChord(90, 4), 0);
    EXPECT_EQ(KeyPressedInChord(256, 0), 0);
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
    // Mouse buttons are numbered 1 to 3; the numbers just outside on both sides answer 0.
    EXPECT_EQ(MouseClicked(0), 0);
    EXPECT_EQ(MouseClicked(4), 0);
}

TEST(Input, CloseRequestedOnce) {
    OpenFresh();
    EXPECT_EQ(CloseRequested(), 0);
    InjectInput(Event(0, ScriptEvent::Kind::Close));
    // Reading a close request uses it up. A loop that polls it must act on the first 1, since the
    // next read answers 0.
    EXPECT_EQ(CloseRequested(), 1);
    EXPECT_EQ(CloseRequested(), 0);
}

TEST(Input, OpeningResetsInput) {
    OpenFresh();
    InjectInput(Event(0, ScriptEvent::Kind::KeyDown, 65));
    // The key is still down and its press unread here. Opening again must drop both, or state left
    // by one test would reach the next.
    OpenFresh();
    EXPECT_EQ(KeyHeld(65), 0);
    EXPECT_EQ(KeyPressed(65), 0);
}

TEST(InputScript, EventsApplyAtTheirFrame) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::KeyDown, 38),
                      Event(2, ScriptEvent::Kind::KeyUp, 38),
                      Event(2, ScriptEvent::Kind::MouseMove, 5, 6),
                      Event(2, ScriptEvent::Kind::MouseDown, 1)};
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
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
    // The limit of 100 frames only keeps a lost close from looping forever. The check at the top
    // of frame 3 still answers 0; the request shows up after that frame's Flip, when frames has
    // become 4.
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
            // The move is queued ahead of the close, yet only the close is expected in the
            // recording below.
            QueueWindowEvent(Event(0, ScriptEvent::Kind::MouseMove, 5, 5));
            QueueWindowEvent(Event(0, ScriptEvent::Kind::Close));
        }
        Flip(-1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    const std::vector<ScriptEvent> recorded = RecordedInput();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, ScriptEvent::Kind::Close);
    // The event was built with frame 0; the recording stamps it with the frame it came in on, so
    // that a replay ends at the same point.
    EXPECT_EQ(recorded[0].frame, 3);

    RunOptions replay;
    replay.script = recorded;
    // Configuring and opening again starts a new run from frame 0, this time fed by the recorded
    // events instead of the window queue.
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
    // The script's one event belongs to frame 0 and is used up by now. The move and key 37 are
    // still dropped, so having a script is what shuts the window out, not having events left in
    // it.
    QueueWindowEvent(Event(0, ScriptEvent::Kind::MouseMove, 500, 500));
    QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, 37));
    QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, 27));
    Flip(-1);
    EXPECT_EQ(KeyPressed(27), 1);
    EXPECT_EQ(KeyPressed(37), 0);
    EXPECT_EQ(MouseXPos(), 10);
}

// What the script keeps from the game is set aside in order for the replay's timeline, once:
// keys and focus changes, not the pointer.
TEST(InputScript, WindowKeysAndFocusAreSetAsideInOrderWhileTheScriptDrives) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::MouseMove, 10, 20)};
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    const std::vector<ScriptEvent> typed = {Event(0, ScriptEvent::Kind::KeyDown, 18),
                                            Event(0, ScriptEvent::Kind::MouseMove, 5, 5),
                                            Event(0, ScriptEvent::Kind::KeyDown, 39),
                                            Event(0, ScriptEvent::Kind::FocusLost),
                                            Event(0, ScriptEvent::Kind::KeyUp, 39),
                                            Event(0, ScriptEvent::Kind::KeyDown, 27)};
    for (const ScriptEvent& e : typed) QueueWindowEvent(e);
    Flip(-1);
    const std::vector<ScriptEvent> setAside = TakeSetAsideWindowEvents();
    ASSERT_EQ(setAside.size(), 5u);
    for (std::size_t i = 0, j = 0; i < typed.size(); ++i) {
        if (typed[i].kind == ScriptEvent::Kind::MouseMove) continue;
        EXPECT_EQ(setAside[j].kind, typed[i].kind) << i;
        EXPECT_EQ(setAside[j++].a, typed[i].a) << i;
    }
    EXPECT_TRUE(TakeSetAsideWindowEvents().empty());
    EXPECT_EQ(KeyPressed(39), 0);  // kept from the game
    EXPECT_EQ(KeyPressed(27), 1);  // Esc reaches it too
    // Never taken, they do not pile up: the newest are kept.
    for (int32_t i = 0; i < 3000; ++i) QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, i % 200));
    Flip(-1);
    const std::vector<ScriptEvent> newest = TakeSetAsideWindowEvents();
    ASSERT_EQ(newest.size(), 1024u);
    EXPECT_EQ(newest.back().a, 2999 % 200);
    EXPECT_EQ(newest.front().a, (3000 - 1024) % 200);
    // Unscripted, the window's events are the game's own and nothing is set aside.
    ConfigureKit(RunOptions{});
    OpenRecordingWindow(1024, 768);
    QueueWindowEvent(Event(0, ScriptEvent::Kind::KeyDown, 39));
    Flip(-1);
    EXPECT_TRUE(TakeSetAsideWindowEvents().empty());
    EXPECT_EQ(KeyPressed(39), 1);
}

TEST(InputScript, FrameWithoutQueriesStillTakesItsEvents) {
    RunOptions options;
    // The close comes first in its frame on purpose: the key press listed after it must still be
    // applied and recorded.
    options.script = {Event(1, ScriptEvent::Kind::Close), Event(1, ScriptEvent::Kind::KeyDown, 40)};
    options.recordInput = true;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    int frames = 0;
    while (CloseRequested() == 0 && frames < 100) {
        Flip(-1);  // no input query at all
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    // Nothing asked for the key during the loop, so a count of 1 here shows that the Flip alone
    // took in the events of frame 1.
    EXPECT_EQ(KeyPressed(40), 1);
    ASSERT_EQ(RecordedInput().size(), 2u);
    EXPECT_EQ(RecordedInput()[0].frame, 1);
}

// Runs a little game loop that reads the controls every frame; answers a trace of what it saw.
std::string PlayLoop(int maxFrames) {
    std::ostringstream trace;
    while (CloseRequested() == 0 && FramesPresented() < maxFrames) {
        trace << FramesPresented() << ':' << KeyPressed(37) << KeyHeld(37) << MouseClicked(1) << MouseHeld(1) << ','
              << MouseXPos() << ',' << MouseYPos() << ' ';
        Flip(-1);
    }
    trace << "end " << FramesPresented();
    return trace.str();
}

TEST(InputScript, RecordingReplaysToTheSameRun) {
    RunOptions options;
    options.script = {Event(0, ScriptEvent::Kind::MouseMove, 10, 20),
                      Event(1, ScriptEvent::Kind::KeyDown, 37),
                      Event(1, ScriptEvent::Kind::MouseDown, 1),
                      Event(3, ScriptEvent::Kind::KeyUp, 37),
                      Event(4, ScriptEvent::Kind::MouseUp, 1),
                      Event(4, ScriptEvent::Kind::MouseMove, -3, 900),
                      Event(6, ScriptEvent::Kind::Close)};
    options.recordInput = true;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768);
    const std::string first = PlayLoop(50);
    const std::vector<ScriptEvent> recorded = RecordedInput();
    ASSERT_EQ(recorded.size(), options.script.size());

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
    EXPECT_NE(first.find("end 7"), std::string::npos) << first;
}

}  // namespace
}  // namespace quorvale
