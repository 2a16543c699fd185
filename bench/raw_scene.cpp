/*
 * Steps a scene of balls and squids with jointed tentacles straight through Chipmunk's C API,
 * timing each frame and gathering facts about it. The constructor fills one World with the level's
 * segments, the player's squid and the starting balls, then runs a first setup frame. Each Frame
 * adds bodies, runs the sub-steps, damps and removes bodies, and last reads the survivors into
 * FrameFacts. World owns what it puts into the space, while the scene's plan is held by reference
 * and must outlive it.
 */
#include "bench/raw_scene.hpp"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <list>

#include "objects/tentacle.hpp"

namespace quorvale::bench {
namespace {

constexpr cpFloat kDt = 0.016666668f / static_cast<float>(kSubStepsPerFrame);
constexpr cpFloat kDamping = 0.98f;
// The border rule set in the constructor applies only to level segments whose own collisionType
// equals kBorder, since segment types are copied over unchanged.
constexpr cpCollisionType kBall = 1, kSquid = 2, kTentacle = 4, kBorder = 1000;
// Caps the top-up in one frame: with 40 balls missing and none leaving meanwhile, 16, 16 and 8 are
// added over three frames.
constexpr int32_t kMostTopUpsPerFrame = 16;
constexpr float kLevelW = 2016.0f, kLevelH = 768.0f;

// Replaces the space's gravity of 600 with 100 for this body. Clearing force and torque first
// drops anything applied since the last step, so only gravity, joints and contacts move it.
void SquidGravity(cpBody* b, cpVect, cpFloat damping, cpFloat dt) {
    cpBodySetForce(b, cpvzero);
    cpBodySetTorque(b, 0.0);
    cpBodyUpdateVelocity(b, cpv(0, 100), damping, dt);
}

void SegmentGravity(cpBody* b, cpVect, cpFloat damping, cpFloat dt) {
    cpBodySetForce(b, cpvzero);
    cpBodySetTorque(b, 0.0);
    cpBodyUpdateVelocity(b, cpv(0, 50), damping, dt);
}

// Returning false from a begin callback makes Chipmunk ignore the pair until the shapes separate,
// so balls pass through the border and can then be caught by Left.
cpBool Refuse(cpArbiter*, cpSpace*, cpDataPointer) { return cpFalse; }

// y grows downwards. There is no test against the top, because balls are also placed above the
// level and must be able to fall in.
bool Left(cpVect p) { return p.x < 0.0 || p.x > kLevelW || p.y > kLevelH; }

CPVect Of(cpVect v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

}  // namespace

struct RawScene::World {
    struct Ball {
        cpBody* body;
        cpShape* shape;
        cpVect last;
    };
    struct Squid {
        cpBody* body;
        cpShape* shape;
        std::vector<cpBody*> bodies;  // tentacle segments
        std::vector<cpShape*> shapes;
        std::vector<cpConstraint*> joints;
    };

    // A reference, not a copy: Frame still asks the plan for places long after construction.
    const ScenePlan& plan;
    SceneSpec scene;
    RawVariant variant;
    // Optional because it needs the level's segments, which the constructor supplies only after
    // World exists.
    std::optional<CrossingCounter> crossings;
    cpSpace* space = cpSpaceNew();
    std::vector<cpShape*> statics;
    std::list<Ball> balls;
    std::list<Squid> squids;
    int32_t released = 0, rained = 0, topUps = 0;
    float highest = 0.0f;
    // Starts at 1 because Chipmunk reads group 0 as no group, which would let a squid collide with
    // its own tentacle.
    cpGroup nextGroup = 1;
    bool growHash = false;
    int32_t hashCells = 0;

    World(const ScenePlan& p, const SceneSpec& s, RawVariant v) : plan(p), scene(s), variant(v) {}
    // cpSpaceFree does not free the bodies, shapes and joints in the space, so each is removed and
    // freed first. The static body belongs to the space and is left to it.
    ~World() {
        while (!squids.empty()) RemoveSquid(squids.begin());
        while (!balls.empty()) RemoveBall(balls.begin());
        for (cpShape* s : statics) {
            cpSpaceRemoveShape(space, s);
            cpShapeFree(s);
        }
        cpSpaceFree(space);
    }

    void AddBall(cpVect at) {
        const cpFloat m = kDroppedBall.mass, r = kDroppedBall.radius;
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(m, cpMomentForCircle(m, 0, r, cpvzero)));
        cpBodySetPosition(body, at);
        cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, r, cpvzero));
        cpShapeSetElasticity(shape, kDroppedBall.elasticity);
        cpShapeSetFriction(shape, kDroppedBall.friction);
        cpShapeSetCollisionType(shape, kBall);
        balls.push_back({body, shape, at});
    }

    void RemoveBall(std::list<Ball>::iterator it) {
        cpSpaceRemoveShape(space, it->shape);
        cpSpaceRemoveBody(space, it->body);
        cpShapeFree(it->shape);
        cpBodyFree(it->body);
        balls.erase(it);
    }

    // Styles a shape and records it in sq.shapes for RemoveSquid to free. Shapes sharing a group
    // never collide with each other, so the filter is set only for the tentacleGroup variant.
    cpShape* AddShape(Squid& sq, cpShape* shape, cpCollisionType type, cpGroup group) {
        cpShapeSetElasticity(shape, 0);
        cpShapeSetFriction(shape, 1);
        cpShapeSetCollisionType(shape, type);
        if (variant.tentacleGroup)
            cpShapeSetFilter(shape, cpShapeFilterNew(group, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
        cpSpaceAddShape(space, shape);
        sq.shapes.push_back(shape);
        return shape;
    }

    // A pin joint takes its rest length from where the bodies stand when it is made, so both must
    // be positioned before this call. The second joint of a link is the same pin with its bodies
    // swapped.
    void Pin(Squid& sq, cpBody* a, cpBody* b, cpVect pa, cpVect pb, bool second) {
        if (second && variant.oneJointPerLink) return;
        cpConstraint* joint = cpPinJointNew(a, b, pa, pb);
        // The game caps its link joints' force; variant "unlimited" leaves them as Chipmunk makes them.
        if (!variant.unlimitedJoints) cpConstraintSetMaxForce(joint, kTentacleLinkMaxForce);
        sq.joints.push_back(cpSpaceAddConstraint(space, joint));
    }

    // The squid and its tentacle laid out as TSquid and TTentacle lay them out.
    void AddSquid(cpVect at, int32_t count, cpFloat radius) {
        const cpFloat m = kReleasedSquid.mass;
        Squid sq{};
        sq.body = cpSpaceAddBody(space, cpBodyNew(m, cpMomentForCircle(m, 0, radius, cpvzero)));
        cpBodySetPosition(sq.body, at);
        cpBodySetVelocityUpdateFunc(sq.body, SquidGravity);
        const cpGroup group = nextGroup++;
        sq.shape = AddShape(sq, cpCircleShapeNew(sq.body, radius, cpvzero), kSquid, group);
        // The squid's own disc is kept in sq.shape, so it leaves the list here; otherwise
        // RemoveSquid would free it twice.
        sq.shapes.pop_back();
        const cpFloat R = 8.0, S = radius / 1.25, segMass = 0.78;
        const cpVect corners[4] = {cpv(-S, -2), cpv(-S, 2), cpv(S, 2), cpv(S, -2)};
        const cpFloat moment = cpMomentForPoly(segMass, 4, corners, cpvzero, 0);
        const cpVect anchor = cpv(0, 5);
        // Runs count + 1 times: the first segment hangs from the squid, the others each from the
        // one before.
        for (int32_t i = 0; i <= count; ++i) {
            cpBody* body = cpSpaceAddBody(space, cpBodyNew(segMass, moment));
            cpBodySetVelocityUpdateFunc(body, SegmentGravity);
            if (sq.bodies.empty()) {
                const cpVect side = cpv(-1.25 * R, 0);
                cpBodySetPosition(body, cpvadd(at, side));
                AddShape(sq, cpCircleShapeNew(body, 1.25 * R, side), kTentacle, group);
                Pin(sq, sq.body, body, side, anchor, false);
                Pin(sq, body, sq.body, anchor, side, true);
            } else {
                cpBody* prev = sq.bodies.back();
                // With R = 8, segments 1 and 2 lie 40 and 64 to the left of the squid. Their
                // facing anchors are at -48 and -56, giving that link a rest length of 8.
                cpBodySetPosition(body, cpvadd(at, cpv(-(2 * R + 3 * R * i), 0)));
                AddShape(sq, cpPolyShapeNewRaw(body, 4, corners, 0), kTentacle, group);
                AddShape(sq, cpCircleShapeNew(body, R, cpv(-R, 0)), kTentacle, group);
                Pin(sq, prev, body, cpv(-R, 0), cpv(R, 0), false);
                Pin(sq, body, prev, cpv(R, 0), cpv(-R, 0), true);
            }
            sq.bodies.push_back(body);
        }
        squids.push_back(std::move(sq));
    }

    // Joints go first, then shapes, then bodies, so nothing left in the space points at a freed
    // body.
    void RemoveSquid(std::list<Squid>::iterator it) {
        for (cpConstraint* j : it->joints) {
            cpSpaceRemoveConstraint(space, j);
            cpConstraintFree(j);
        }
        for (cpShape* s : it->shapes) {
            cpSpaceRemoveShape(space, s);
            cpShapeFree(s);
        }
        for (cpBody* b : it->bodies) {
            cpSpaceRemoveBody(space, b);
            cpBodyFree(b);
        }
        cpSpaceRemoveShape(space, it->shape);
        cpShapeFree(it->shape);
        cpSpaceRemoveBody(space, it->body);
        cpBodyFree(it->body);
        squids.erase(it);
    }

    // Aims at four cells a moving shape, but resizes only once that exceeds twice the present
    // size: 400 cells stay up to 200 shapes, and 201 shapes make it 804. The cast is valid only
    // for a spatial hash, which growHash guards.
    void GrowHash() {
        if (!growHash) return;
        const int32_t shapes = cpSpatialIndexCount(space->dynamicShapes);
        if (shapes * 4 <= 2 * hashCells) return;
        hashCells = shapes * 4;
        cpSpaceHashResize(reinterpret_cast<cpSpaceHash*>(space->dynamicShapes), 30.0, hashCells);
    }
};

RawScene::RawScene(const ScenePlan& plan, const SceneSpec& scene, Broadphase broadphase,
                   const std::vector<LevelSegment>& level, RawVariant variant)
    : world_(std::make_unique<World>(plan, scene, variant)) {
    World& w = *world_;
    cpSpaceSetGravity(w.space, cpv(0, 600));
    cpSpaceSetIterations(w.space, 10);
    cpSpaceAddCollisionHandler(w.space, kBall, kBorder)->beginFunc = Refuse;
    cpBody* ground = cpSpaceGetStaticBody(w.space);
    for (const LevelSegment& s : level) {
        cpShape* shape = cpSegmentShapeNew(ground, cpv(s.a.x, s.a.y), cpv(s.b.x, s.b.y), s.radius);
        cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(s.collisionType));
        cpShapeSetElasticity(shape, s.elasticity);
        cpShapeSetFriction(shape, s.friction);
        w.statics.push_back(cpSpaceAddShape(w.space, shape));
    }
    switch (broadphase) {
        case Broadphase::Old: cpSpaceUseSpatialHash(w.space, 10.0, 2000); break;
        case Broadphase::Tree: break;  // a new space indexes with the tree
        case Broadphase::Level:
        case Broadphase::Hash30:
            // Switching the index carries over the static shapes already added.
            cpSpaceUseSpatialHash(w.space, 30.0, static_cast<int>(4 * level.size()));
            w.growHash = true;
            w.hashCells = static_cast<int32_t>(4 * level.size());
            break;
    }
    w.crossings.emplace(level);
    w.AddSquid(cpv(kPlayerStart.x, kPlayerStart.y), kPlayerSquid.count, kPlayerSquid.radius);
    for (int32_t k = 0; k < scene.balls; ++k) {
        const CPVect p = plan.BallPlace(k);
        w.AddBall(cpv(p.x, p.y));
    }
    FrameFacts ignored;
    Frame(true, false, ignored);
}

RawScene::~RawScene() = default;

// Counts releases made by Frame, so a squid since lost still counts, while the player's and those
// from AddSquid do not.
bool RawScene::AllSquidsReleased() const { return world_->released >= world_->scene.squids; }

void RawScene::AddBall(CPVect at) { world_->AddBall(cpv(at.x, at.y)); }

void RawScene::AddSquid(CPVect at) { world_->AddSquid(cpv(at.x, at.y), kReleasedSquid.count, kReleasedSquid.radius); }

RawTimes RawScene::Frame(bool setup, bool rain, FrameFacts& facts) {
    World& w = *world_;
    RawTimes t;
    const Clock::time_point start = Clock::now();
    if (rain) {
        w.AddBall(cpv(kRainPoint.x, kRainPoint.y));
        ++w.rained;
    }
    // Rain raises the target along with the count, so it never triggers a top-up itself. A
    // negative result adds nothing.
    const int32_t missing = w.scene.balls + w.rained - static_cast<int32_t>(w.balls.size());
    for (int32_t i = 0; i < missing && i < kMostTopUpsPerFrame; ++i) {
        const CPVect p = w.plan.TopUpPlace(w.topUps++, w.highest);
        w.AddBall(cpv(p.x, p.y));
    }
    if (setup && w.released < w.scene.squids) {
        const CPVect place = w.plan.SquidPlace(w.released++);
        w.AddSquid(cpv(place.x, place.y), kReleasedSquid.count, kReleasedSquid.radius);
    }
    w.GrowHash();
    // Starts after the additions and the hash resize, which therefore count towards t.frame but
    // not t.physics.
    const Clock::time_point physics = Clock::now();
    const double physicsCpu = ThreadCpuMs();
    for (int32_t i = 0; i < kSubStepsPerFrame; ++i) cpSpaceStep(w.space, kDt);
    t.physicsCpu = ThreadCpuMs() - physicsCpu;
    t.physics = MillisSince(physics);
    // The per-frame damping and leaving test of balls and squids; the dead are removed at once.
    for (auto it = w.balls.begin(); it != w.balls.end();) {
        // Taken before RemoveBall erases the current element and invalidates its iterator.
        // Removing directly is allowed here because the space is unlocked between steps.
        auto next = std::next(it);
        cpBodySetVelocity(it->body, cpvmult(cpBodyGetVelocity(it->body), kDamping));
        if (Left(cpBodyGetPosition(it->body))) w.RemoveBall(it);
        it = next;
    }
    int32_t lost = 0;
    for (auto it = w.squids.begin(); it != w.squids.end();) {
        auto next = std::next(it);
        cpBodySetVelocity(it->body, cpvmult(cpBodyGetVelocity(it->body), kDamping));
        // Only the squid's own body is tested and damped; its tentacle may hang outside, and goes
        // with it when it is removed.
        if (Left(cpBodyGetPosition(it->body))) {
            w.RemoveSquid(it);
            ++lost;
        }
        it = next;
    }
    // The clock stops here, so gathering the facts below is not timed.
    t.frame = MillisSince(start);

    facts = FrameFacts{};
    facts.squidsLost = lost;
    // Ends as the smallest ball y, or 0 when none is above the level, and tells the next frame's
    // top-ups where the pile begins.
    w.highest = 0.0f;
    for (auto& b : w.balls) {
        const cpVect p = cpBodyGetPosition(b.body);
        // Tests the straight line from last frame's place to this one, so last must be updated
        // only afterwards.
        facts.crossings += w.crossings->Count(Of(b.last), Of(p));
        b.last = p;
        facts.maxSpeed = std::fmax(facts.maxSpeed, static_cast<float>(cpvlength(cpBodyGetVelocity(b.body))));
        w.highest = std::fmin(w.highest, static_cast<float>(p.y));
        facts.ballsAbove += p.y < 0.0 ? 1 : 0;
        facts.ballsInLevel += p.y >= 0.0 && p.y <= kLevelH ? 1 : 0;
    }
    for (auto& sq : w.squids) {
        facts.maxSpeed = std::fmax(facts.maxSpeed, static_cast<float>(cpvlength(cpBodyGetVelocity(sq.body))));
        for (cpBody* b : sq.bodies) {
            facts.maxSpeed = std::fmax(facts.maxSpeed, static_cast<float>(cpvlength(cpBodyGetVelocity(b))));
        }
    }
    facts.balls = static_cast<int32_t>(w.balls.size());
    facts.squids = static_cast<int32_t>(w.squids.size());
    return t;
}

}  // namespace quorvale::bench
