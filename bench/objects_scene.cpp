// quorvale_objects_bench: what a level's objects cost.
//
//   quorvale_objects_bench [--frames N] [--loads N]
//
// 1. Loading the built-in workshop: its map read and turned into a level, the level built and its
//    objects made bodies, as L does it (median of --loads, 20 by default).
// 2. The physics of a level of objects beside plain Chipmunk stepping the same bodies: a generated
//    map of 150 dynamic boxes, 150 dynamic polygons (triangles, hexagons and concave L shapes
//    of two parts), 20 rope bridges fixed at both ends, and 500 balls dropped over them. Once it
//    has settled for 120 frames, the game's physics (the level's update: three sub-steps) is timed
//    frame by frame, and so are three plain cpSpaceStep calls on a space built straight from
//    the same plans and the game's settled positions (the same masses, moments, shapes, joints
//    and the links' longest stretch, gravity, iterations, spatial hashes and border rules; the
//    ropes laid straight again, the player's squid left out). Prints a line per figure and a
//    JSON line.
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "bench/game_scene.hpp"
#include "level/builtin_levels.hpp"
#include "level/level.hpp"
#include "level/tiled_level.hpp"
#include "objects/ball.hpp"
#include "objects/level_things.hpp"
#include "objects/tentacle.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "tiles/static_map.hpp"

namespace quorvale::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// --- Loading ---------------------------------------------------------------------------------------

double WorkshopLoadMs(int32_t loads) {
    std::vector<double> times;
    for (int32_t i = 0; i < loads; ++i) {
        EndGame();
        const Clock::time_point start = Clock::now();
        MapLevel level = BuiltInLevel("workshop");
        ChooseLevel({std::make_shared<const LevelDescription>(std::move(level.level)), "workshop"});
        PrepareGame();
        StartGame();
        times.push_back(MillisSince(start));  // StartGame's 10 ms sleep is the headless kit's virtual clock
    }
    return Median(times);
}

// --- The generated level ---------------------------------------------------------------------------

constexpr int32_t kCells = 160, kRows = 60, kCell = 24;  // 3,840 x 1,440 pixels

tiled::Property Prop(const std::string& name, const std::string& value, const std::string& type) {
    return {name, type, value, ""};
}

tiled::MapObject Shape(int32_t id, double x, double y) {
    tiled::MapObject o;
    o.id = id;
    o.x = x;
    o.y = y;
    return o;
}

tiled::Map BusyMap() {
    tiled::Map map;
    map.width = kCells;
    map.height = kRows;
    map.tileWidth = map.tileHeight = kCell;
    tiled::Tileset set;
    set.name = "t";
    set.tileWidth = set.tileHeight = kCell;
    set.tileCount = set.columns = 1;
    set.image = set.imagePath = "t.png";
    set.imageWidth = set.imageHeight = kCell;
    map.tilesets.push_back(set);
    tiled::Layer ground;
    ground.id = 1;
    ground.name = "ground";
    ground.width = kCells;
    ground.height = kRows;
    ground.gids.assign(static_cast<size_t>(kCells * kRows), 0);
    ground.gids[0] = 1;
    map.layers.push_back(ground);
    tiled::Layer things;
    things.kind = tiled::Layer::Kind::Objects;
    things.id = 2;
    things.name = "things";
    int32_t id = 1;
    const double floor = kRows * kCell - 48;
    tiled::MapObject base = Shape(id++, 0, floor);
    base.width = kCells * kCell;
    base.height = 24;
    base.properties = {Prop("body", "static", "string")};
    things.objects.push_back(base);
    // 20 rope bridges across pits in a raised shelf, each 180 px, fixed to the level at both ends.
    for (int32_t k = 0; k < 20; ++k) {
        const double x = 60 + 188.0 * k;
        tiled::MapObject rope = Shape(id++, x, floor - 400);
        rope.shape = tiled::MapObject::Shape::Polyline;
        rope.points = {{0, 0}, {180, 0}};
        rope.properties = {Prop("a", "true", "bool"), Prop("b", "true", "bool"), Prop("rope", "true", "bool")};
        things.objects.push_back(rope);
    }
    // 300 dynamic things in rows over the floor.
    for (int32_t k = 0; k < 300; ++k) {
        const double x = 40 + (k % 75) * 50.0, y = floor - 60 - (k / 75) * 70.0;
        tiled::MapObject o = Shape(id++, x, y);
        switch (k % 4) {
            case 0:
            case 1:
                o.width = 30;
                o.height = 24;
                break;
            case 2:
                o.shape = tiled::MapObject::Shape::Polygon;
                o.points = {{0, 0}, {16, -28}, {32, 0}};
                break;
            default:
                o.shape = tiled::MapObject::Shape::Polygon;
                o.points = (k / 4) % 2
                               ? std::vector<tiled::Point>{{0, 0}, {16, -10}, {32, 0}, {32, 18}, {16, 28}, {0, 18}}
                               : std::vector<tiled::Point>{{0, 0}, {32, 0}, {32, 12}, {12, 12}, {12, 32}, {0, 32}};
        }
        things.objects.push_back(o);
    }
    tiled::MapObject player = Shape(id++, 100, 100);
    player.name = "player";
    player.shape = tiled::MapObject::Shape::Point;
    things.objects.push_back(player);
    map.layers.push_back(things);
    return map;
}

tiled::FileReader TileReader() {
    return [](const std::filesystem::path&) -> std::optional<std::string> {
        Picture p;
        p.width = p.height = kCell;
        p.rgba.assign(static_cast<size_t>(kCell * kCell * 4), 200);
        const std::vector<std::uint8_t> png = EncodePng(p);
        return std::string(png.begin(), png.end());
    };
}

// --- The same bodies in plain Chipmunk -------------------------------------------------------------

cpVect Cp(CPVect v) { return cpv(v.x, v.y); }

// The game's bound on a link's stretch (physics/pin_joint.cpp), written again for plain Chipmunk:
// after each step, the outer disc is moved back to within the longest stretch of the inner one.
void KeepWithinLongestStretch(cpConstraint* joint, cpSpace*) {
    cpBody* a = cpConstraintGetBodyA(joint);
    cpBody* b = cpConstraintGetBodyB(joint);
    const cpVect anchorA = cpBodyLocalToWorld(a, cpPinJointGetAnchorA(joint));
    const cpVect anchorB = cpBodyLocalToWorld(b, cpPinJointGetAnchorB(joint));
    const cpVect apart = cpvsub(anchorB, anchorA);
    const cpFloat distance = cpvlength(apart);
    const cpFloat excess = distance - cpPinJointGetDist(joint) - kTentacleLinkLongestStretch;
    if (!(excess > 0.0)) return;
    const cpVect outwards = cpvmult(apart, 1.0 / distance);
    cpBodySetPosition(b, cpvsub(cpBodyGetPosition(b), cpvmult(outwards, excess)));
    const cpFloat separating =
        cpvdot(cpvsub(cpBodyGetVelocityAtWorldPoint(b, anchorB), cpBodyGetVelocityAtWorldPoint(a, anchorA)), outwards);
    if (separating > 0.0) cpBodySetVelocity(b, cpvsub(cpBodyGetVelocity(b), cpvmult(outwards, separating)));
}

class RawObjects {
public:
    // Built from the level's plans, every dynamic body where the game has it now.
    RawObjects(const LevelDescription& level, CPSpace& game) {
        space_ = cpSpaceNew();
        cpSpaceSetGravity(space_, cpv(level.gravity.x, level.gravity.y));
        cpSpaceSetIterations(space_, 10);
        cpCollisionHandler* balls = cpSpaceAddCollisionHandler(space_, kBallCollisionType, kBorderCollisionType);
        balls->beginFunc = [](cpArbiter*, cpSpace*, cpDataPointer) -> cpBool { return cpFalse; };
        cpCollisionHandler* things = cpSpaceAddCollisionHandler(space_, kObjectCollisionType, kBorderCollisionType);
        things->beginFunc = [](cpArbiter*, cpSpace*, cpDataPointer) -> cpBool { return cpFalse; };
        cpBody* ground = cpSpaceGetStaticBody(space_);
        int32_t statics = 0;
        // The level's static shapes (its border, the static floor) as the game's space holds them.
        game.EachShape([&](const ShapeInfo& s) {
            if (!s.isStatic) return;
            cpShape* shape = nullptr;
            if (s.kind == ShapeInfo::Kind::Segment) {
                shape = cpSegmentShapeNew(ground, Cp(s.a), Cp(s.b), s.radius);
            } else if (s.kind == ShapeInfo::Kind::Poly) {
                std::vector<cpVect> corners;
                for (size_t i = 0; i < s.cornerCount; ++i) corners.push_back(Cp(s.corners[i]));
                shape = cpPolyShapeNewRaw(ground, static_cast<int>(corners.size()), corners.data(), 0.0);
            } else {
                return;
            }
            Style(shape, s.friction, s.elasticity, s.collisionType);
            ++statics;
        });
        // The dynamic things and ropes still in the game, where the game has them.
        for (const ThingPlace& place : LevelThingPlaces()) {
            const ObjectPlan& p = level.objects.objects[place.plan];
            if (p.kind == ObjectKind::Rope) {
                AddRope(p);
                continue;
            }
            cpBody* body = cpSpaceAddBody(space_, cpBodyNew(p.mass, p.moment));
            cpBodySetPosition(body, Cp(place.position));
            cpBodySetAngle(body, place.degrees * CP_PI / 180.0);
            for (const ConvexPart& part : p.parts) {
                std::vector<cpVect> corners;
                for (CPVect v : part.corners) corners.push_back(Cp(v));
                cpShape* shape = part.corners.empty()
                                     ? cpCircleShapeNew(body, part.radius, Cp(part.centre))
                                     : cpPolyShapeNewRaw(body, static_cast<int>(corners.size()), corners.data(), 0.0);
                Style(shape, p.material.friction, p.material.elasticity, kObjectCollisionType);
            }
        }
        // The balls, as TBall makes them.
        for (const auto& ball : *BallList) {
            const BallSettings b = kDroppedBall;
            cpBody* body = cpSpaceAddBody(space_, cpBodyNew(b.mass, cpMomentForCircle(b.mass, 0, b.radius, cpvzero)));
            cpBodySetPosition(body, Cp(ball->_body->GetPosition()));
            cpBodySetVelocity(body, Cp(ball->_body->GetVelocity()));
            Style(cpCircleShapeNew(body, b.radius, cpvzero), b.friction, b.elasticity, kBallCollisionType);
            balls_.push_back(body);
        }
        // The game's hashes: cells of 30 px, four a static shape, and four a moving one.
        cpSpaceUseSpatialHash(space_, 30.0, 4 * statics);
        cpSpaceHashResize(reinterpret_cast<cpSpaceHash*>(space_->dynamicShapes),
                          30.0,
                          4 * cpSpatialIndexCount(space_->dynamicShapes));
    }
    ~RawObjects() {
        cpSpaceEachConstraint(
            space_,
            [](cpConstraint* c, void* s) {
                cpSpaceAddPostStepCallback(
                    static_cast<cpSpace*>(s),
                    [](cpSpace* sp, void* k, void*) {
                        cpSpaceRemoveConstraint(sp, static_cast<cpConstraint*>(k));
                        cpConstraintFree(static_cast<cpConstraint*>(k));
                    },
                    c,
                    nullptr);
            },
            space_);
        cpSpaceEachShape(
            space_,
            [](cpShape* sh, void* s) {
                cpSpaceAddPostStepCallback(
                    static_cast<cpSpace*>(s),
                    [](cpSpace* sp, void* k, void*) {
                        cpSpaceRemoveShape(sp, static_cast<cpShape*>(k));
                        cpShapeFree(static_cast<cpShape*>(k));
                    },
                    sh,
                    nullptr);
            },
            space_);
        cpSpaceEachBody(
            space_,
            [](cpBody* b, void* s) {
                cpSpaceAddPostStepCallback(
                    static_cast<cpSpace*>(s),
                    [](cpSpace* sp, void* k, void*) {
                        cpSpaceRemoveBody(sp, static_cast<cpBody*>(k));
                        cpBodyFree(static_cast<cpBody*>(k));
                    },
                    b,
                    nullptr);
            },
            space_);
        cpSpaceStep(space_, 0.0);  // runs the removals
        cpSpaceFree(space_);
    }
    RawObjects(const RawObjects&) = delete;
    RawObjects& operator=(const RawObjects&) = delete;

    // Three sub-steps; the balls' damping of the game's ball pass comes after, untimed.
    double Frame(float dt) {
        const Clock::time_point start = Clock::now();
        for (int32_t i = 0; i < kSubStepsPerFrame; ++i) cpSpaceStep(space_, dt);
        const double ms = MillisSince(start);
        for (cpBody* b : balls_) cpBodySetVelocity(b, cpvmult(cpBodyGetVelocity(b), 0.98));
        return ms;
    }

private:
    void Style(cpShape* shape, double friction, double elasticity, int32_t type) {
        cpShapeSetFriction(shape, friction);
        cpShapeSetElasticity(shape, elasticity);
        cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(type));
        cpSpaceAddShape(space_, shape);
        ++shapes_;
    }

    // A rope as the game makes it: discs every 20 px with two capped pin joints a link, held by
    // pivots at both ends (its discs where the game laid them: ropes barely move at rest).
    void AddRope(const ObjectPlan& p) {
        const double r = kRopeLinkRadius, mass = p.material.density * 3.14159265 * r * r;
        const CPVect a = p.points.front(), b = p.points.back();
        const double length = cpvdist(Cp(a), Cp(b));
        const int32_t links = std::max(1, static_cast<int32_t>(std::ceil(length / kRopeLinkSpacing)));
        cpBody* previous = nullptr;
        cpBody* ground = cpSpaceGetStaticBody(space_);
        for (int32_t k = 0; k <= links; ++k) {
            const cpVect at = cpvlerp(Cp(a), Cp(b), static_cast<double>(k) / links);
            cpBody* disc = cpSpaceAddBody(space_, cpBodyNew(mass, cpMomentForCircle(mass, 0, r, cpvzero)));
            cpBodySetPosition(disc, at);
            Style(cpCircleShapeNew(disc, r, cpvzero), p.material.friction, p.material.elasticity, kObjectCollisionType);
            if (previous) {
                bool first = true;
                for (auto [x, y] : {std::pair{previous, disc}, std::pair{disc, previous}}) {
                    cpConstraint* pin = cpSpaceAddConstraint(space_, cpPinJointNew(x, y, cpvzero, cpvzero));
                    cpConstraintSetMaxForce(pin, kRopeLinkMaxForce);
                    if (first) cpConstraintSetPostSolveFunc(pin, KeepWithinLongestStretch);
                    first = false;
                }
            }
            if (k == 0 || k == links) cpSpaceAddConstraint(space_, cpPivotJointNew(disc, ground, at));
            previous = disc;
        }
    }

    cpSpace* space_ = nullptr;
    std::vector<cpBody*> balls_;
    int32_t shapes_ = 0;
};

struct PhysicsFigures {
    double game = 0.0, raw = 0.0;
    int32_t things = 0, balls = 0;
};

PhysicsFigures BusyPhysics(int32_t frames) {
    EndGame();
    ChooseLevel({std::make_shared<const LevelDescription>(LevelFromMap(BusyMap(), "busy.tmj", TileReader()).level),
                 "busy.tmj"});
    PrepareGame();
    StartGame();
    // 500 balls dropped over the things: 20 rows of 25 across the level, one above the other.
    for (int32_t f = 0; f < 20; ++f) {
        for (int32_t k = 0; k < 25; ++k) {
            TBall::Spawn(Game().CurrentLevel->_FGLayer,
                         Vec2(60.0f + 150.0f * static_cast<float>(k), 300.0f - 34.0f * static_cast<float>(f)));
        }
    }
    for (int32_t f = 0; f < 100; ++f) RunWorld(CameraTarget());  // settle
    PhysicsFigures out;
    out.things = LevelThingCount();
    out.balls = TBall::Count();
    RawObjects raw(*Game().CurrentLevel->_description, TheWorld());
    std::vector<double> game, plain;
    for (int32_t f = 0; f < frames; ++f) {
        const Clock::time_point start = Clock::now();
        Game().CurrentLevel->update(CameraTarget());
        game.push_back(MillisSince(start));
        UpdateLevelThings();
        TBall::UpdateAll();
        TSquid::UpdateAll();
        TTentacle::UpdateAll();
        plain.push_back(raw.Frame(Game().CurrentLevel->_dt));
    }
    out.game = Median(game);
    out.raw = Median(plain);
    return out;
}

}  // namespace
}  // namespace quorvale::bench

int main(int argc, char** argv) {
    using namespace quorvale::bench;
    int32_t frames = 240, loads = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--loads")
            loads = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: quorvale_objects_bench [--frames N] [--loads N]\n");
            return 2;
        }
    }
    std::string error;
    if (!OpenBenchWindow(false, error)) {
        std::fprintf(stderr, "quorvale_objects_bench: no headless window: %s\n", error.c_str());
        return 1;
    }
    const double load = WorkshopLoadMs(loads);
    const PhysicsFigures physics = BusyPhysics(frames);
    quorvale::EndGame();
    std::printf("workshop load (read, build, bodies): %.2f ms (median of %d)\n", load, loads);
    std::printf(
        "physics, %d things (+ ropes) and %d balls: game %.3f ms, raw Chipmunk %.3f ms, ratio %.3f (median of %d "
        "frames)\n",
        physics.things,
        physics.balls,
        physics.game,
        physics.raw,
        physics.raw > 0 ? physics.game / physics.raw : 0.0,
        frames);
    std::printf(
        "{\"workshop_load_ms\":%.3f,\"things\":%d,\"balls\":%d,\"physics_ms\":%.3f,\"raw_physics_ms\":%.3f,\"physics_"
        "ratio\":%.3f}\n",
        load,
        physics.things,
        physics.balls,
        physics.game,
        physics.raw,
        physics.raw > 0 ? physics.game / physics.raw : 0.0);
    return 0;
}
