// A long run: a right click every frame for 600 frames at each of ten places (open air, inside
// rock, straddling a tile edge, on the border, outside the level) with balls raining on the same
// spot. Nothing may be thrown about, leave through the border or take the player with it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/program_fixture.hpp"

namespace quorvale {
namespace {

float Speed(const CPBody& body) {
    const CPVect v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool Inside(const TLayer& layer, CPVect p) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(layer.maxLevelW) &&
           p.y <= static_cast<float>(layer.maxLevelH);
}

struct Place {
    const char* name;
    int32_t x, y;        // window pixels; the camera stays at (0, 0) with the player at rest
    int32_t fewestMade;  // squids that must be made there over the run (0: none may be)
};

// A squid is only made where no other squid is. Under its own gravity of 100 px/s² from rest, one
// clears the 30 px of its body in sqrt(2 * 30 / 100) s, about 46 frames, so in open sky at least
// 600 / 46 = 13 are made (rain falling on them only speeds them on). Over the ground, the first
// ones fall 150 px and then heap up under the pointer, which stops the releases sooner.
constexpr int32_t kFewestInOpenSky = 13;
constexpr int32_t kFewestOverGround = 4;

class ReleaseStorm : public testing::ProgramTest, public ::testing::WithParamInterface<Place> {};

// A right click every frame for 600 frames at one place, the left button held all along, each frame
// the program's own (the sandbox, sound and overlays inside it). No body
// may go faster than 3,000 px/s after its first frame (gravity alone gives a falling ball under
// 1,000 px/s over the level's height), no squid may be outside the level, the player stays, and
// every list agrees with the world.
TEST_P(ReleaseStorm, NothingIsThrownAbout) {
    const Place place = GetParam();
    InjectInput({0, ScriptEvent::Kind::MouseMove, place.x, place.y});
    InjectInput({0, ScriptEvent::Kind::MouseDown, 1});
    std::set<std::shared_ptr<CPBody>> seen;  // held, so that no new body can take an old address
    std::set<std::shared_ptr<TSquid>> squidsSeen;
    float fastest = 0.0f;
    auto check = [&](const std::shared_ptr<CPBody>& body) {
        if (!seen.insert(body).second) fastest = std::fmax(fastest, Speed(*body));
    };
    for (int frame = 0; frame < 600; ++frame) {
        InjectInput({frame, ScriptEvent::Kind::MouseDown, 2});
        InjectInput({frame, ScriptEvent::Kind::MouseUp, 2});
        ASSERT_FALSE(PlayFrame().ended) << place.name << ", frame " << frame;
        const TLayer& fg = testing::GameForeground();
        int32_t segments = 0;
        testing::EachSquid([&](const std::shared_ptr<TSquid>& squid) {
            squidsSeen.insert(squid);
            ASSERT_TRUE(squid->_body);
            ASSERT_TRUE(Inside(fg, squid->_body->GetPosition())) << place.name << ", frame " << frame;
            check(squid->_body);
            for (const auto& segment : squid->_tentacle->_BodyRect) check(segment);
            segments += squid->_tentacle->Count();
        });
        if (HasFatalFailure()) return;
        testing::EachBall([&](const std::shared_ptr<TBall>& ball) { check(ball->_body); });
        ASSERT_LE(fastest, 3000.0f) << place.name << ", frame " << frame;
        const std::shared_ptr<TSquid>& player = testing::Player();
        ASSERT_TRUE(player->_body) << place.name << ", frame " << frame;
        ASSERT_TRUE(Inside(fg, player->_body->GetPosition())) << place.name << ", frame " << frame;
        ASSERT_EQ(PlayerNotice(), "") << place.name << ", frame " << frame;
        const int32_t squids = testing::SquidCount();
        ASSERT_EQ(testing::TentacleCount(), squids);
        ASSERT_EQ(TTentacle::CountAll(), segments);
        CPSpace& world = testing::GameWorld();
        ASSERT_EQ(world.BodyCount(), TBall::Count() + squids + segments) << place.name << ", frame " << frame;
        ASSERT_EQ(world.JointCount(), 2 * segments);
        ASSERT_EQ(testing::HudCountLine(), testing::HudCountLineFor(TBall::Count() + squids + segments));
    }
    const auto made = static_cast<int32_t>(squidsSeen.size()) - 1;  // the player's is not made here
    if (place.fewestMade > 0) {
        EXPECT_GE(made, place.fewestMade) << place.name;
    } else {
        EXPECT_EQ(made, 0) << place.name << ": nothing is released there";
    }
    RecordProperty("squids_made", made);
    RecordProperty("fastest_px_per_s", static_cast<int>(fastest));
}

INSTANTIATE_TEST_SUITE_P(TenPlaces, ReleaseStorm,
                         ::testing::Values(Place{"OpenSky", 500, 100, kFewestInOpenSky},
                                           Place{"OverTheLeftGround", 120, 400, kFewestOverGround},
                                           Place{"DeepInTheGround", 100, 700, 0}, Place{"InsideThePillar", 500, 700, 0},
                                           Place{"AcrossTheGroundsTop", 100, 552, 0},
                                           Place{"AcrossTheGroundsEdge", 240, 560, 0},
                                           Place{"OnTheTopBorder", 700, 0, 0}, Place{"OnTheLeftBorder", 0, 300, 0},
                                           Place{"OutsideOnTheLeft", -60, 300, 0}, Place{"BelowTheLevel", 600, 790, 0}),
                         [](const ::testing::TestParamInfo<Place>& place) { return std::string(place.param.name); });

}  // namespace
}  // namespace quorvale
