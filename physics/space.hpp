// CPSpace: a physics world. Owns the Chipmunk space; everything added to it keeps the space's core
// alive, so a body, shape or joint can always take itself out safely, in any order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "physics/vect.hpp"

namespace quorvale {

class CPBody;
class CPShape;
class CPPinJoint;
class CPPivotJoint;
class CPGrab;
struct SpaceCore;

// What the space holds, for tests and diagnostics.
struct ShapeInfo {
    enum class Kind { Circle, Segment, Poly };
    static constexpr std::size_t kMostCorners = 24;  // a level object's ellipse has up to 24
    Kind kind = Kind::Circle;
    bool isStatic = false;
    bool sleeping = false;  // its body sleeps
    uint32_t hashId = 0;    // the order in which the space took the shape
    int32_t collisionType = 0;
    float elasticity = 0.0f;
    float friction = 0.0f;
    float radius = 0.0f;
    CPVect a, b;                  // circle: a is the centre in the world; segment: end points in the world
    CPVect rotation{1.0f, 0.0f};  // the body's rotation vector (cos, sin)
    std::array<CPVect, kMostCorners> corners{};  // polygon: the first cornerCount corners in the world
    std::size_t cornerCount = 0;
    const CPShape* object = nullptr;  // the wrapper object behind the shape
};

// A shape a query met, and how deep it overlaps the query's shape (negative: a gap).
struct ShapeOverlap {
    const CPShape* shape = nullptr;
    float depth = 0.0f;
};

// A joint as the space holds it: its two anchors in the world.
struct JointInfo {
    enum class Kind { Pin, Pivot, Other };
    Kind kind = Kind::Other;
    CPVect a, b;
};

// One point of contact solved in the last step, with the normal from the first shape to the second.
struct ContactInfo {
    CPVect point;
    CPVect normal;
};

// A first touch between two shapes, read after a step from the pairs the solver met for the
// first time (Chipmunk's first contact, as a post-solve callback sees it). Reading them changes
// nothing in the world.
struct Impact {
    CPVect point;                  // in the world: the mean of the contact points
    float impulse = 0.0f;          // the normal impulse the solver applied to the pair in that step
    int32_t typeA = 0, typeB = 0;  // the two shapes' collision types
    // The two bodies: 0 for a static body, else 1 + the smallest shape number (the order in which
    // the space took its shapes) of the body, which stays the same for the body's whole life and
    // from one run to the next.
    uint64_t bodyA = 0, bodyB = 0;
};

class CPSpace {
public:
    static std::shared_ptr<CPSpace> Create();
    ~CPSpace();
    CPSpace(const CPSpace&) = delete;
    CPSpace& operator=(const CPSpace&) = delete;

    void SetGravity(CPVect gravity);
    CPVect GetGravity() const;
    void SetIterations(int32_t iterations);
    // Spatial hash of the static shapes (the level): cell size and cell count; re-hashes them.
    void ResizeStaticHash(float cellSize, int32_t cellCount);
    // Spatial hash of the moving shapes.
    void ResizeActiveHash(float cellSize, int32_t cellCount);
    // Spatial hash of the moving shapes whose cell count follows their number: at least
    // `cellsPerShape` cells per shape, regrown before a step once they fill more than half of that.
    void UseGrowingActiveHash(float cellSize, int32_t cellsPerShape);
    int32_t ActiveHashCells() const { return activeCellCount_; }
    // Chipmunk's bounding-box tree for both indexes instead of spatial hashes.
    void UseBoundingBoxTree();

    void AddBody(const std::shared_ptr<CPBody>& body);
    void AddShape(const std::shared_ptr<CPShape>& shape);
    // A static shape stays in the space (which owns it) until the space is released or it is
    // removed.
    void AddStaticShape(const std::shared_ptr<CPShape>& shape);
    // Takes a static shape out and releases it (bodies touching it wake); false when the space
    // does not hold it.
    bool RemoveStaticShape(const CPShape* shape);
    void AddJoint(const std::shared_ptr<CPPinJoint>& joint);
    void AddJoint(const std::shared_ptr<CPPivotJoint>& joint);
    // Shapes of the two collision types never collide. Only "no function" is supported: the pair
    // is refused before any contact is solved.
    void AddCollisionPairFunc(int32_t typeA, int32_t typeB, std::nullptr_t function, std::nullptr_t data);

    void DoStep(float dt);
    // From now on each step keeps its first touches with an impulse of at least `leastImpulse`
    // (TakeImpacts hands them over); a negative value stops it.
    void ReportImpacts(float leastImpulse);
    // The touches kept since the last call, in the order the steps met them; `impacts` is
    // emptied first and its storage reused.
    void TakeImpacts(std::vector<Impact>& impacts);

    int32_t BodyCount() const;   // dynamic bodies
    int32_t ShapeCount() const;  // active shapes
    int32_t StaticShapeCount() const;
    int32_t JointCount() const;
    void EachShape(const std::function<void(const ShapeInfo&)>& visit) const;
    void EachJoint(const std::function<void(const JointInfo&)>& visit) const;
    void EachContact(const std::function<void(const ContactInfo&)>& visit) const;
    // Pairs of shapes in contact in the last step (Chipmunk's arbiters).
    int32_t ContactPairCount() const;

    // Questions about room, answered by probing shapes that never join the space
    // (physics/query.cpp). What is in the way: every static shape (the level and its border), and
    // the moving shapes whose collision type shares a bit with `movingTypes` (none by default).
    // True when a circle of `radius` at `centre` would overlap or touch a shape in the way.
    bool CircleTouches(CPVect centre, float radius, int32_t movingTypes = 0) const;
    // True when the convex polygon `corners` (in body axes) of a body at `position`, turned by
    // `degrees`, would overlap or touch a shape in the way.
    bool PolygonTouches(const std::vector<CPVect>& corners, CPVect position, float degrees,
                        int32_t movingTypes = 0) const;
    // The number of static shapes of `collisionType` that the segment from `a` to `b` crosses or
    // touches, each counted once.
    int32_t StaticShapesCrossed(CPVect a, CPVect b, int32_t collisionType) const;
    // The moving shapes that a segment from `a` to `b` of `radius` would overlap or touch, each
    // with how deep it would overlap.
    std::vector<ShapeOverlap> MovingShapesTouching(CPVect a, CPVect b, float radius) const;

private:
    friend class CPGrab;  // ties its joint into the space
    CPSpace();
    void RebuildIndexes();
    void GrowActiveHashIfCrowded();
    void KeepImpacts();

    std::shared_ptr<SpaceCore> core_;
    // Held only to be released with the space (in no particular order), or when taken out.
    std::unordered_map<const CPShape*, std::shared_ptr<CPShape>> staticShapes_;
    float staticCellSize_ = 0.0f;
    int32_t staticCellCount_ = 0;
    float activeCellSize_ = 0.0f;
    int32_t activeCellCount_ = 0;
    int32_t activeCellsPerShape_ = 0;     // 0: the moving hash keeps its size
    float leastReportedImpulse_ = -1.0f;  // negative: no reporting
    std::vector<Impact> impacts_;
};

}  // namespace quorvale
