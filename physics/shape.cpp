/*
 * Builds Chipmunk shapes on a body and ties each to its wrapper in both directions: the wrapper
 * owns the native shape, and the native shape's user data points back. Every Create function
 * constructs the wrapper first, fills in its native shape, then sets that pointer, so callbacks
 * from the space can get from one to the other. The wrapper shares ownership of its body, and
 * space_ is set only while a space holds the shape. After Free the native shape is null, and only
 * GetBody and Free itself may still be called.
 */
#include "physics/shape.hpp"

#include "physics/body.hpp"
#include "physics/detail/native.hpp"

namespace quorvale {

// The native shape starts out null; the Create function of each kind must fill it before the
// wrapper is handed out.
CPShape::CPShape(std::shared_ptr<CPBody> body) : native_(std::make_unique<ShapeNative>()), body_(std::move(body)) {}

namespace {
// Readers of the space (ShapeInfo::object) find the wrapper through the shape's user data.
void Introduce(cpShape* shape, CPShape* wrapper) { cpShapeSetUserData(shape, wrapper); }
}  // namespace

// Also clears the way for the members: by the time the body and the space are let go, the native
// shape no longer refers to either.
CPShape::~CPShape() { Free(); }

void CPShape::Free() {
    if (!native_->shape) return;
    if (space_) {
        // Removal comes before the reset, because this may be the last reference to the space
        // core, and dropping it frees the space.
        cpSpaceRemoveShape(space_->space, native_->shape);
        space_.reset();
    }
    cpShapeFree(native_->shape);
    // Null makes a second Free do nothing and keeps the native record's destructor from freeing
    // the shape again.
    native_->shape = nullptr;
}

void CPShape::SetElasticity(float elasticity) { cpShapeSetElasticity(native_->shape, elasticity); }

void CPShape::SetFriction(float friction) { cpShapeSetFriction(native_->shape, friction); }

void CPShape::SetCollisionType(int32_t type) {
    // Chipmunk's type is unsigned and pointer-sized; a negative value such as -1 still comes back
    // as -1 from GetCollisionType.
    cpShapeSetCollisionType(native_->shape, static_cast<cpCollisionType>(type));
}

int32_t CPShape::GetCollisionType() const { return static_cast<int32_t>(cpShapeGetCollisionType(native_->shape)); }

std::shared_ptr<CPCircleShape> CPCircleShape::Create(const std::shared_ptr<CPBody>& body, float radius, CPVect offset) {
    // The constructor is not public, so std::make_shared could not reach it.
    std::shared_ptr<CPCircleShape> shape(new CPCircleShape(body));
    shape->native_->shape = cpCircleShapeNew(BodyNative::Of(*body), radius, ToCp(offset));
    Introduce(shape->native_->shape, shape.get());
    return shape;
}

CPVect CPCircleShape::GetTransformedCenter() const {
    cpShape* s = native_->shape;
    // Worked out from the body's present transform: an offset of (2, 0) on a body at (10, 5)
    // turned by 90 degrees gives (10, 7).
    return FromCp(cpBodyLocalToWorld(cpShapeGetBody(s), cpCircleShapeGetOffset(s)));
}

float CPCircleShape::GetRadius() const { return static_cast<float>(cpCircleShapeGetRadius(native_->shape)); }

std::shared_ptr<CPSegmentShape> CPSegmentShape::Create(const std::shared_ptr<CPBody>& body, CPVect a, CPVect b,
                                                       float radius) {
    std::shared_ptr<CPSegmentShape> shape(new CPSegmentShape(body));
    shape->native_->shape = cpSegmentShapeNew(BodyNative::Of(*body), ToCp(a), ToCp(b), radius);
    Introduce(shape->native_->shape, shape.get());
    return shape;
}

std::shared_ptr<CPPolyShape> CPPolyShape::CreateConvex(const std::shared_ptr<CPBody>& body,
                                                       const std::vector<CPVect>& verts) {
    std::shared_ptr<CPPolyShape> shape(new CPPolyShape(body));
    std::vector<cpVect> corners;
    corners.reserve(verts.size());
    for (CPVect v : verts) corners.push_back(ToCp(v));
    // The raw constructor skips the hull and does not reorder corners, so convexity and winding
    // are up to the caller.
    shape->native_->shape =
        cpPolyShapeNewRaw(BodyNative::Of(*body), static_cast<int>(corners.size()), corners.data(), 0.0);
    Introduce(shape->native_->shape, shape.get());
    return shape;
}

CPVect CPSegmentShape::GetEndPointA() const { return FromCp(cpSegmentShapeGetA(native_->shape)); }

CPVect CPSegmentShape::GetEndPointB() const { return FromCp(cpSegmentShapeGetB(native_->shape)); }

std::shared_ptr<CPPolyShape> CPPolyShape::Create(const std::shared_ptr<CPBody>& body, const std::vector<CPVect>& verts,
                                                 CPVect offset) {
    std::shared_ptr<CPPolyShape> shape(new CPPolyShape(body));
    std::vector<cpVect> corners;
    corners.reserve(verts.size());
    for (CPVect v : verts) corners.push_back(ToCp(v));
    // The offset is added to the corners before the hull is taken: corner (1, 2) with offset (3,
    // 0) is stored as (4, 2).
    shape->native_->shape = cpPolyShapeNew(BodyNative::Of(*body),
                                           static_cast<int>(corners.size()),
                                           corners.data(),
                                           cpTransformTranslate(ToCp(offset)),
                                           0.0);
    Introduce(shape->native_->shape, shape.get());
    return shape;
}

// Returns the corners as Chipmunk stores them, offset included. For a shape made by Create they
// may be fewer than were passed in and start elsewhere, since the hull drops inner points.
std::vector<CPVect> CPPolyShape::GetVerts() const {
    std::vector<CPVect> verts;
    int count = cpPolyShapeGetCount(native_->shape);
    verts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) verts.push_back(FromCp(cpPolyShapeGetVert(native_->shape, i)));
    return verts;
}

// The vector is the cosine and sine of the body's angle: (1, 0) when unturned, (0, 1) at 90
// degrees.
CPVect CPPolyShape::GetRot() const { return FromCp(cpBodyGetRotation(cpShapeGetBody(native_->shape))); }

}  // namespace quorvale
