/*
 * Runs the game's level, balls and squids as a benchmark and times each frame. The constructor
 * starts a game, collects the level's static segments and drops the first balls; the destructor
 * ends that game. Each frame clears the screen, then either spawns from the plan or reads the
 * controls, and both paths end in the same shared steps: update, draw, flip, observe. The
 * observation closing one frame feeds the next: ball places for counting crossings, and the
 * highest ball for placing top-ups. The window must be open before a scene is built.
 */
#include "bench/game_scene.hpp"

#include <cmath>
#include <iterator>

#include "app/controls.hpp"
#include "app/game.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"
#include "tiles/static_map.hpp"

namespace quorvale::bench {
namespace {

// Spreads a large refill over several frames: with 40 balls missing, 16 come now, 16 in the next
// frame and 8 in the one after.
constexpr int32_t kMostTopUpsPerFrame = 16;
constexpr int32_t kViewWidth = 1024, kViewHeight = 768;

// Looked up on every call, so it follows the current level; it needs a started game.
CPSpace& World() { return *Game().CurrentLevel->_FGLayer->spaceMap; }

// Swaps the collision index of the running space. Level keeps what the game set up itself.
void ApplyBroadphase(Broadphase b) {
    switch (b) {
        case Broadphase::Level: break;
        case Broadphase::Old:
            World().ResizeStaticHash(10.0f, 2000);
            World().ResizeActiveHash(10.0f, 2000);
            break;
        case Broadphase::Tree: World().UseBoundingBoxTree(); break;
        case Broadphase::Hash30:
            // The table size follows the level: 500 static shapes ask for 2000 cells. The count is
            // only meaningful once the level is built.
            World().ResizeStaticHash(30.0f, 4 * World().StaticShapeCount());
            World().UseGrowingActiveHash(30.0f, 4);
            break;
    }
}

void AddBall(CPVect at) { TBall::Spawn(Game().CurrentLevel->_FGLayer, at, kDroppedBall); }

float Speed(const CPBody& body) {
    const CPVect v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

// The options are set before the window opens, and pictures are loaded only after it has opened.
// On failure `error` holds the kit's message and nothing is loaded.
bool OpenBenchWindow(bool keepFrames, std::string& error, RendererChoice renderer, int32_t cpuBands) {
    RunOptions options;
    options.headless = true;
    options.renderer = renderer;
    options.cpuBands = cpuBands;
    options.keepFrames = keepFrames;
    ConfigureKit(options);
    if (OpenGraphicsWindow(kViewWidth, kViewHeight, 0, 60) == 0) {
        error = KitError();
        return false;
    }
    RegisterEmbeddedPictures();
    LoadBallImages();
    return true;
}

// Only a reference to `plan` is kept, so the plan must outlive the scene.
GameScene::GameScene(const ScenePlan& plan, const SceneSpec& scene, Broadphase broadphase, DebugView debugView)
    : plan_(plan), scene_(scene), debugView_(debugView) {
    PrepareGame();
    StartGame();
    ApplyBroadphase(broadphase);
    World().EachShape([this](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment)
            level_.push_back({s.a, s.b, s.radius, s.collisionType, s.elasticity, s.friction});
    });
    // Gets the full list, border included, so it must come after the loop that fills it.
    crossings_.emplace(level_);
    // Balls pass through the border: a user sees them leave the level there.
    for (const LevelSegment& s : level_)
        if (s.collisionType != kBorderCollisionType) ballSolids_.push_back(s);
    for (int32_t k = 0; k < scene_.balls; ++k) AddBall(plan_.BallPlace(k));
    FrameFacts ignored;
    // Records the starting places, so that the first frame can already count crossings; the facts
    // themselves are dropped.
    Observe(ignored);
}

GameScene::~GameScene() { EndGame(); }

std::vector<LevelSegment> GameScene::Level() const { return level_; }

Sight GameScene::WhatAUserSees() const {
    const TLayer& fg = *Game().CurrentLevel->_FGLayer;
    return Sight{Vec2(static_cast<float>(fg.ScrollX), static_cast<float>(fg.ScrollY)),
                 Vec2(static_cast<float>(kViewWidth), static_cast<float>(kViewHeight)),
                 Vec2(static_cast<float>(fg.maxLevelW), static_cast<float>(fg.maxLevelH)),
                 kDroppedBall.radius,
                 ballPlaces_,
                 ballSolids_};
}

std::string GameScene::Screenshot(const std::string& path) const { return WriteScreenshot(path); }

// Where the controls would spawn: the rain ball at its fixed point, top-ups for balls that left,
// and while setting up, one squid per frame at the next release place, as a user clicking around
// would (on whatever is there).
void GameScene::Spawn(bool setup, bool rain) {
    if (rain) {
        AddBall(kRainPoint);
        ++rained_;
    }
    // Each rain ball raises the target, so rain adds to the heap instead of standing in for a lost
    // ball. With 1000 planned, 3 rained and 990 present, 13 are missing.
    const int32_t missing = scene_.balls + rained_ - TBall::Count();
    for (int32_t i = 0; i < missing && i < kMostTopUpsPerFrame; ++i) AddBall(plan_.TopUpPlace(topUps_++, highestBall_));
    // Counts releases, not living squids, so a squid that is lost is not replaced.
    if (setup && released_ < scene_.squids) {
        const CPVect place = plan_.SquidPlace(released_++);
        TSquid::Spawn(Game().CurrentLevel->_FGLayer, place, kReleasedSquid);
    }
}

FrameTimes GameScene::Frame(bool setup, bool rain, FrameFacts& facts) {
    FrameTimes t;
    const Clock::time_point start = Clock::now();
    const double cpu = ProcessCpuMs();
    Cls();
    // Spawning comes after this reading, so its cost shows in the whole frame's time but not in
    // the render time.
    t.render = MillisSince(start);
    t.renderCpu = ProcessCpuMs() - cpu;
    Spawn(setup, rain);
    return FinishFrame(start, t, facts);
}

FrameTimes GameScene::ControlledFrame(FrameFacts& facts, Made& made) {
    FrameTimes t;
    const Clock::time_point start = Clock::now();
    Cls();
    t.render = MillisSince(start);
    // Taken before the controls run: a higher count afterwards means something was made, and the
    // newest object is read from the end of its list. If several appear in one frame, only the
    // last is reported.
    const int32_t balls = TBall::Count(), squids = TSquid::Count();
    // The scene's scripts press no quit.
    (void)ReadControls();
    made = Made{};
    if (TBall::Count() > balls) made.ball = (*std::prev(BallList->end()))->_body->GetPosition();
    if (TSquid::Count() > squids) made.squid = (*std::prev(SquidList->end()))->_body->GetPosition();
    return FinishFrame(start, t, facts);
}

// `t` arrives with the time of Cls already in its render fields, which is why Flip's time is added
// to them rather than assigned.
FrameTimes GameScene::FinishFrame(Clock::time_point start, FrameTimes t, FrameFacts& facts) {
    const Clock::time_point physics = Clock::now();
    const double physicsCpu = ThreadCpuMs();
    Game().CurrentLevel->update(CameraTarget());
    t.physicsCpu = ThreadCpuMs() - physicsCpu;
    t.physics = MillisSince(physics);
    Game().CurrentLevel->Draw();
    const Clock::time_point passes = Clock::now();
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
    t.passes = MillisSince(passes);
    DrawDebugView(debugView_, TheWorld(), *Game().CurrentLevel->_FGLayer);
    ShowFps();
    DrawString(Game().HudTexts[0], 0.0f, 0.0f);
    Game().HudTexts[1] = " Dynamics Object :" + std::to_string(DynamicObjectCount());
    DrawString(Game().HudTexts[1], 0.0f, 12.0f);
    const Clock::time_point flip = Clock::now();
    const double flipCpu = ProcessCpuMs();
    Flip(-1);
    t.render += MillisSince(flip);
    t.renderCpu += ProcessCpuMs() - flipCpu;
    // Read before the observation, so the benchmark's own bookkeeping stays out of the frame time.
    t.frame = MillisSince(start);
    t.drawCalls = LastFrameDrawCalls();
    Observe(facts);
    return t;
}

// After the frame: speeds, crossings since the last frame, squids that left, the highest ball,
// above which the next top-ups appear, and where the balls are (what a user sees).
void GameScene::Observe(FrameFacts& facts) {
    facts = FrameFacts{};
    // Starts at the level's top edge, and y grows downwards: balls at 300 and -40 give -40, while
    // a lone ball at 300 leaves 0.
    highestBall_ = 0.0f;
    ballPlaces_.clear();
    std::unordered_map<const TBall*, CPVect> now;
    if (BallList) {
        for (const auto& ball : *BallList) {
            if (!ball->_body || ball->_life == 0) continue;
            const CPVect p = ball->_body->GetPosition();
            // A ball first seen this frame has no earlier place and adds no crossings.
            if (auto last = lastPlace_.find(ball.get()); last != lastPlace_.end())
                facts.crossings += crossings_->Count(last->second, p);
            now[ball.get()] = p;
            ballPlaces_.push_back(p);
            facts.maxSpeed = std::fmax(facts.maxSpeed, Speed(*ball->_body));
            highestBall_ = std::fmin(highestBall_, p.y);
            ++facts.balls;
            facts.ballsAbove += p.y < 0.0f ? 1 : 0;
            // A ball below the level's bottom counts in `balls` but in neither of the two place
            // counts.
            facts.ballsInLevel +=
                p.y >= 0.0f && p.y <= static_cast<float>(Game().CurrentLevel->_FGLayer->maxLevelH) ? 1 : 0;
        }
    }
    // Replacing the whole map forgets balls that are gone; the pointers serve as keys only and are
    // never followed.
    lastPlace_ = std::move(now);
    if (SquidList) {
        for (const auto& squid : *SquidList) {
            if (!squid->_body) continue;
            if (squid->_life == 0) {
                ++facts.squidsLost;
                continue;
            }
            ++facts.squids;
            facts.maxSpeed = std::fmax(facts.maxSpeed, Speed(*squid->_body));
            if (!squid->_tentacle) continue;
            // Tentacle segments count towards the top speed too, so a whipping tentacle can set it
            // while its squid is slow.
            for (const auto& segment : squid->_tentacle->_BodyRect) {
                facts.maxSpeed = std::fmax(facts.maxSpeed, Speed(*segment));
            }
        }
    }
}

}  // namespace quorvale::bench
