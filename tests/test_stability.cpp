// Crowded worlds: squids among balls, released anywhere (tentacles laid across walls and the
// border included), must not make energy of their own; a rained pile must never push a ball
// centre through the level's tile segments, nor tear the player's tentacle apart or out of the
// level.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "app/sandbox.hpp"
#include "app/state.hpp"
#include "platform/run_options.hpp"
#include "support/program_fixture.hpp"
#include "support/test_support.hpp"
#include "support/world_fixture.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

float Speed(const CPBody& body) {
    const CPVect v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

struct Outcome {
    float fastest = 0.0f;      // px/s, any body, any frame
    float highestBall = 1e9f;  // smallest y of any ball
    int squidsOutside = 0;     // squid bodies beyond the border at the end
};

// 300 balls and 100 squids released over 400 frames at seeded places across the level.
Outcome ReleaseCrowd(const std::shared_ptr<TLayer>& world, unsigned seed) {
    std::mt19937 random(seed);
    Outcome out;
    int released = 0;
    for (int frame = 0; frame < 400; ++frame) {
        if (TBall::Count() < 300) {
            TBall::Spawn(
                world,
                Vec2(100.0f + static_cast<float>((frame * 97) % 1800), 40.0f + static_cast<float>((frame * 31) % 200)));
        }
        if (released < 100 && frame % 2 == 0) {
            TSquid::Spawn(
                world, Vec2(60.0f + static_cast<float>(random() % 1900), 30.0f + static_cast<float>(random() % 400)));
            ++released;
        }
        testing::GameLevel().update(CameraTarget());
        for (const auto& squid : testing::Squids()) {
            if (!squid->_body) continue;
            out.fastest = std::fmax(out.fastest, Speed(*squid->_body));
            for (const auto& segment : squid->_tentacle->_BodyRect)
                out.fastest = std::fmax(out.fastest, Speed(*segment));
        }
        for (const auto& ball : testing::Balls()) {
            if (!ball->_body) continue;
            out.fastest = std::fmax(out.fastest, Speed(*ball->_body));
            out.highestBall = std::fmin(out.highestBall, ball->_body->GetPosition().y);
        }
        Cls();
        TBall::UpdateAll();
        TSquid::UpdateAll();
        TTentacle::UpdateAll();
    }
    for (const auto& squid : testing::Squids()) {
        const CPVect p = squid->_body->GetPosition();
        out.squidsOutside += p.x < -10.0f || p.x > 2026.0f || p.y < -10.0f;
    }
    return out;
}

using Stability = testing::GameTest;

// Gravity gives a falling ball under 1,000 px/s over the level's height, and nothing here pushes
// the squids; balls rest on the pile, so none should be thrown far above the level.
TEST_F(Stability, CrowdsOfSquidsMakeNoBursts) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const Outcome o = ReleaseCrowd(ForegroundRef(), seed);
        EXPECT_LT(o.fastest, 5000.0f) << "seed " << seed;
        EXPECT_GT(o.highestBall, -100.0f) << "seed " << seed;
        EXPECT_EQ(o.squidsOutside, 0) << "seed " << seed;
        EndGame();
        PrepareGame();
        StartGame();
    }
}

using Crowd = testing::GameTest;

// Proper crossing: both ends of each strictly on the two sides of the other.
bool Crosses(CPVect p, CPVect q, CPVect a, CPVect b) {
    auto side = [](CPVect o, CPVect u, CPVect v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = side(a, b, p), d2 = side(a, b, q), d3 = side(p, q, a), d4 = side(p, q, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The left button held over a gap between two walls: a ball per frame, alternating between three
// points a little apart so the pile spreads. The pile presses on the floor and the walls of the
// gap; no ball centre may ever pass through a tile segment.
TEST_F(Crowd, ARainedPileNeverPushesABallCentreThroughTheLevel) {
    std::vector<std::pair<CPVect, CPVect>> tiles;
    World().EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment && s.collisionType == 0) tiles.emplace_back(s.a, s.b);
    });
    ASSERT_FALSE(tiles.empty());
    const CPVect rain[] = {Vec2(495, 100), Vec2(500, 100), Vec2(505, 100)};
    std::unordered_map<const TBall*, CPVect> last;
    int32_t crossings = 0;
    for (int32_t frame = 0; frame < 420; ++frame) {
        TBall::Spawn(ForegroundRef(), rain[frame % 3]);
        testing::GameLevel().update(Vec2(0, 0));
        TBall::UpdateAll();
        std::unordered_map<const TBall*, CPVect> now;
        for (const auto& ball : testing::Balls()) {
            if (!ball->_body) continue;
            const CPVect p = ball->_body->GetPosition();
            if (auto it = last.find(ball.get()); it != last.end()) {
                for (const auto& [a, b] : tiles) crossings += Crosses(it->second, p, a, b) ? 1 : 0;
            }
            now[ball.get()] = p;
        }
        last = std::move(now);
    }
    EXPECT_GT(TBall::Count(), 300);  // the pile is still there
    EXPECT_EQ(crossings, 0);
}

// --- A long rain on the player's tentacle -------------------------------------------------------

// The game as the program runs it, on the recording kit, replaying `script` as --input does.
class ScriptedGame : public ::testing::Test {
protected:
    void Start(const std::string& script) {
        std::istringstream in(script);
        ScriptParse parsed = ParseInputScript(in, "rain");
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        testing::StartHeadlessProgram(std::move(parsed.events));
    }
    void TearDown() override { testing::CloseHeadlessProgram(); }
};

CPVect PointOf(const test::Json& pair) {
    return Vec2(static_cast<float>(pair.at(0).get<double>()), static_cast<float>(pair.at(1).get<double>()));
}

float Distance(CPVect a, CPVect b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Rock is outlined by tile sides: a line from a point straight up out of the level crosses an odd
// number of them from inside rock (off the pixel grid, so never along a side).
bool InRock(const CPSpace& world, CPVect p) {
    return world.StaticShapesCrossed(Vec2(p.x + 0.37f, p.y), Vec2(p.x + 0.37f, -20.0f), 0) % 2 == 1;
}

// The player rests in the pit between x = 240 and 360 (floor y = 624); from frame 300 the left
// button is held above it with the debug view on, a ball a frame, for 2,700 frames: the pile
// grows over the squid and its tentacle until it fills the view. Every 100 frames the state must
// show the player's 15 segments inside the level, none sunk into rock (a body centre in rock
// and not even touching a tile side), and each no farther from the one before it (the first:
// from its squid) than the link allows: the two anchors' distance from their bodies' centres
// plus the link's length plus the stretch a link may take, kTentacleLinkLongestStretch. The
// anchors are those the tentacle is made with: the squid's 1.25 r = 10 px from its centre and
// (0, 5) on the first segment, 5 px apart; then ±r = 8 px along each segment, 14 px apart after
// the first (which is 1.25 r long) and r = 8 px apart after the others.
TEST_F(ScriptedGame, ALongRainOnThePlayerNeitherTearsNorSinksItsTentacle) {
    Start("0 key-down 113\n300 mouse-move 300 450\n300 mouse-down 1\n");
    const TLayer& level = testing::GameForeground();
    const float width = static_cast<float>(level.maxLevelW), height = static_cast<float>(level.maxLevelH);
    const float stretch = kTentacleLinkLongestStretch;
    int32_t torn = 0, outside = 0, sunk = 0;
    float mostBeyond = 0.0f;  // the largest excess over a link's reach seen
    for (int32_t frame = 0; frame < 3000;) {
        ASSERT_FALSE(RunOneFrame(frame).ended);  // the program's frame, which counts it in `frame`
        if (frame % 100 != 0) continue;
        std::string error;
        const test::Json state = test::ParseJson(StateJson(frame), error);
        ASSERT_TRUE(error.empty()) << error;
        const test::Json& segments = state.at("segment_positions");
        ASSERT_EQ(segments.size(), 15u) << "frame " << frame;
        ASSERT_EQ(state.at("segments").get<int64_t>(), 15);
        CPVect previous = Vec2(static_cast<float>(state.at("player").at("x").get<double>()),
                               static_cast<float>(state.at("player").at("y").get<double>()));
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const CPVect p = PointOf(segments.at(i));
            const float reach = i == 0 ? 10.0f + 5.0f + 5.0f : i == 1 ? 8.0f + 14.0f + 8.0f : 8.0f + 8.0f + 8.0f;
            const float beyond = Distance(p, previous) - reach;
            mostBeyond = std::fmax(mostBeyond, beyond);
            if (beyond > stretch + 0.01f) {
                ++torn;
                ADD_FAILURE() << "frame " << frame << ": segment " << i << " is " << beyond << " px beyond its reach";
            }
            if (p.x < 0.0f || p.y < 0.0f || p.x > width || p.y > height) ++outside;
            if (InRock(TheWorld(), p) && !TheWorld().CircleTouches(p, kTentacleSegmentRadius)) ++sunk;
            previous = p;
        }
        if (torn + outside + sunk > 0) break;
    }
    if (torn + outside + sunk == 0) {
        EXPECT_GT(TBall::Count(), 1000);  // the pile was there
    }
    EXPECT_EQ(torn, 0) << "the largest excess: " << mostBeyond;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(sunk, 0);
}

}  // namespace
}  // namespace quorvale
