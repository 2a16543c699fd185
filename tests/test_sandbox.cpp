// The sandbox on the recording kit, driven by input scripts as the program replays them: pause,
// one frame at a time, restart, the grab, and what the overlays draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "app/command_line.hpp"
#include "app/game.hpp"
#include "app/grab.hpp"
#include "app/sandbox.hpp"
#include "app/state.hpp"
#include "editor/editor_session.hpp"
#include "input/bindings.hpp"
#include "level/builtin_levels.hpp"
#include "overlays/help.hpp"
#include "overlays/panel.hpp"
#include "platform/run_options.hpp"
#include "profiling/frame_profile.hpp"
#include "support/program_fixture.hpp"
#include "support/world_fixture.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using Kind = ScriptEvent::Kind;
using Script = std::vector<ScriptEvent>;

ScriptEvent At(int32_t frame, Kind kind, int32_t a, int32_t b = 0) { return {frame, kind, a, b}; }
ScriptEvent Press(int32_t frame, int32_t key) { return At(frame, Kind::KeyDown, key); }

// The program's start-up on the recording kit, replaying `script` as --input does.
void StartScripted(Script script) { testing::StartHeadlessProgram(std::move(script)); }

void EndScripted() { testing::CloseHeadlessProgram(); }

// The state without the frame counter and the sandbox's own line: the world, the lists, the
// player, the camera and the heads-up text.
std::string WorldPart(const std::string& state) {
    std::string out;
    std::size_t start = state.find('\n') + 1;
    while (start < state.size()) {
        const std::size_t end = state.find('\n', start);
        const std::string line = state.substr(start, end - start + 1);
        if (line.find("\"paused\"") == std::string::npos) out += line;
        start = end + 1;
    }
    return out;
}

std::string RunScript(const Script& script, int32_t frames) {
    StartScripted(script);
    for (int32_t i = 0; i < frames; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::string state = StateJson(frames);
    EndScripted();
    return state;
}

// Rain, a released squid, steering and more rain, over 240 frames; nothing held at frame 100.
Script Play(int32_t shift = 0) {
    Script s = {
        At(0, Kind::MouseMove, 500, 100),
        At(2, Kind::MouseDown, 1),
        At(50, Kind::MouseUp, 1),
        At(55, Kind::MouseMove, 300, 150),
        At(55, Kind::MouseDown, 2),
        At(56, Kind::MouseUp, 2),
        At(60, Kind::KeyDown, 39),
        At(100, Kind::KeyUp, 39),
        At(110, Kind::KeyDown, 38),
        At(140, Kind::KeyUp, 38),
        At(150, Kind::MouseMove, 700, 120),
        At(150, Kind::MouseDown, 1),
        At(190, Kind::MouseUp, 1),
    };
    for (ScriptEvent& e : s) e.frame += shift;
    return s;
}

// The events of `s` from frame `from` on, moved `by` frames later.
Script Delayed(Script s, int32_t from, int32_t by) {
    for (ScriptEvent& e : s) {
        if (e.frame >= from) e.frame += by;
    }
    return s;
}

Script Joined(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A pause of 25 frames from frame 70, with the world's controls used meanwhile (left button held,
// a right click, the pointer moved and put back), is as if it had not happened; N advances one
// frame at a time.
TEST(Sandbox, PauseStopsTheWorldAndStepAdvancesOneFrame) {
    const Script meddling = {At(74, Kind::MouseMove, 200, 200),
                             At(75, Kind::MouseDown, 1),
                             At(80, Kind::MouseDown, 2),
                             At(81, Kind::MouseUp, 2),
                             At(85, Kind::MouseUp, 1),
                             At(90, Kind::MouseMove, 300, 150)};
    const Script paused = Joined(Joined(Delayed(Play(), 70, 25), meddling), {Press(70, KeyCode(Key::P))});
    const Script resumed = Joined(paused, {Press(95, KeyCode(Key::P))});
    const Script stepped = Joined(paused, {Press(95, KeyCode(Key::N)), Press(97, KeyCode(Key::N))});

    const std::string at70 = RunScript(Play(), 70);
    const std::string whilePaused = RunScript(paused, 95);
    EXPECT_EQ(WorldPart(whilePaused), WorldPart(at70));
    EXPECT_NE(whilePaused.find("\"paused\": true"), std::string::npos);
    const std::string at71 = RunScript(Play(), 71);
    ASSERT_NE(WorldPart(at71), WorldPart(at70));
    EXPECT_EQ(WorldPart(RunScript(stepped, 96)), WorldPart(at71));
    EXPECT_EQ(WorldPart(RunScript(stepped, 98)), WorldPart(RunScript(Play(), 72)));
    EXPECT_EQ(WorldPart(RunScript(resumed, 265)), WorldPart(RunScript(Play(), 240)));
}

// R at frame 120 starts the game again: the rest of the run is a fresh run of the remaining frames.
TEST(Sandbox, RestartIsAFreshRun) {
    Script before;
    for (const ScriptEvent& e : Play()) {
        if (e.frame <= 100) before.push_back(e);
    }
    const Script restarted = Joined(Joined(before, {Press(120, KeyCode(Key::R))}), Play(120));
    EXPECT_EQ(WorldPart(RunScript(restarted, 360)), WorldPart(RunScript(Play(), 240)));
}

// L onto a built-in level whose map cannot be read (its compiled-in bytes replaced for this test):
// the game stays on level 0, the run goes on as if L had not been pressed, and the note at the
// bottom names the map and what is wrong with it.
TEST(Sandbox, ALevelThatCannotBeLoadedLeavesTheGameAndSaysWhy) {
    const std::string next = BuiltInLevelNames().at(1);
    (void)BuiltInLevel(next);  // the compiled-in files are registered on first use
    const std::string file = "levels/" + next + ".tmj";
    const auto kept = BuiltInResource(file);
    ASSERT_TRUE(kept.has_value());
    static const std::string broken = "{ \"type\": \"map\", \"orientation\": ";
    RegisterResource(file, reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size());
    StartScripted(Joined(Play(), {Press(20, KeyCode(Key::L))}));
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::string state = StateJson(30);
    const std::string note = CurrentSandboxState().note;
    EndScripted();
    RegisterResource(file, kept->data(), kept->size());

    EXPECT_NE(state.find("\"level\": \"level0\""), std::string::npos) << state;
    EXPECT_EQ(WorldPart(state), WorldPart(RunScript(Play(), 30)));
    EXPECT_EQ(note.rfind("Level not loaded: " + file + ": ", 0), 0u) << note;
    // With the map's bytes back, the same press goes to that level.
    StartScripted({Press(20, KeyCode(Key::L))});
    for (int32_t i = 0; i < 22; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::string switched = StateJson(22);
    EXPECT_EQ(CurrentSandboxState().note, "level: " + next) << "the new level's name, not the old trouble";
    EndScripted();
    ChooseLevel({nullptr, kLevel0Name});  // the next test starts on level 0
    EXPECT_NE(switched.find("\"level\": \"" + next + "\""), std::string::npos) << switched;
}

// The level's name stays on the note line for two seconds after L; a right click where no squid
// fits says so there (and releases nothing).
TEST(Sandbox, TheNoteLineNamesANewLevelAndARefusedRelease) {
    const std::string next = BuiltInLevelNames().at(1);
    StartScripted({Press(2, KeyCode(Key::L))});
    std::vector<std::string> notes;
    for (int32_t i = 0; i < 130; ++i) {
        SandboxFrame();
        notes.push_back(CurrentSandboxState().note);
    }
    EndScripted();
    ChooseLevel({nullptr, kLevel0Name});
    EXPECT_EQ(notes.at(3), "level: " + next);
    EXPECT_EQ(notes.at(110), "level: " + next) << "still there after 1.8 s";
    EXPECT_EQ(notes.at(129), "") << "gone after 2 s";

    // (50, 650) is in level 0's ground.
    StartScripted({At(1, Kind::MouseMove, 50, 650), At(2, Kind::MouseDown, 2), At(3, Kind::MouseUp, 2)});
    SandboxFrame();
    const int32_t before = TSquid::Count();
    for (int32_t i = 1; i < 6; ++i) SandboxFrame();
    const std::string refused = CurrentSandboxState().note;
    const int32_t after = TSquid::Count();
    EndScripted();
    EXPECT_EQ(refused, "No squid released: there is no room for one there");
    EXPECT_EQ(after, before) << "nothing released";
}

// Erasing (as painting) level 0's background on its bottom row, which the layer holds down to the
// level's bottom, says that the cell shows all the way down and at every repeat; a middle row says
// nothing.
// The background starts 20 pixels up, so its row 18 is at y 412..435 of the view.
TEST(Sandbox, PaintingAHeldEdgeOfTheBackgroundSaysSo) {
    struct Case {
        int32_t y;
        const char* note;
    };
    for (const Case c :
         {Case{424, "background: the bottom row goes on below the map, repeated every 720 px"}, Case{200, ""}}) {
        StartScripted({Press(1, 69),
                       Press(3, 9),
                       Press(5, 9),
                       At(6, Kind::MouseMove, 300, c.y),
                       At(7, Kind::MouseDown, 2),
                       At(8, Kind::MouseUp, 2)});
        for (int32_t i = 0; i < 12; ++i) SandboxFrame();
        const std::string note = CurrentSandboxState().note;
        const std::string layer = Game().editor.State().layer;
        const int64_t edited = Game().editor.State().editedCells;
        EndScripted();
        EXPECT_EQ(layer, "background");
        EXPECT_EQ(edited, 1) << "y " << c.y;
        EXPECT_EQ(note, c.note) << "y " << c.y;
    }
}

struct Census {
    int32_t bodies, shapes, joints, balls, squids, tentacles;
    bool operator==(const Census&) const = default;
};

Census Count() {
    const CPSpace& world = testing::GameWorld();
    return {world.BodyCount(),
            world.ShapeCount(),
            world.JointCount(),
            TBall::Count(),
            testing::SquidCount(),
            testing::TentacleCount()};
}

// Restarted in every second frame while it rains, a squid is released now and then, and the ball
// is grabbed in the frames between: after each restart the world holds what the first frame of a
// fresh run holds. LeakSanitizer checks the rest at exit.
TEST(Sandbox, TwoThousandFramesOfRestartsLeaveNothingBehind) {
    const Script rain = {At(0, Kind::MouseMove, 500, 100), At(0, Kind::MouseDown, 1)};
    auto firstFrame = [&rain](bool releaseSquid) {
        StartScripted(releaseSquid ? Joined(rain, {At(0, Kind::MouseDown, 2)}) : rain);
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        const Census census = Count();
        EndScripted();
        return census;
    };
    const Census fresh = firstFrame(false), freshWithSquid = firstFrame(true);
    ASSERT_EQ(fresh.balls, 1);
    ASSERT_EQ(freshWithSquid.squids, 2);
    Script script = rain;
    for (int32_t f = 1; f <= 2000; ++f) {
        if (f % 2 == 1) {
            script.push_back(Press(f, KeyCode(Key::R)));
            script.push_back(At(f, Kind::MouseUp, 3));
            if (f % 6 == 1) script.push_back(At(f, Kind::MouseDown, 2));
        } else {
            script.push_back(At(f, Kind::MouseDown, 3));
        }
    }
    StartScripted(script);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    int grabbed = 0;
    for (int32_t f = 1; f <= 2000; ++f) {
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        grabbed += CurrentSandboxState().grabbing;
        if (f % 2 == 1) {
            ASSERT_EQ(Count(), f % 6 == 1 ? freshWithSquid : fresh) << "frame " << f;
        }
    }
    EXPECT_EQ(grabbed, 1000);
    EndScripted();
}

// --- The grab -----------------------------------------------------------------------------------

// One ball resting at (500, 100) in open sky, in a world without the player's pull on it.
class GrabTest : public ::testing::Test {
protected:
    void Start(Script script) {
        StartScripted(std::move(script));
        ball = TBall::Spawn(testing::GameForegroundRef(), Vec2(500, 100), kDroppedBall);
    }
    void TearDown() override {
        ball.reset();
        EndScripted();
    }
    static float Distance(CPVect a, CPVect b) { return std::hypot(a.x - b.x, a.y - b.y); }
    std::shared_ptr<TBall> ball;
};

// Grabbed at its centre, the ball follows a pointer that jumps 120 px away within a few frames.
TEST_F(GrabTest, TheBallFollowsThePointer) {
    Start({At(0, Kind::MouseMove, 500, 100), At(0, Kind::MouseDown, 3), At(1, Kind::MouseMove, 620, 60)});
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    ASSERT_TRUE(CurrentSandboxState().grabbing);
    EXPECT_EQ(testing::GameWorld().JointCount(), 30 + 1);
    float distance = 0.0f;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        distance = Distance(ball->_body->GetPosition(), Vec2(620, 60));
    }
    EXPECT_LT(distance, 6.0f);
    EXPECT_TRUE(CurrentSandboxState().grabbing);
}

// Carried at 5 px a frame (300 px/s) and let go, the ball leaves with the pointer's velocity: in the
// frame of the release it gains 600/60 px/s downwards from gravity, then loses 2 % to damping.
TEST_F(GrabTest, LetGoWithThePointersVelocity) {
    Script script = {At(0, Kind::MouseMove, 500, 100), At(0, Kind::MouseDown, 3)};
    for (int32_t f = 1; f <= 30; ++f) script.push_back(At(f, Kind::MouseMove, 500 + 5 * f, 100));
    script.push_back(At(30, Kind::MouseUp, 3));
    Start(script);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    ASSERT_TRUE(CurrentSandboxState().grabbing);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_FALSE(CurrentSandboxState().grabbing);
    EXPECT_EQ(testing::GameWorld().JointCount(), 30);
    const CPVect v = ball->_body->GetVelocity();
    EXPECT_NEAR(v.x, 300.0f * 0.98f, 1.0f);
    EXPECT_NEAR(v.y, 10.0f * 0.98f, 1.0f);
}

// Swung from one side of the view to the other every eight frames, far faster than anything can be
// pulled, a held ball never moves faster than the grab's fastest: neither the hand nor the joint's
// correction asks for more, and the held body leaves every step within it.
TEST_F(GrabTest, AHeldBodyIsNeverPulledFasterThanTheFastestThrow) {
    Script script = {At(0, Kind::MouseMove, 500, 100), At(0, Kind::MouseDown, 3)};
    for (int32_t f = 1; f <= 64; ++f) script.push_back(At(f, Kind::MouseMove, (f / 8) % 2 == 0 ? 1000 : 20, 100));
    Start(script);
    float fastest = 0.0f;
    for (int i = 0; i <= 64; ++i) {
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        ASSERT_TRUE(CurrentSandboxState().grabbing);
        const CPVect v = ball->_body->GetVelocity();
        fastest = std::fmax(fastest, std::hypot(v.x, v.y));
    }
    EXPECT_LE(fastest, Grab::kFastest + 0.01f);
    EXPECT_GT(fastest, 0.9f * Grab::kFastest);  // it was pulled that fast
}

// Over empty sky, over the level's ground and while paused, the middle button takes nothing.
TEST_F(GrabTest, NothingIsTakenOverEmptySpaceTheLevelOrWhilePaused) {
    struct Case {
        const char* what;
        Script script;
    };
    const Case cases[] = {
        {"sky", {At(0, Kind::MouseMove, 700, 60), At(0, Kind::MouseDown, 3)}},
        {"ground", {At(0, Kind::MouseMove, 100, 700), At(0, Kind::MouseDown, 3)}},
        {"paused",
         {At(0, Kind::MouseMove, 500, 100),
          Press(0, KeyCode(Key::P)),
          At(1, Kind::MouseDown, 3),
          At(2, Kind::MouseUp, 3),
          Press(3, KeyCode(Key::P))}},
    };
    for (const Case& c : cases) {
        Start(c.script);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        EXPECT_FALSE(CurrentSandboxState().grabbing) << c.what;
        EXPECT_EQ(testing::GameWorld().JointCount(), 30) << c.what;
        TearDown();
    }
}

// A held ball that leaves the level is removed; the grab ends with it and its joint leaves the
// world. Dragged to the left, the ball comes to rest at the pointer, which stops at the view's
// edge: the level's edge while the camera is at the left end (the pull no longer overshoots, it
// is bounded by the fastest throw). There it is put a ball's width past the edge, as a push
// would, while still held.
TEST_F(GrabTest, AGrabbedBallThatLeavesTheLevelEndsTheGrab) {
    Start({At(0, Kind::MouseMove, 500, 100), At(0, Kind::MouseDown, 3), At(1, Kind::MouseMove, -200, 100)});
    for (int i = 0; i < 60; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    ASSERT_TRUE(CurrentSandboxState().grabbing);
    EXPECT_NEAR(ball->_body->GetPosition().x, 0.0f, 2.0f);
    ball->_body->SetPosition(Vec2(-30, 100));
    int frames = 0;
    while (TBall::Count() > 0 && frames < 120) {
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        ++frames;
    }
    EXPECT_EQ(TBall::Count(), 0);
    EXPECT_FALSE(CurrentSandboxState().grabbing);
    EXPECT_EQ(testing::GameWorld().JointCount(), 30);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
}

// --- Overlays -----------------------------------------------------------------------------------

// The text drawn in the frame, glyph by glyph, as lines split where the pen jumps back.
std::vector<std::string> DrawnText() {
    std::vector<std::string> lines;
    float lastY = -1.0f, lastX = 0.0f;
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        if (p.kind != DrawnPrimitive::Kind::Glyph) continue;
        if (lines.empty() || p.corners[0].y != lastY || p.corners[0].x < lastX) lines.emplace_back();
        lines.back() += static_cast<char>(p.frame);
        lastY = p.corners[0].y;
        lastX = p.corners[0].x;
    }
    return lines;
}

bool Shows(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(Sandbox, HelpListsEveryKeyAndPausedIsMarked) {
    StartScripted({Press(1, KeyCode(Key::F1)), Press(2, KeyCode(Key::P))});
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_FALSE(Shows(DrawnText(), "this help"));
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::vector<std::string> help = DrawnText();
    for (const char* key : {"Arrow keys",
                            "Left button",
                            "Right click",
                            "Middle button",
                            "P",
                            "N",
                            "R",
                            "L",
                            "Shift+L",
                            "F1",
                            "F2",
                            "F3",
                            "F12",
                            "Esc"}) {
        EXPECT_TRUE(std::any_of(HelpRows().begin(), HelpRows().end(), [&](const auto& row) {
            return row.first.rfind(key, 0) == 0;
        })) << key;
        EXPECT_TRUE(Shows(help, key)) << key;
    }
    EXPECT_FALSE(Shows(help, "PAUSED"));
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_TRUE(Shows(DrawnText(), "PAUSED"));
    EndScripted();
}

// The panel's text: no glyph drawn over another (a long key ran into its action once) and every
// glyph inside the window.
TEST(Sandbox, HelpTextNeitherOverlapsNorLeavesTheWindow) {
    StartScripted({Press(1, KeyCode(Key::F1))});
    SandboxFrame();
    SandboxFrame();
    std::map<float, std::vector<float>> lines;  // glyphs' left edges by their line
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        if (p.kind != DrawnPrimitive::Kind::Glyph) continue;
        lines[p.corners[0].y].push_back(p.corners[0].x);
        EXPECT_GE(p.corners[0].x, 0.0f);
        EXPECT_LE(p.corners[0].x + kGlyphAdvance, static_cast<float>(WindowWidth()));
        EXPECT_LE(p.corners[0].y + kTextLineHeight, static_cast<float>(WindowHeight()));
    }
    ASSERT_GT(lines.size(), HelpRows().size() / 2);
    for (auto& [y, xs] : lines) {
        std::sort(xs.begin(), xs.end());
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], kGlyphAdvance) << "line at y " << y;
    }
    EndScripted();
}

// The README's controls table is the table of bindings rendered (`make readme-controls` writes
// it): a binding added, changed or removed without the README following fails here.
TEST(Bindings, TheReadmeShowsTheTableOfBindings) {
    std::ifstream readme(std::string(QUORVALE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string block;
    int32_t markers = 0;
    for (std::string line; std::getline(readme, line);) {
        if (line == "<!-- controls:begin -->" || line == "<!-- controls:end -->") {
            ++markers;
            continue;
        }
        if (markers == 1) block += line + "\n";
    }
    ASSERT_EQ(markers, 2) << "the README has no <!-- controls:begin --> ... <!-- controls:end --> block";
    EXPECT_EQ(block, ControlsMarkdown()) << "run `make readme-controls`";
    // Every action that can be bound again is named in it, under the name settings.ini takes.
    for (const char* name : {"`pause`", "`push-left`", "`editor-undo`", "`replay-back`", "`volume-up`"}) {
        EXPECT_NE(block.find(name), std::string::npos) << name;
    }
}

// --help's controls are the same rows as the help panel's, and name the keys' script codes.
TEST(Bindings, UsageTextListsTheBindings) {
    const std::string usage = UsageText();
    for (const auto& [input, action] : HelpRows()) {
        if (!action.empty()) {
            EXPECT_NE(usage.find(action), std::string::npos) << action;
        }
    }
    for (const char* code : {"P 80", "Shift 16", "F12 123", "- 189", "+ 187", "Space 32"}) {
        EXPECT_NE(usage.find(code), std::string::npos) << code;
    }
}

// A key bound again in [keys] does the action in place of its default, the help panel shows it,
// and the defaults come back for the next run.
TEST(Bindings, ARemappedKeyActsAndTheHelpShowsIt) {
    ASSERT_TRUE(ApplyKeyLines({{1, "pause = K"}, {2, "help = Ctrl+H"}}).empty());
    StartScripted({Press(1, KeyCode(Key::P)),
                   Press(2, KeyCode(Key::K)),
                   At(3, Kind::KeyDown, KeyCode(Key::Ctrl)),
                   Press(3, KeyCode(Key::H)),
                   Press(4, KeyCode(Key::F1))});
    SandboxFrame();
    SandboxFrame();
    EXPECT_FALSE(CurrentSandboxState().paused) << "P is no longer pause";
    SandboxFrame();
    EXPECT_TRUE(CurrentSandboxState().paused);
    SandboxFrame();
    EXPECT_TRUE(CurrentSandboxState().help);
    SandboxFrame();
    EXPECT_TRUE(CurrentSandboxState().help) << "F1 is no longer help";
    const std::vector<std::string> shown = DrawnText();
    EXPECT_TRUE(Shows(shown, "Ctrl+H")) << "the panel names the help's new key";
    EXPECT_TRUE(Shows(shown, "Ctrl+H closes this panel"));
    EXPECT_FALSE(Shows(shown, "F1 closes"));
    EXPECT_TRUE(std::any_of(HelpRows().begin(), HelpRows().end(), [](const auto& row) {
        return row.first == "K" && row.second == "pause / resume";
    }));
    EndScripted();
    UseDefaultBindings();
    EXPECT_TRUE(std::any_of(HelpRows().begin(), HelpRows().end(), [](const auto& row) { return row.first == "P"; }));
}

TEST(Sandbox, ProfileShowsTimesAndCounts) {
    StartScripted({Press(1, KeyCode(Key::F3))});
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::vector<std::string> shown = DrawnText();
    for (const char* part : {"physics",
                             "object passes",
                             "drawing",
                             "present",
                             "frame",
                             "bodies 16",
                             "joints 30",
                             "contacts",
                             "draw calls"}) {
        EXPECT_TRUE(Shows(shown, part)) << part;
    }
    EndScripted();
}

// With F2, each visible tile side is drawn as a line over it, and the player's circle as a ring of
// lines about its centre at its radius; a second F2 adds the contacts, a third turns it off.
TEST(Sandbox, DebugViewDrawsTheShapesWhereTheyAre) {
    StartScripted({Press(1, KeyCode(Key::F2)), Press(3, KeyCode(Key::F2)), Press(4, KeyCode(Key::F2))});
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    const std::size_t plain = RecordedPrimitives().size();
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_EQ(CurrentSandboxState().debugView, 1);
    std::vector<DrawnPrimitive> lines;
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        if (p.kind == DrawnPrimitive::Kind::Line) lines.push_back(p);
    }
    auto drawnBetween = [&lines](CPVect a, CPVect b) {
        return std::any_of(lines.begin(), lines.end(), [&](const DrawnPrimitive& l) {
            return std::hypot(l.corners[0].x - a.x, l.corners[0].y - a.y) < 0.01f &&
                   std::hypot(l.corners[1].x - b.x, l.corners[1].y - b.y) < 0.01f;
        });
    };
    int visibleSides = 0;
    testing::GameWorld().EachShape([&](const ShapeInfo& s) {
        if (!s.isStatic || s.collisionType == kBorderCollisionType) return;
        if (s.a.x > 1000 || s.b.x > 1000 || s.a.y > 740 || s.b.y > 740) return;  // scroll is (0, 0)
        ++visibleSides;
        EXPECT_TRUE(drawnBetween(s.a, s.b)) << s.a.x << "," << s.a.y << " - " << s.b.x << "," << s.b.y;
    });
    EXPECT_GT(visibleSides, 20);
    const CPVect centre = testing::Player()->_body->GetPosition();
    int onRing = 0;
    for (const DrawnPrimitive& l : lines) {
        const float r = std::hypot(l.corners[0].x - centre.x, l.corners[0].y - centre.y);
        onRing += std::fabs(r - 12.0f) < 0.01f && l.red == 80 && l.green == 220 && l.blue == 255;
    }
    EXPECT_GE(onRing, 10);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_EQ(CurrentSandboxState().debugView, 2);
    EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    EXPECT_EQ(CurrentSandboxState().debugView, 0);
    EXPECT_EQ(RecordedPrimitives().size(), plain);
    EndScripted();
}

// In the debug view the player's squid wears a ring of its own colour a little outside its
// circle; a released squid beside it does not.
TEST(Sandbox, DebugViewRingsThePlayersSquidOnly) {
    StartScripted({At(0, Kind::MouseMove, 300, 150),
                   At(1, Kind::MouseDown, 2),
                   At(2, Kind::MouseUp, 2),
                   Press(3, KeyCode(Key::F2))});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SandboxFrame(), QuitAsked::No);
    ASSERT_EQ(testing::SquidCount(), 2);
    const CPVect player = testing::Player()->_body->GetPosition();
    const float ring = testing::Player()->_ShapeSquid->GetRadius() + 5.0f;
    int onRing = 0, elsewhere = 0;
    for (const DrawnPrimitive& p : RecordedPrimitives()) {
        if (p.kind != DrawnPrimitive::Kind::Line || p.red != 255 || p.green != 140 || p.blue != 40) continue;
        const float r = std::hypot(p.corners[0].x - player.x, p.corners[0].y - player.y);
        (std::fabs(r - ring) < 0.01f ? onRing : elsewhere) += 1;
    }
    EXPECT_GE(onRing, 10);
    EXPECT_EQ(elsewhere, 0);
    EndScripted();
}

// --- The profiling helper ---------------------------------------------------------------------

TEST(FrameProfileTest, LastAverageAndHistory) {
    FrameProfile p;
    for (int i = 1; i <= 200; ++i) {
        p.Add(FramePart::Physics, 1.0 * i);
        p.Add(FramePart::Present, 0.5);
        p.EndFrame(2.0 * i);
    }
    EXPECT_DOUBLE_EQ(p.Last(FramePart::Physics), 200.0);
    EXPECT_DOUBLE_EQ(p.Last(FramePart::Drawing), 400.0 - 200.0 - 0.5);       // what the parts leave
    EXPECT_DOUBLE_EQ(p.Average(FramePart::Physics), (141.0 + 200.0) / 2.0);  // the last 60 frames
    ASSERT_EQ(p.HistorySize(), FrameProfile::kHistory);
    EXPECT_DOUBLE_EQ(p.HistoryAt(0), 2.0 * 81);  // oldest of the last 120
    EXPECT_DOUBLE_EQ(p.HistoryAt(FrameProfile::kHistory - 1), 400.0);
    p.Clear();
    EXPECT_EQ(p.HistorySize(), 0u);
    EXPECT_DOUBLE_EQ(p.Average(FramePart::Frame), 0.0);
}

}  // namespace
}  // namespace quorvale
