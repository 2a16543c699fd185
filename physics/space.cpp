#include "physics/space.hpp"

#include <chipmunk/chipmunk_structs.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "physics/body.hpp"
#include "physics/detail/native.hpp"
#include "physics/pin_joint.hpp"
#include "physics/pivot_joint.hpp"
#include "physics/shape.hpp"

namespace quorvale {
namespace {

// Debian builds Chipmunk with its debug checks on, and the first space it makes prints a banner on
// standard output, which may be carrying the state JSON. The first space is made with standard
// output pointed at /dev/null for that moment.
void SilenceLibraryBanner() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved < 0 || null < 0) {
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return;
    }
    dup2(null, STDOUT_FILENO);
    cpSpaceFree(cpSpaceNew());
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
}

cpBB ShapeBB(void* shape) { return cpShapeGetBB(static_cast<cpShape*>(shape)); }

// Lets the tree predict where a moving shape goes, as Chipmunk's own default tree does.
cpVect ShapeVelocity(void* shape) { return static_cast<cpShape*>(shape)->body->v; }

void CopyShapeInto(void* shape, void* index) {
    auto* s = static_cast<cpShape*>(shape);
    cpSpatialIndexInsert(static_cast<cpSpatialIndex*>(index), s, s->hashid);
}

cpBool RefusePair(cpArbiter*, cpSpace*, cpDataPointer) { return cpFalse; }

// A growing hash starts with room for a small scene.
constexpr int32_t kLeastGrowingHashCells = 1000;

}  // namespace

std::shared_ptr<CPSpace> CPSpace::Create() {
    SilenceLibraryBanner();
    return std::shared_ptr<CPSpace>(new CPSpace());
}

CPSpace::CPSpace() : core_(std::make_shared<SpaceCore>()) { core_->space = cpSpaceNew(); }

// The static shapes leave with the space; anything else still in it keeps the core alive and
// leaves when it is freed.
CPSpace::~CPSpace() {
    for (auto& held : staticShapes_) held.second->Free();
}

void CPSpace::SetGravity(CPVect gravity) { cpSpaceSetGravity(core_->space, ToCp(gravity)); }

CPVect CPSpace::GetGravity() const { return FromCp(cpSpaceGetGravity(core_->space)); }

void CPSpace::SetIterations(int32_t iterations) { cpSpaceSetIterations(core_->space, iterations); }

void CPSpace::ResizeStaticHash(float cellSize, int32_t cellCount) {
    staticCellSize_ = cellSize;
    staticCellCount_ = cellCount;
    RebuildIndexes();
}

void CPSpace::ResizeActiveHash(float cellSize, int32_t cellCount) {
    activeCellSize_ = cellSize;
    activeCellCount_ = cellCount;
    activeCellsPerShape_ = 0;
    RebuildIndexes();
}

void CPSpace::UseGrowingActiveHash(float cellSize, int32_t cellsPerShape) {
    activeCellSize_ = cellSize;
    activeCellsPerShape_ = cellsPerShape > 0 ? cellsPerShape : 1;
    activeCellCount_ = kLeastGrowingHashCells;
    RebuildIndexes();
    GrowActiveHashIfCrowded();
}

void CPSpace::UseBoundingBoxTree() {
    staticCellCount_ = 0;
    activeCellCount_ = 0;
    activeCellsPerShape_ = 0;
    RebuildIndexes();
}

// A hash with too few cells puts many shapes in each, and every step then tests them against each
// other. The table only grows: it is a few bytes per cell, and a population that comes back
// finds it ready. The moving hash is rebuilt from scratch at every step, so resizing between steps
// loses nothing.
void CPSpace::GrowActiveHashIfCrowded() {
    if (activeCellsPerShape_ == 0) return;
    const int64_t shapes = cpSpatialIndexCount(core_->space->dynamicShapes);
    if (shapes * activeCellsPerShape_ <= 2 * static_cast<int64_t>(activeCellCount_)) return;
    activeCellCount_ = static_cast<int32_t>(shapes * activeCellsPerShape_);
    cpSpaceHashResize(reinterpret_cast<cpSpaceHash*>(core_->space->dynamicShapes), activeCellSize_, activeCellCount_);
}

// Chipmunk 7 keeps one index for static and one for moving shapes and can only switch both to a
// hash of one size; this builds each with its own settings (a tree where none is set) and moves
// the shapes over, static ones first since the moving index refers to the static one.
void CPSpace::RebuildIndexes() {
    cpSpace* space = core_->space;
    auto bb = reinterpret_cast<cpSpatialIndexBBFunc>(ShapeBB);
    cpSpatialIndex* statics = staticCellCount_ > 0 && staticCellSize_ > 0.0f
                                  ? cpSpaceHashNew(staticCellSize_, staticCellCount_, bb, nullptr)
                                  : cpBBTreeNew(bb, nullptr);
    cpSpatialIndex* actives = nullptr;
    if (activeCellCount_ > 0 && activeCellSize_ > 0.0f) {
        actives = cpSpaceHashNew(activeCellSize_, activeCellCount_, bb, statics);
    } else {
        actives = cpBBTreeNew(bb, statics);
        cpBBTreeSetVelocityFunc(actives, reinterpret_cast<cpBBTreeVelocityFunc>(ShapeVelocity));
    }
    cpSpatialIndexEach(space->staticShapes, reinterpret_cast<cpSpatialIndexIteratorFunc>(CopyShapeInto), statics);
    cpSpatialIndexEach(space->dynamicShapes, reinterpret_cast<cpSpatialIndexIteratorFunc>(CopyShapeInto), actives);
    cpSpatialIndexFree(space->staticShapes);
    cpSpatialIndexFree(space->dynamicShapes);
    space->staticShapes = statics;
    space->dynamicShapes = actives;
}

void CPSpace::AddBody(const std::shared_ptr<CPBody>& body) {
    if (body->space_) return;
    cpSpaceAddBody(core_->space, body->native_->body);
    body->space_ = core_;
}

void CPSpace::AddShape(const std::shared_ptr<CPShape>& shape) {
    if (shape->space_) return;
    // Chipmunk 7 wants a shape's body in the space before the shape.
    AddBody(shape->GetBody());
    cpSpaceAddShape(core_->space, shape->native_->shape);
    shape->space_ = core_;
}

void CPSpace::AddStaticShape(const std::shared_ptr<CPShape>& shape) {
    AddShape(shape);
    staticShapes_.emplace(shape.get(), shape);
}

bool CPSpace::RemoveStaticShape(const CPShape* shape) {
    auto found = staticShapes_.find(shape);
    if (found == staticShapes_.end()) return false;
    found->second->Free();
    staticShapes_.erase(found);
    return true;
}

void CPSpace::AddJoint(const std::shared_ptr<CPPinJoint>& joint) {
    if (joint->space_) return;
    cpSpaceAddConstraint(core_->space, joint->native_->joint);
    joint->space_ = core_;
}

void CPSpace::AddJoint(const std::shared_ptr<CPPivotJoint>& joint) {
    if (joint->space_) return;
    cpSpaceAddConstraint(core_->space, joint->native_->joint);
    joint->space_ = core_;
}

// A handler whose begin refuses every meeting of the two types: no contact, no impulse.
void CPSpace::AddCollisionPairFunc(int32_t typeA, int32_t typeB, std::nullptr_t, std::nullptr_t) {
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(
        core_->space, static_cast<cpCollisionType>(typeA), static_cast<cpCollisionType>(typeB));
    handler->beginFunc = RefusePair;
}

void CPSpace::DoStep(float dt) {
    GrowActiveHashIfCrowded();
    cpSpaceStep(core_->space, dt);
    if (leastReportedImpulse_ >= 0.0f) KeepImpacts();
}

void CPSpace::ReportImpacts(float leastImpulse) {
    leastReportedImpulse_ = leastImpulse;
    if (leastImpulse < 0.0f) impacts_.clear();
}

void CPSpace::TakeImpacts(std::vector<Impact>& impacts) {
    impacts.clear();
    impacts.swap(impacts_);
}

namespace {
template <typename Object, typename Each>
int32_t CountIn(cpSpace* space, Each each, bool (*keep)(Object*)) {
    struct Tally {
        int32_t n = 0;
        bool (*keep)(Object*);
    } tally{0, keep};
    each(
        space,
        [](Object* o, void* data) {
            auto* t = static_cast<Tally*>(data);
            if (t->keep(o)) ++t->n;
        },
        &tally);
    return tally.n;
}
bool IsDynamicBody(cpBody* b) { return cpBodyGetType(b) == CP_BODY_TYPE_DYNAMIC; }
bool IsActiveShape(cpShape* s) { return cpBodyGetType(cpShapeGetBody(s)) != CP_BODY_TYPE_STATIC; }
bool IsStaticShape(cpShape* s) { return !IsActiveShape(s); }
bool AnyJoint(cpConstraint*) { return true; }
}  // namespace

int32_t CPSpace::BodyCount() const { return CountIn<cpBody>(core_->space, cpSpaceEachBody, IsDynamicBody); }
int32_t CPSpace::ShapeCount() const { return CountIn<cpShape>(core_->space, cpSpaceEachShape, IsActiveShape); }
int32_t CPSpace::StaticShapeCount() const { return CountIn<cpShape>(core_->space, cpSpaceEachShape, IsStaticShape); }
int32_t CPSpace::JointCount() const { return CountIn<cpConstraint>(core_->space, cpSpaceEachConstraint, AnyJoint); }

}  // namespace quorvale
