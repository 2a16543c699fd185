// CPShape and its three kinds: circles, segments and polygons, each fixed to one body.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/vect.hpp"

namespace quorvale {

class CPBody;
struct SpaceCore;
struct ShapeNative;

class CPShape {
public:
    virtual ~CPShape();
    CPShape(const CPShape&) = delete;
    CPShape& operator=(const CPShape&) = delete;

    // Takes the shape out of its space and releases it.
    void Free();

    void SetElasticity(float elasticity);
    void SetFriction(float friction);
    void SetCollisionType(int32_t type);
    int32_t GetCollisionType() const;
    const std::shared_ptr<CPBody>& GetBody() const { return body_; }

protected:
    explicit CPShape(std::shared_ptr<CPBody> body);
    std::unique_ptr<ShapeNative> native_;

private:
    friend class CPSpace;
    std::shared_ptr<CPBody> body_;
    std::shared_ptr<SpaceCore> space_;
};

class CPCircleShape : public CPShape {
public:
    static std::shared_ptr<CPCircleShape> Create(const std::shared_ptr<CPBody>& body, float radius, CPVect offset);
    CPVect GetTransformedCenter() const;  // the centre in the world
    float GetRadius() const;

private:
    using CPShape::CPShape;
};

class CPSegmentShape : public CPShape {
public:
    static std::shared_ptr<CPSegmentShape> Create(const std::shared_ptr<CPBody>& body, CPVect a, CPVect b,
                                                  float radius);
    CPVect GetEndPointA() const;  // in the body's frame
    CPVect GetEndPointB() const;

private:
    using CPShape::CPShape;
};

class CPPolyShape : public CPShape {
public:
    // Chipmunk 7 takes the convex hull of the corners, so any winding is accepted.
    static std::shared_ptr<CPPolyShape> Create(const std::shared_ptr<CPBody>& body, const std::vector<CPVect>& verts,
                                               CPVect offset);
    // Corners that are already convex and wound positively (x1 y2 - x2 y1 summed over the edges
    // is positive), taken as they are. Chipmunk's hull reads one corner past the end of its
    // scratch copy for some triangles; a level's polygon parts come convex and never need it.
    static std::shared_ptr<CPPolyShape> CreateConvex(const std::shared_ptr<CPBody>& body,
                                                     const std::vector<CPVect>& verts);
    std::vector<CPVect> GetVerts() const;  // in the body's frame
    CPVect GetRot() const;                 // the body's rotation vector

private:
    using CPShape::CPShape;
};

}  // namespace quorvale
