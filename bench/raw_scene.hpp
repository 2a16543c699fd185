// The same scene in plain Chipmunk: the level's segments, balls, squids and their tentacles with
// the game's masses, shapes, joints, gravities and per-frame damping, and no game code at all.
// It is the yardstick that the game's physics is measured against.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bench/measure.hpp"
#include "bench/scene_plan.hpp"

namespace quorvale::bench {

// Changes to the raw scene for tracing where energy comes from; none by default.
struct RawVariant {
    bool tentacleGroup = false;  // a squid and its own tentacle never collide
    bool oneJointPerLink = false;
    bool unlimitedJoints = false;  // link joints without the game's force cap
};

struct RawTimes {
    double physics = 0.0;     // the three sub-steps
    double physicsCpu = 0.0;  // the same, in CPU time of the thread
    double frame = 0.0;       // the sub-steps and the per-frame damping, leaving test and removal
};

class RawScene {
public:
    RawScene(const ScenePlan& plan, const SceneSpec& scene, Broadphase broadphase,
             const std::vector<LevelSegment>& level, RawVariant variant);
    ~RawScene();
    RawScene(const RawScene&) = delete;
    RawScene& operator=(const RawScene&) = delete;

    RawTimes Frame(bool setup, bool rain, FrameFacts& facts);
    bool AllSquidsReleased() const;
    // A ball or a released squid where the game's controls made one, before the next Frame.
    void AddBall(CPVect at);
    void AddSquid(CPVect at);

private:
    struct World;
    std::unique_ptr<World> world_;
};

}  // namespace quorvale::bench
