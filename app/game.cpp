#include "app/game.hpp"

#include <charconv>
#include <optional>

#include "app/controls.hpp"
#include "app/gamepad.hpp"
#include "level/builtin_levels.hpp"
#include "objects/ball.hpp"
#include "objects/level_things.hpp"
#include "objects/object_pass.hpp"
#include "objects/tentacle.hpp"
#include "platform/kit.hpp"
#include "profiling/frame_profile.hpp"

namespace quorvale {

GameState& Game() {
    static GameState state;
    return state;
}

namespace {

constexpr int32_t kFpsWindowMs = 1000;
const std::string kUsageText = " Mouse + Clics 1/2 + up/down/left/right keys";
const std::string kCountLabel = " Dynamics Object :";
const std::string kFpsLabel = " FPS : ";

// Rewrites a heads-up line only when its number changes, so a steady frame builds no text; and
// in place, so a changing count (rain adds a ball a frame) allocates nothing once the line's
// storage is large enough.
void WriteHudLine(size_t line, const std::string& label, int32_t number) {
    GameState& g = Game();
    if (!g.HudTexts[line].empty() && g.hudNumbers[line] == number) return;
    g.hudNumbers[line] = number;
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    g.HudTexts[line].assign(label).append(digits, static_cast<size_t>(end - digits));
}

const std::string kPlayerBackText = " Your squid left the level: it is back at the start";
constexpr int32_t kNoticeFrames = 180;  // three seconds

// Under the heads-up text and the pad's reminder.
void ShowPlayerNotice() {
    const GameState& g = Game();
    if (g.noticeFramesLeft > 0) DrawString(g.playerNotice, 0.0f, 54.0f);
}

// The empty level, the placeholder player and the camera, as before StartGame.
void PrepareWorld() {
    GameState& g = Game();
    g.CurrentLevel = std::make_shared<TLevel>();
    // A placeholder until StartGame: never initialised, never in the squid list.
    g.PlayerSquid = std::make_shared<TSquid>();
    g.cameraTarget = kPlayerStart.Sub(kCameraOffset);
    g.lastSighting = {kPlayerStart, 0.0f};
    g.noticeFramesLeft = 0;
    g.playerNotice.clear();
    ResetPadControls();
}

// Drawing a layer moves its animation clocks on by one draw.
struct LayerClocks {
    int32_t counter = 0;
    float time = 0.0f;
};

LayerClocks ClocksOf(const TLayer* layer) {
    return layer ? LayerClocks{layer->TimeCounter, layer->Time} : LayerClocks{};
}

void SetClocks(TLayer* layer, LayerClocks clocks) {
    if (!layer) return;
    layer->TimeCounter = clocks.counter;
    layer->Time = clocks.time;
}

}  // namespace

void PrepareGame() {
    PrepareWorld();
    GameState& g = Game();
    g.FpsFrames = g.FpsValue = g.FpsDeadline = 0;
    g.fpsStarted = false;
    for (std::string& line : g.HudTexts) line.clear();
}

void ChooseLevel(LevelChoice choice) { Game().chosen = std::move(choice); }

const LevelChoice& ChosenLevel() { return Game().chosen; }

CPVect PlayerStart() {
    const GameState& g = Game();
    if (g.movedStart) return *g.movedStart;
    if (g.CurrentLevel && g.CurrentLevel->_description) return g.CurrentLevel->_description->playerStart;
    return kPlayerStart;
}

void MovePlayerStart(CPVect start) { Game().movedStart = start; }

void StartGame() {
    GameState& g = Game();
    g.movedStart.reset();
    cpResetShapeIdCounter();
    g.CurrentLevel->Init(kSubStepsPerFrame);
    if (g.chosen.description) {
        g.CurrentLevel->LoadDescription(g.chosen.description);
    } else {
        g.CurrentLevel->Load(0);
    }
    g.cameraTarget = PlayerStart().Sub(kCameraOffset);
    g.lastSighting = {PlayerStart(), 0.0f};
    g.PlayerSquid = TSquid::Spawn(g.CurrentLevel->_FGLayer, PlayerStart(), kPlayerSquid);
    BuildLevelThings(*g.CurrentLevel);
    SleepMillis(10);
}

std::string StepBuiltInLevel(int32_t step) {
    const std::vector<std::string> names = BuiltInLevelNames();
    const auto count = static_cast<int32_t>(names.size());
    // From a map file, L goes to the first built-in level and Shift+L to the last.
    int32_t at = step > 0 ? -1 : count;
    for (int32_t i = 0; i < count; ++i) {
        if (names[static_cast<size_t>(i)] == ChosenLevel().name) at = i;
    }
    const std::string& next = names[static_cast<size_t>(((at + step) % count + count) % count)];
    try {
        MapLevel level = BuiltInLevel(next);
        const std::string problem = DescriptionProblem(level.level);
        if (!problem.empty()) return next + ": " + problem;
        ChooseLevel({std::make_shared<const LevelDescription>(std::move(level.level)), next});
    } catch (const std::exception& error) {
        return error.what();
    }
    RestartGame();
    return "";
}

CPVect CameraTarget() {
    GameState& g = Game();
    if (g.PlayerSquid && g.PlayerSquid->_body) {
        g.lastSighting = {g.PlayerSquid->_body->GetPosition(), g.PlayerSquid->_body->GetAngle()};
        g.cameraTarget = g.lastSighting.position.Sub(kCameraOffset);
    }
    return g.cameraTarget;
}

PlayerSighting LastPlayerSighting() {
    const GameState& g = Game();
    if (g.PlayerSquid && g.PlayerSquid->_body)
        return {g.PlayerSquid->_body->GetPosition(), g.PlayerSquid->_body->GetAngle()};
    return g.lastSighting;
}

CPSpace& TheWorld() { return *Game().CurrentLevel->_FGLayer->spaceMap; }

void KeepPlayerInside() {
    GameState& g = Game();
    if (g.noticeFramesLeft > 0 && --g.noticeFramesLeft == 0) g.playerNotice.clear();
    if (!g.PlayerSquid || !g.PlayerSquid->_body) return;
    const CPVect p = g.PlayerSquid->_body->GetPosition();
    const TLayer& fg = *g.CurrentLevel->_FGLayer;
    if (!IsOutsideBorder(p, fg.maxLevelW, fg.maxLevelH)) return;
    BringPlayerBack();
}

void BringPlayerBack() {
    GameState& g = Game();
    if (!g.PlayerSquid || !g.PlayerSquid->_body) return;
    g.PlayerSquid->MoveTo(PlayerStart());
    g.playerNotice = kPlayerBackText;
    g.noticeFramesLeft = kNoticeFrames;
}

const std::string& PlayerNotice() { return Game().playerNotice; }

int32_t DynamicObjectCount() { return TBall::Count() + TSquid::Count() + LevelThingCount(); }

QuitAsked GameFrame() {
    Cls();
    if (PlayWorld() == QuitAsked::Yes) return QuitAsked::Yes;
    DrawHud();
    Flip(-1);
    return QuitAsked::No;
}

QuitAsked PlayWorld() {
    if (ReadControls() == QuitAsked::Yes) return QuitAsked::Yes;
    RunWorld(CameraTarget());
    return QuitAsked::No;
}

// The editor's camera instead of the player's, and nothing the player steers or drops: only the
// quit key is read.
QuitAsked PlayWorldUnderEditor(CPVect scroll) {
    if (ReadQuitKey() == QuitAsked::Yes) return QuitAsked::Yes;
    DiscardWorldClicks();
    RunWorld(scroll);
    return QuitAsked::No;
}

void RunWorld(CPVect scroll) {
    {
        PartTimer physics(FramePart::Physics);
        Game().CurrentLevel->update(scroll);
    }
    KeepPlayerInside();
    UpdateLevelThings();
    Game().CurrentLevel->Draw();
    PartTimer passes(FramePart::Passes);
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
}

void ShowWorldStill() {
    TLevel& level = *Game().CurrentLevel;
    std::vector<LayerClocks> clocks;
    for (const auto& layer : level._layers) clocks.push_back(ClocksOf(layer.get()));
    level.Draw();
    for (size_t i = 0; i < clocks.size(); ++i) SetClocks(level._layers[i].get(), clocks[i]);
    TBall::DrawAllInPlace();
    TSquid::DrawAllInPlace();
    TTentacle::DrawAllInPlace();
}

void DrawHud() {
    ShowFps();
    std::array<std::string, 3>& hud = Game().HudTexts;
    hud[0] = kUsageText;
    DrawString(hud[0], 0.0f, 0.0f);
    WriteHudLine(1, kCountLabel, DynamicObjectCount());
    DrawString(hud[1], 0.0f, 12.0f);
    ShowPlayerNotice();
    DrawPadOverlay();
}

namespace {

// Clock arithmetic that wraps at 32 bits like the clock itself: the deadline may pass the top of
// the range before the clock does, and "reached" is then read from the signed distance.
int32_t ClockPlus(int32_t clock, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(ms));
}

bool ClockReached(int32_t clock, int32_t deadline) {
    return static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(deadline)) >= 0;
}

}  // namespace

// The deadline moves on by exactly one window from its previous value, so the windows stay aligned
// to the first frame; after a stall it catches up one window per frame. Only frames that are shown
// count: a replay's seek works out hundreds a second unseen, which is no rate of the picture.
void ShowFps() {
    GameState& g = Game();
    if (!g.fpsStarted) {
        g.fpsStarted = true;
        g.FpsDeadline = ClockPlus(MillisecondClock(), kFpsWindowMs);
    }
    WriteHudLine(2, kFpsLabel, g.FpsValue);
    DrawString(g.HudTexts[2], 0.0f, 26.0f);
    if (FrameWillBeShown()) g.FpsFrames += 1;
    if (ClockReached(MillisecondClock(), g.FpsDeadline)) {
        g.FpsValue = g.FpsFrames;
        g.FpsFrames = 0;
        g.FpsDeadline = ClockPlus(g.FpsDeadline, kFpsWindowMs);
    }
}

// The level's things go first, joints before bodies. Squids go before the tentacle list: each squid takes its own tentacle with it, and only the
// tentacles whose squid is already gone are left for the tentacle list's reset.
void EndGame() {
    ResetLevelThings();
    TSquid::Reset();
    TTentacle::Reset();
    TBall::Reset();
    GameState& g = Game();
    g.PlayerSquid.reset();
    g.CurrentLevel.reset();
}

void RestartGame() {
    EndGame();
    PrepareWorld();
    StartGame();
}

}  // namespace quorvale
