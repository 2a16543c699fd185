#include "editor/cut_bodies.hpp"

#include <algorithm>
#include <set>

#include "editor/editor_host.hpp"
#include "objects/ball.hpp"
#include "objects/release.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "physics/body.hpp"
#include "physics/shape.hpp"
#include "physics/space.hpp"

namespace quorvale {
namespace {

// Bodies flush against a new edge are looked at too: a cell painted round a body that just fits in
// it touches it without overlapping it.
constexpr float kReach = 1.0f;

// A body is cut when new rock overlaps it deeper than a resting contact, or when new rock touches it
// and it lies inside rock.
std::set<const CPBody*> BodiesCutBy(const CPSpace& world, const std::vector<StaticSegment>& added) {
    std::set<const CPBody*> cut;
    for (const StaticSegment& s : added) {
        for (const ShapeOverlap& met : world.MovingShapesTouching(s.a, s.b, s.radius + kReach)) {
            if (!met.shape) continue;
            const CPBody* body = met.shape->GetBody().get();
            if (met.depth - kReach >= kLeastCutDepth || WalledUpInRock(world, body->GetPosition())) cut.insert(body);
        }
    }
    return cut;
}

bool SquidIsCut(const TSquid& squid, const std::set<const CPBody*>& cut) {
    if (cut.count(squid._body.get()) != 0) return true;
    if (!squid._tentacle) return false;
    const auto& bodies = squid._tentacle->_BodyRect;
    return std::any_of(bodies.begin(), bodies.end(), [&](const auto& body) { return cut.count(body.get()) != 0; });
}

}  // namespace

CutBodies ClearBodiesCutBy(EditorHost& game, const std::vector<StaticSegment>& added) {
    CutBodies cleared;
    if (added.empty()) return cleared;
    const std::set<const CPBody*> cut = BodiesCutBy(*game.Level()->_FGLayer->spaceMap, added);
    if (cut.empty()) return cleared;
    if (BallList) {
        BallList->Walk([&](TBall& ball) {
            if (ball._life == 0 || !ball._body || cut.count(ball._body.get()) == 0) return;
            ball.remove();
            ++cleared.balls;
        });
    }
    if (SquidList) {
        SquidList->Walk([&](TSquid& squid) {
            if (!squid._body || !SquidIsCut(squid, cut)) return;
            if (&squid == game.Player()) {
                cleared.player = true;
                return;
            }
            squid.remove();
            ++cleared.squids;
        });
    }
    // After the walk: moving it changes no list.
    if (cleared.player) game.BringPlayerBack();
    return cleared;
}

}  // namespace quorvale
