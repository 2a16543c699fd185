#include "app/game.hpp"

#include <charconv>
#include <optional>

#include "app/controls.hpp"
#include "profiling/frame_profile.hpp"
#include "app/gamepad.hpp"
#include "level/builtin_levels.hpp"
#include "objects/ball.hpp"
#include "objects/level_things.hpp"
#include "objects/object_pass.hpp"
#include "objects/tentacle.hpp"
#include "platform/kit.hpp"

namespace quorvale {

std::shared_ptr<TLevel> CurrentLevel;
std::shared_ptr<TSquid> PlayerSquid;
int32_t FpsFrames = 0;
int32_t FpsValue = 0;
int32_t FpsDeadline = 0;
std::array<std::string, 3> HudTexts;

namespace {

constexpr CPVect kCameraOffset{640.0f, 480.0f};
constexpr int32_t kFpsWindowMs = 1000;
const std::string kUsageText = " Mouse + Clics 1/2 + up/down/left/right keys";
const std::string kCountLabel = " Dynamics Object :";
const std::string kFpsLabel = " FPS : ";

bool fpsStarted = false;
std::array<int32_t, 3> hudNumbers{};  // the numbers the heads-up lines were last written with

// Rewrites a heads-up line only when its number changes, so a steady frame builds no text; and
// in place, so a changing count (rain adds a ball a frame) allocates nothing once the line's
// storage is large enough.
void WriteHudLine(size_t line, const std::string& label, int32_t number) {
    if (!HudTexts[line].empty() && hudNumbers[line] == number) return;
    hudNumbers[line] = number;
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    HudTexts[line].assign(label).append(digits, static_cast<size_t>(end - digits));
}
LevelChoice& Chosen() {
    static LevelChoice choice{nullptr, kLevel0Name};
    return choice;
}

CPVect cameraTarget = kPlayerStart.Sub(kCameraOffset);
PlayerSighting lastSighting{kPlayerStart, 0.0f};

const std::string kPlayerBackText = " Your squid left the level: it is back at the start";
constexpr int32_t kNoticeFrames = 180;  // three seconds
int32_t noticeFramesLeft = 0;
std::string playerNotice;

// Under the heads-up text and the pad's reminder.
void ShowPlayerNotice() {
    if (noticeFramesLeft > 0) DrawString(playerNotice, 0.0f, 54.0f);
}

// The empty level, the placeholder player and the camera, as before StartGame.
void PrepareWorld() {
    CurrentLevel = std::make_shared<TLevel>();
    // A placeholder until StartGame: never initialised, never in the squid list.
    PlayerSquid = std::make_shared<TSquid>();
    cameraTarget = kPlayerStart.Sub(kCameraOffset);
    lastSighting = {kPlayerStart, 0.0f};
    noticeFramesLeft = 0;
    playerNotice.clear();
    ResetPadControls();
}

// Drawing a layer moves its animation clocks on by one draw.
struct LayerClocks {
    int32_t counter = 0;
    float time = 0.0f;
};

LayerClocks ClocksOf(const TLayer* layer) { return layer ? LayerClocks{layer->TimeCounter, layer->Time} : LayerClocks{}; }

void SetClocks(TLayer* layer, LayerClocks clocks) {
    if (!layer) return;
    layer->TimeCounter = clocks.counter;
    layer->Time = clocks.time;
}

}  // namespace

void PrepareGame() {
    PrepareWorld();
    FpsFrames = FpsValue = FpsDeadline = 0;
    fpsStarted = false;
    for (std::string& line : HudTexts) line.clear();
}

void ChooseLevel(LevelChoice choice) { Chosen() = std::move(choice); }

const LevelChoice& ChosenLevel() { return Chosen(); }

// Set by the editor's S; the level's own start again from the next start of the game.
std::optional<CPVect>& MovedStart() {
    static std::optional<CPVect> start;
    return start;
}

CPVect PlayerStart() {
    if (MovedStart()) return *MovedStart();
    if (CurrentLevel && CurrentLevel->_description) return CurrentLevel->_description->playerStart;
    return kPlayerStart;
}

void MovePlayerStart(CPVect start) { MovedStart() = start; }

void StartGame() {
    MovedStart().reset();
    cpResetShapeIdCounter();
    CurrentLevel->Init(kSubStepsPerFrame);
    if (Chosen().description) {
        CurrentLevel->LoadDescription(Chosen().description);
    } else {
        CurrentLevel->Load(0);
    }
    cameraTarget = PlayerStart().Sub(kCameraOffset);
    lastSighting = {PlayerStart(), 0.0f};
    PlayerSquid = TSquid::Spawn(CurrentLevel->_FGLayer, PlayerStart(), kPlayerSquid);
    BuildLevelThings(*CurrentLevel);
    SleepMillis(10);
}

std::string StepBuiltInLevel(int32_t step) {
    const std::vector<std::string> names = BuiltInLevelNames();
    const auto count = static_cast<int32_t>(names.size());
    // From a map file, L goes to the first built-in level and Shift+L to the last.
    int32_t at = step > 0 ? -1 : count;
    for (int32_t i = 0; i < count; ++i) {
        if (names[static_cast<size_t>(i)] == Chosen().name) at = i;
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
    if (PlayerSquid && PlayerSquid->_body) {
        lastSighting = {PlayerSquid->_body->GetPosition(), PlayerSquid->_body->GetAngle()};
        cameraTarget = lastSighting.position.Sub(kCameraOffset);
    }
    return cameraTarget;
}

PlayerSighting LastPlayerSighting() {
    if (PlayerSquid && PlayerSquid->_body) return {PlayerSquid->_body->GetPosition(), PlayerSquid->_body->GetAngle()};
    return lastSighting;
}

CPSpace& TheWorld() { return *CurrentLevel->_FGLayer->spaceMap; }

void KeepPlayerInside() {
    if (noticeFramesLeft > 0 && --noticeFramesLeft == 0) playerNotice.clear();
    if (!PlayerSquid || !PlayerSquid->_body) return;
    const CPVect p = PlayerSquid->_body->GetPosition();
    const TLayer& fg = *CurrentLevel->_FGLayer;
    if (!IsOutsideBorder(p, fg.maxLevelW, fg.maxLevelH)) return;
    BringPlayerBack();
}

void BringPlayerBack() {
    if (!PlayerSquid || !PlayerSquid->_body) return;
    PlayerSquid->MoveTo(PlayerStart());
    playerNotice = kPlayerBackText;
    noticeFramesLeft = kNoticeFrames;
}

const std::string& PlayerNotice() { return playerNotice; }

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
        CurrentLevel->update(scroll);
    }
    KeepPlayerInside();
    UpdateLevelThings();
    CurrentLevel->Draw();
    PartTimer passes(FramePart::Passes);
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
}

void ShowWorldStill() {
    std::vector<LayerClocks> clocks;
    for (const auto& layer : CurrentLevel->_layers) clocks.push_back(ClocksOf(layer.get()));
    CurrentLevel->Draw();
    for (size_t i = 0; i < clocks.size(); ++i) SetClocks(CurrentLevel->_layers[i].get(), clocks[i]);
    TBall::DrawAllInPlace();
    TSquid::DrawAllInPlace();
    TTentacle::DrawAllInPlace();
}

void DrawHud() {
    ShowFps();
    HudTexts[0] = kUsageText;
    DrawString(HudTexts[0], 0.0f, 0.0f);
    WriteHudLine(1, kCountLabel, DynamicObjectCount());
    DrawString(HudTexts[1], 0.0f, 12.0f);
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
    if (!fpsStarted) {
        fpsStarted = true;
        FpsDeadline = ClockPlus(MillisecondClock(), kFpsWindowMs);
    }
    WriteHudLine(2, kFpsLabel, FpsValue);
    DrawString(HudTexts[2], 0.0f, 26.0f);
    if (FrameWillBeShown()) FpsFrames += 1;
    if (ClockReached(MillisecondClock(), FpsDeadline)) {
        FpsValue = FpsFrames;
        FpsFrames = 0;
        FpsDeadline = ClockPlus(FpsDeadline, kFpsWindowMs);
    }
}

// The level's things go first, joints before bodies. Squids go before the tentacle list: each squid takes its own tentacle with it, and only the
// tentacles whose squid is already gone are left for the tentacle list's reset.
void EndGame() {
    ResetLevelThings();
    TSquid::Reset();
    TTentacle::Reset();
    TBall::Reset();
    PlayerSquid.reset();
    CurrentLevel.reset();
}

void RestartGame() {
    EndGame();
    PrepareWorld();
    StartGame();
}

}  // namespace quorvale
